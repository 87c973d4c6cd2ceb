/*
 * Shows one folder's subfolders and matching files and turns taps into navigation, choice or
 * renaming. The item data tells folder rows (kFolderRow) from file rows (0), and file rows show
 * their names without extension, so paths are put together from the dialog's m_folder, the row
 * text and the dialog's m_extension. A tap is passed on as the Enter key, whose activation
 * notification leads to OnItemActivate. That either descends into a folder or ends the dialog with
 * a file.
 */
#include "app/shell/CFileBrowseList.h"

#include "app/shell/CFileBrowseDlg.h"
#include "app/shell/CPageView.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/ShellPaths.h"
#include "platform/core/DeviceFolder.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"

using platform::WString;

namespace {

constexpr uint32_t kIconsBitmap = 248;

}  // namespace

CFileBrowseList::CFileBrowseList(CFileBrowseDlg* dialog) : m_pDialog(dialog) {
  MapReflectNotify(ui::LVN_ITEMACTIVATE, [this](ui::NMHDR* h, ui::LRESULT*) {
    auto* item = reinterpret_cast<ui::NMITEMACTIVATE*>(h);
    // A notification that names no row falls back on the first selected one.
    int row = item->iItem >= 0 ? item->iItem : GetNextItem(-1, ui::LVNI_SELECTED);
    if (row >= 0) OnItemActivate(row);
  });
  MapReflectNotify(ui::LVN_ENDLABELEDIT, [this](ui::NMHDR* h, ui::LRESULT* result) {
    auto* info = reinterpret_cast<ui::NMLVDISPINFO*>(h);
    bool take = OnEndLabelEdit(info->item.iItem, info->item.pszText);
    if (result) *result = take ? 1 : 0;
  });
}

int CFileBrowseList::OnCreate(ui::CreateStruct& cs) {
  if (ui::ListControl::OnCreate(cs) < 0) return -1;
  if (auto strip = ui::Resources::LoadBitmap(kIconsBitmap)) {
    m_images.Create(*strip, 16, kIconKeyColor);
    SetImageList(m_images, ui::LVSIL_SMALL);
  }
  InsertColumn(0, u"", ui::LVCFMT_LEFT, cs.rect.Width() - 4);
  return 0;
}

void CFileBrowseList::FillFolder(platform::WStringView folder) {
  DeleteAllItems();
  // The conditional yields a temporary copy, which the reference keeps alive to the end of the
  // function.
  const WString& extension = m_pDialog ? m_pDialog->m_extension : WString();
  if (auto entries = platform::ListDeviceFolder(folder)) {
    for (const platform::DeviceFolderEntry& e : *entries) {
      if (e.folder) {
        int row = InsertItem(GetItemCount(), e.name, 0);
        SetItemData(row, kFolderRow);
      } else if (!extension.empty() && ExtensionOf(e.name) == extension) {
        int row = InsertItem(GetItemCount(), StripExtension(e.name), 1);
        SetItemData(row, 0);
      }
    }
  }
  if (GetItemCount() > 0) SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
}

void CFileBrowseList::OnLButtonUp(uint32_t flags, ui::Point point) {
  // Handlers may run inside the base call, so the window is checked for being alive before it is
  // used again.
  ui::ListControl::OnLButtonUp(flags, point);
  // One tap opens a row.
  if (IsAlive() && HitTest(point) >= 0) SendMessage(ui::WM_KEYDOWN, ui::VK_RETURN, 0);
}

void CFileBrowseList::OnTapAndHold(ui::Point point) {
  int row = HitTest(point);
  // The pressed row is selected first, because Rename works on the selection. A press beside the
  // rows leaves the selection alone.
  if (row >= 0) SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  ui::Menu menu;
  menu.AppendMenu(GetSelectedCount() > 0 ? ui::MF_STRING : ui::MF_STRING | ui::MF_GRAYED, cmd::kRenameFile,
                  LoadText(65058));
  menu.AppendMenu(ui::MF_STRING, cmd::kNewFolder, LoadText(65150));
  ui::Point screen = ClientToScreen(point);
  // With TPM_RETURNCMD the choice comes back as the result, 0 when the menu is dismissed, and is
  // then sent to the dialog, which maps both commands.
  uint32_t chosen = menu.TrackPopupMenu(ui::TPM_RETURNCMD, screen.x, screen.y, this);
  if (chosen && m_pDialog) m_pDialog->SendMessage(ui::WM_COMMAND, chosen, 0);
}

void CFileBrowseList::OnItemActivate(int row) {
  if (!m_pDialog) return;
  // From here m_folder may hold a file path: in "\My Documents" with extension "mid", the file row
  // "Song" gives "\My Documents\Song.mid".
  m_pDialog->m_folder += u"\\" + GetItemText(row, 0);
  if (GetItemData(row) == kFolderRow) {
    FillFolder(m_pDialog->m_folder);
    m_pDialog->FillFolderCombo();
  } else {
    m_pDialog->m_folder += u"." + m_pDialog->m_extension;
    m_pDialog->m_bFileChosen = 1;
    // Posted, so the dialog handles OK after this notification has returned; path and flag are
    // already set by then.
    m_pDialog->PostMessage(ui::WM_COMMAND, ui::IDOK, 0);
  }
}

bool CFileBrowseList::OnEndLabelEdit(int row, const char16_t* newText) {
  // The text is null when the user cancels the edit. An empty name is dropped as well.
  if (!newText || !*newText || row < 0 || !m_pDialog) return false;
  WString oldText = GetItemText(row, 0);
  // File rows hide their extension, so it goes back on both names: renaming "Song" to "Tune" moves
  // "Song.mid" to "Tune.mid".
  WString suffix = GetItemData(row) == kFolderRow || m_pDialog->m_extension.empty()
                       ? WString()
                       : u"." + m_pDialog->m_extension;
  WString from = m_pDialog->m_folder + u"\\" + oldText + suffix;
  WString to = m_pDialog->m_folder + u"\\" + newText + suffix;
  // The row text changes only after the move has succeeded, so a failed rename leaves the old name
  // showing.
  if (platform::MoveDeviceFile(from, to)) {
    SetItemText(row, 0, newText);
  } else {
    theTextStore.MessageBox(65268);
  }
  return false;
}
