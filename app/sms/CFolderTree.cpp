/*
 * Turns a tap on a tree item into a folder change: the tap's point is kept, the click notice
 * hit-tests it, and the item's data, a folder number, becomes the current folder before a command
 * is posted to the owner. Selection by folder number works the other way, from number to item.
 */
#include "app/sms/CFolderTree.h"

#include "app/shell/CPageView.h"

CFolderTree::CFolderTree() {
  MapReflectNotify(ui::NM_CLICK, [this](ui::NMHDR*, ui::LRESULT*) { OnClick(); });
}

void CFolderTree::OnLButtonUp(uint32_t flags, ui::Point point) {
  // Stored before the base call, so a click notice raised inside it tests this tap.
  m_lastTap = point;
  ui::TreeControl::OnLButtonUp(flags, point);
}

void CFolderTree::OnClick() {
  if (!m_bClicksEnabled) return;
  uint32_t flags = 0;
  ui::TreeItem item = HitTest(m_lastTap, &flags);
  if (!item || !(flags & (ui::TVHT_ONITEMLABEL | ui::TVHT_ONITEMICON))) return;
  SelectItem(item);
  int folder = static_cast<int>(GetItemData(item));
  // Zero marks an item that is no folder, so it is selected but switches nothing.
  if (folder == 0) return;
  m_nCurrentFolder = folder;
  if (m_pOwner) ui::Window::Post(m_pOwner->GetSafeHwnd(), ui::WM_COMMAND, cmd::kSwitchFolders, 0);
}

void CFolderTree::SelectCurrentFolder() {
  ui::TreeItem root = GetRootItem();
  if (!root) return;
  for (ui::TreeItem item = GetChildItem(root); item; item = GetNextSiblingItem(item)) {
    if (static_cast<int>(GetItemData(item)) == m_nCurrentFolder) {
      SelectItem(item);
      return;
    }
  }
}

int CFolderTree::SelectedFolder() const {
  ui::TreeItem item = GetSelectedItem();
  return item ? static_cast<int>(GetItemData(item)) : -1;
}
