/*
 * Fill rebuilds the whole tree: "My Documents" as root, its direct subfolders and then the storage
 * card folders beneath it. An item's data points to a path string that m_paths owns, so items and
 * strings have to be dropped together. A tap leaves its point in OnLButtonUp; OnClick hit-tests
 * that point, records the chosen path and tells the owner page.
 */
#include "app/shell/CDocFolderTree.h"

#include "app/shell/CPageView.h"
#include "app/shell/CStorageCardList.h"
#include "platform/core/DeviceFolder.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr const char16_t* kMyDocuments = u"\\My Documents";

WString LastComponent(WStringView path) {
  size_t cut = path.find_last_of(u'\\');
  return WString(cut == WStringView::npos ? path : path.substr(cut + 1));
}

WString FirstComponent(WStringView path) {
  size_t start = path.find_first_not_of(u'\\');
  if (start == WStringView::npos) return {};
  size_t end = path.find(u'\\', start);
  return WString(path.substr(start, end == WStringView::npos ? WStringView::npos : end - start));
}

}  // namespace

CDocFolderTree::CDocFolderTree(CPageView* owner) : m_pOwner(owner) {
  MapReflectNotify(ui::NM_CLICK, [this](ui::NMHDR*, ui::LRESULT*) { OnClick(); });
}

CDocFolderTree::~CDocFolderTree() = default;

void CDocFolderTree::FreePaths() { m_paths.clear(); }

ui::TreeItem CDocFolderTree::AddItem(WStringView text, WStringView path, ui::TreeItem parent) {
  ui::TreeItem item = InsertItem(text, -1, -1, parent);
  if (!item) return item;
  // Each string has its own heap block, so the pointer in the item data stays valid when the
  // vector grows.
  m_paths.push_back(std::make_unique<WString>(path));
  SetItemData(item, reinterpret_cast<uintptr_t>(m_paths.back().get()));
  return item;
}

WString CDocFolderTree::PathOf(ui::TreeItem item) const {
  auto* path = item ? reinterpret_cast<const WString*>(GetItemData(item)) : nullptr;
  return path ? *path : WString();
}

void CDocFolderTree::Fill(WStringView selectedFolder) {
  // Items go before their strings, because their data points into m_paths.
  DeleteAllItems();
  FreePaths();
  // A folder that cannot be made is simply not in the tree.
  (void)platform::CreateDeviceFolder(kMyDocuments);
  ui::TreeItem root = AddItem(u"My Documents", kMyDocuments, ui::TVI_ROOT);
  if (auto entries = platform::ListDeviceFolder(kMyDocuments)) {
    for (const platform::DeviceFolderEntry& e : *entries)
      if (e.folder) AddItem(e.name, WString(kMyDocuments) + u"\\" + e.name, root);
  }
  // Sorted before the cards are added, so the sort covers only the subfolders.
  SortChildren(root);
  CStorageCardList cards;
  if (cards.Enumerate()) {
    // "\Storage Card\My Documents" is shown as "*My Documents[Storage Card]".
    for (const WString& path : cards.m_paths)
      AddItem(u"*" + LastComponent(path) + u"[" + FirstComponent(path) + u"]", path, root);
  }
  Expand(root, ui::TVE_EXPAND);
  ui::TreeItem chosen = root;
  // Only direct children of the root are compared; without a match the root stays chosen.
  for (ui::TreeItem child = GetChildItem(root); child; child = GetNextSiblingItem(child))
    if (platform::EqualsNoCase(PathOf(child), selectedFolder)) chosen = child;
  SelectItem(chosen);
  m_selectedItem = chosen;
  m_selectedPath = PathOf(chosen);
}

void CDocFolderTree::OnClick() {
  uint32_t flags = 0;
  ui::TreeItem item = HitTest(m_lastTap, &flags);
  if (!item || !(flags & ui::TVHT_ONITEM)) return;
  m_selectedPath = PathOf(item);
  m_selectedItem = item;
  SelectItem(item);
  // Posted, so the owner switches folders after this click handler has returned.
  if (m_pOwner && m_pOwner->IsAlive()) m_pOwner->PostMessage(ui::WM_COMMAND, cmd::kSwitchFolders, 0);
}

void CDocFolderTree::OnLButtonUp(uint32_t flags, ui::Point point) {
  // Stored first, so that a click notification raised inside the base call already finds the new
  // point.
  m_lastTap = point;
  ui::TreeControl::OnLButtonUp(flags, point);
}
