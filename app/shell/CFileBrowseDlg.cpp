/*
 * Lets the user walk the device's folders through a path combo and a list that share m_folder, a
 * path without a trailing backslash that is empty at the top level. Choosing a combo entry
 * rebuilds m_folder and refills the list, while opening a folder row in the list extends m_folder
 * and refills the combo. The type combo supplies m_extension, which the list reads as it fills.
 * m_typeList and m_folder have to be set before the dialog initialises, since OnInitDialog fills
 * the controls from them.
 */
#include "app/shell/CFileBrowseDlg.h"

#include "app/shell/CPageView.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/LinkFailure.h"
#include "platform/core/DeviceFolder.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

// New is hidden and has the same rectangle as Rename, so the two must not be visible together. The
// hidden list only lends its place to m_list.
const ui::DialogItem kItems[] = {
    ui::DlgLabel(1182, u"Folder:", 4, 5, 30, 10),
    ui::DlgCombo(CFileBrowseDlg::kFolderCombo, 36, 3, 95, 80),
    ui::DlgLabel(1030, u"Type:", 4, 20, 30, 10),
    ui::DlgCombo(CFileBrowseDlg::kTypeCombo, 36, 18, 95, 60),
    ui::Hidden(ui::DlgList(CFileBrowseDlg::kListPlace, 4, 34, 127, 78)),
    ui::DlgDefButton(ui::IDOK, u"OK", 4, 116, 40, 14),
    ui::Hidden(ui::DlgButton(CFileBrowseDlg::kNewButton, u"New", 47, 116, 40, 14)),
    ui::DlgButton(CFileBrowseDlg::kRenameButton, u"Rename", 47, 116, 40, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 91, 116, 40, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CFileBrowseDlg::kDialogId, u"File Browse", 135, 133, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

const ui::DialogTemplate& FileBrowseTemplate() { return kTemplate; }

CFileBrowseDlg::CFileBrowseDlg(ui::Window* parent) : ui::Dialog(kTemplate, parent), m_list(this) {
  AddShellStrings();
  // The list's tap-and-hold menu sends the cmd:: commands; the buttons have their own ids but end
  // in the same handlers.
  MapCommand(cmd::kNewFolder, [this] { OnNewFolder(); });
  MapCommand(kNewButton, [this] { OnNewFolder(); });
  MapCommand(cmd::kRenameFile, [this] { OnRenameFile(); });
  MapCommand(kRenameButton, [this] { OnRenameFile(); });
  MapControl(ui::CBN_SELENDOK, kFolderCombo, [this] { OnFolderSelEndOk(); });
  MapControl(ui::CBN_SELENDOK, kTypeCombo, [this] { RefreshFileList(); });
}

bool CFileBrowseDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  ui::Rect place;
  if (ui::Window* placeholder = GetDlgItem(kListPlace)) place = ScreenToClient(placeholder->GetWindowRect());
  m_list.Create(CFileBrowseList::kStyle, place, this, kListId);
  if (auto* types = GetDlgItemAs<ui::ComboBox>(kTypeCombo)) {
    // Only the part before the first bar is shown: "Logo (*.bmp)|*.bmp" becomes "Logo (*.bmp)".
    // Without a bar the whole text is taken.
    size_t bar = m_typeList.find(u'|');
    types->ResetContent();
    types->AddString(m_typeList.substr(0, bar));
    types->SetCurSel(0);
  }
  FillFolderCombo();
  // Comes after the type combo has its selection, because the extension is read from there.
  RefreshFileList();
  // False keeps the focus on the list, where RefreshFileList has just put it, instead of the
  // default control.
  return false;
}

void CFileBrowseDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (state != ui::WA_INACTIVE && theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CFileBrowseDlg::FillFolderCombo() {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kFolderCombo);
  if (!combo) return;
  combo->ResetContent();
  combo->AddString(LoadText(65213));
  combo->SetCurSel(0);
  int level = 0;
  size_t pos = 0;
  // One entry per path component, indented by its depth plus one: "\My Documents\Logos" adds "My
  // Documents" behind two blanks and "Logos" behind three. Repeated or trailing backslashes add no
  // entry.
  while (pos < m_folder.size()) {
    size_t start = m_folder.find_first_not_of(u'\\', pos);
    if (start == WString::npos) break;
    size_t end = m_folder.find(u'\\', start);
    if (end == WString::npos) end = m_folder.size();
    ++level;
    combo->AddString(WString(static_cast<size_t>(level + 1), u' ') + m_folder.substr(start, end - start));
    pos = end;
  }
}

void CFileBrowseDlg::OnFolderSelEndOk() {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kFolderCombo);
  if (!combo) return;
  int chosen = combo->GetCurSel();
  WString folder;
  // Entry i is the component at depth i, so joining entries 1 to chosen gives the path; with the
  // example above, entry 2 gives "\My Documents\Logos". Entry 0, or no selection, gives the empty
  // top-level path.
  for (int i = 1; i <= chosen; ++i) {
    WString text = combo->GetLBText(i);
    size_t start = text.find_first_not_of(u' ');
    folder += u"\\" + (start == WString::npos ? WString() : text.substr(start));
  }
  m_folder = folder;
  RefreshFileList();
}

void CFileBrowseDlg::RefreshFileList() {
  // The extension is what follows the first dot inside the parentheses: "Logo (*.bmp)" gives
  // "bmp". If there is none it stays empty and the list shows folders only. It has to be set
  // before FillFolder, which filters by it.
  m_extension.clear();
  if (auto* types = GetDlgItemAs<ui::ComboBox>(kTypeCombo)) {
    WString text = types->GetCurSel() >= 0 ? types->GetLBText(types->GetCurSel()) : WString();
    size_t open = text.find(u'('), close = text.find(u')');
    if (open != WString::npos && close != WString::npos && close > open) {
      WString inside = text.substr(open + 1, close - open - 1);
      size_t dot = inside.find(u'.');
      if (dot != WString::npos) m_extension = inside.substr(dot + 1);
    }
  }
  m_list.SetFocus();
  m_list.FillFolder(m_folder);
}

void CFileBrowseDlg::OnNewFolder() {
  WString base = LoadText(65269);
  WString name = base;
  auto taken = [&](const WString& text) {
    for (int i = 0; i < m_list.GetItemCount(); ++i)
      if (m_list.GetItemText(i, 0) == text) return true;
    return false;
  };
  // The first free name wins: the base text itself, then base(2), base(3) and so on. File rows
  // count as taken too, by the name shown without extension.
  for (int n = 2; taken(name); ++n) name = base + u"(" + platform::Utf8ToUtf16(std::to_string(n)) + u")";
  int row = m_list.InsertItem(m_list.GetItemCount(), name, 0);
  // Marks the row as a folder, so that the rename adds no file extension to its name.
  m_list.SetItemData(row, CFileBrowseList::kFolderRow);
  // Row -1 addresses all rows. The old selection has to go because OnRenameFile edits the first
  // selected row.
  m_list.SetItemState(-1, 0, ui::LVIS_SELECTED);
  m_list.SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  // The folder exists before the user can give it its own name.
  if (!platform::CreateDeviceFolder(m_folder + u"\\" + name)) {
    m_list.DeleteItem(row);
    TellFileFailure(65172, m_folder + u"\\" + name);
    return;
  }
  OnRenameFile();
}

void CFileBrowseDlg::OnRenameFile() {
  int row = m_list.GetNextItem(-1, ui::LVNI_SELECTED);
  if (row < 0) return;
  // A list view needs the focus before it can start label editing. The edit's result arrives in
  // CFileBrowseList::OnEndLabelEdit.
  m_list.SetFocus();
  m_list.EditLabel(row);
}
