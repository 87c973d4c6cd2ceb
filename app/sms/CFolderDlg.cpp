#include "app/sms/CFolderDlg.h"

#include <algorithm>
#include <utility>

#include "app/shell/CPageView.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/IFrameServices.h"
#include "app/sms/CNewFolderDlg.h"
#include "app/sms/CSmsFolderTable.h"
#include "app/sms/CSmsStore.h"
#include "app/sms/SmsBitmaps.h"
#include "app/sms/SmsStrings.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgLabel(CFolderDlg::kSelectLabel, u"Select Folder:", 4, 3, 110, 10),
    ui::Hidden(ui::DlgLabel(CFolderDlg::kTreePlace, u"", 4, 14, 152, 94)),
    ui::Hidden(ui::DlgButton(CFolderDlg::kCopy, u"Copy", 4, 112, 36, 14)),
    ui::Hidden(ui::DlgButton(CFolderDlg::kMove, u"Move", 42, 112, 36, 14)),
    ui::DlgButton(CFolderDlg::kNew, u"New", 4, 128, 36, 14),
    ui::DlgButton(CFolderDlg::kRename, u"Rename", 42, 128, 36, 14),
    ui::DlgButton(CFolderDlg::kDelete, u"Delete", 80, 128, 36, 14),
    ui::DlgDefButton(ui::IDOK, u"Close", 118, 128, 38, 14),
    ui::Hidden(ui::DlgButton(ui::IDCANCEL, u"Cancel", 118, 112, 38, 14)),
    ui::Hidden(ui::DlgCheckBox(CFolderDlg::kExportAll, u"Export All", 80, 112, 60, 12)),
};
const ui::DialogTemplate kTemplate{CFolderDlg::kDialogId, u"Folders", 160, 146, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CFolderDlg::CFolderDlg(CSmsFolderTable& table, ui::Window* parent) : ui::Dialog(kTemplate, parent), m_table(table) {
  AddSmsStrings();
  RegisterSmsBitmaps();
  MapCommand(kCopy, [this] { OnCopyMove(false); });
  MapCommand(kMove, [this] { OnCopyMove(true); });
  MapCommand(kNew, [this] { OnNewFolder(); });
  MapCommand(kDelete, [this] { OnDeleteFolder(); });
  MapCommand(kRename, [this] { OnRenameFolder(); });
}

bool CFolderDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  ui::Rect place{};
  if (ui::Window* placeholder = GetDlgItem(kTreePlace)) place = ScreenToClient(placeholder->GetWindowRect());
  m_tree.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP | CFolderTree::kStyle, place, this,
                CFolderTree::kId);
  if (auto strip = ui::Resources::LoadBitmap(kFolderImagesBitmap)) {
    m_images.Create(*strip, 16, gdi::Rgb(255, 255, 255));
    m_tree.SetImageList(m_images);
  }
  FillTree();
  auto show = [this](uint32_t id, bool shown) {
    if (ui::Window* w = GetDlgItem(id)) w->ShowWindow(shown ? ui::SW_SHOW : ui::SW_HIDE);
  };
  if (m_bFolderChoice) {
    PlaceButton(ui::IDOK, kCopy);
    PlaceButton(ui::IDCANCEL, kMove);
    PlaceButton(kExportAll, kNew, true);
    WString ok = LoadText(kTextOk);
    if (m_bImportExport) ok = LoadText(m_bImport ? kTextImport : kTextExport);
    SetDlgItemText(ui::IDOK, ok);
    show(ui::IDCANCEL, true);
    show(kExportAll, m_bImportExport && !m_bImport);
    for (uint32_t id : {kNew, kRename, kDelete, kCopy, kMove}) show(id, false);
  } else {
    bool copyMove = m_nMode == kCopyMove;
    show(kCopy, copyMove);
    show(kMove, copyMove);
  }
  m_tree.SetFocus();
  return false;
}

void CFolderDlg::PlaceButton(uint32_t id, uint32_t atId, bool keepSize) {
  ui::Window* w = GetDlgItem(id);
  ui::Window* at = GetDlgItem(atId);
  if (!w || !at) return;
  ui::Rect place = ScreenToClient(at->GetWindowRect());
  if (keepSize) {
    ui::Rect own = w->GetWindowRect();
    place.right = place.left + own.Width();
    place.bottom = place.top + own.Height();
  }
  w->MoveWindow(place);
}

void CFolderDlg::FillTree() {
  // Messages that all came in may go (back) to the Inbox, messages that all
  // went out to Sent, as the page answers or forwards them there.
  std::vector<int> also;
  if (m_nMode == kCopyMove && !m_messages.empty())
    for (auto offer : {std::pair{SmsDirection::Received, int{SMS_FOLDER_INBOX}},
                       std::pair{SmsDirection::Sent, int{SMS_FOLDER_SENT}}})
      if (offer.second != m_nCurrentFolder && std::all_of(m_messages.begin(), m_messages.end(), [&](CSmsMessage* m) {
            return m && CSmsStore::DirectionOf(*m) == offer.first;
          }))
        also.push_back(offer.second);
  ui::TreeItem root = m_table.FillTree(m_tree, m_bFolderChoice != 0, also);
  if (root) m_tree.SelectItem(root);
}

void CFolderDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

bool CFolderDlg::OnHelpInfo() { return ShowProgramHelp(); }

bool CFolderDlg::SaveStore() {
  if (!m_pStore || m_pStore->Save(m_dataPath.empty() ? nullptr : m_dataPath.c_str(), false)) return true;
  theTextStore.MessageBox(kTextSaveFailed);
  return false;
}

void CFolderDlg::OnCopyMove(bool move) {
  int folder = m_tree.SelectedFolder();
  if (folder <= 0) {
    theTextStore.MessageBox(kTextSelectDestination);
    return;
  }
  if (m_pStore) {
    ui::WaitCursor wait;
    for (CSmsMessage* m : m_messages) {
      if (!m) continue;
      if (move)
        m_pStore->MoveMessage(m, folder);
      else
        m_pStore->CopyMessage(*m, folder);
    }
    SaveStore();
  }
  EndDialog(ui::IDOK);
}

int CFolderDlg::ChangeableFolder() {
  int folder = m_tree.SelectedFolder();
  if (folder <= 0) {
    theTextStore.MessageBox(kTextSelectDestination);
    return 0;
  }
  if (m_table.IsFixed(folder)) {
    theTextStore.MessageBox(kTextFixedFolder);
    return 0;
  }
  return folder;
}

void CFolderDlg::OnNewFolder() {
  CNewFolderDlg dialog(&m_table, this);
  if (dialog.DoModal() == ui::IDOK) {
    if (m_table.CreateFolder(dialog.m_name) < 0) theTextStore.MessageBox(kTextSaveFailed);
    FillTree();
  }
  ui::InputPanel::Hide();
  m_tree.SetFocus();
}

void CFolderDlg::OnDeleteFolder() {
  int folder = ChangeableFolder();
  if (!folder) return;
  if (theTextStore.MessageBox(kTextDeleteFolderQuestion, CTextStore::kMbYesNo) != ui::IDYES) return;
  ui::WaitCursor wait;
  // The messages go to Deleted and are saved there first: a folder that
  // left the table while its messages still carried its number would hide
  // them.
  if (m_pStore) {
    std::vector<CSmsMessage*> inFolder;
    m_pStore->BeginFolder(folder);
    while (CSmsMessage* m = m_pStore->NextInFolder()) inFolder.push_back(m);
    for (const auto& m : m_pStore->Messages())
      if (m->m_nFolder == folder && m->m_bLaterPart && m->m_pHead) inFolder.push_back(m);
    for (CSmsMessage* m : inFolder) m_pStore->MoveMessage(m, SMS_FOLDER_DELETED);
    if (!SaveStore()) return;
  }
  if (!m_table.Delete(folder)) theTextStore.MessageBox(kTextSaveFailed);
  FillTree();
  if (m_pServices)
    if (CPageView* page = m_pServices->GetCurrentPage(); page && page->IsAlive())
      page->SendMessage(ui::WM_COMMAND, kDealDeleting, 0);
}

void CFolderDlg::OnRenameFolder() {
  int folder = ChangeableFolder();
  if (!folder) return;
  CNewFolderDlg dialog(&m_table, this);
  if (dialog.DoModal() == ui::IDOK) {
    if (!m_table.Rename(folder, dialog.m_name)) theTextStore.MessageBox(kTextSaveFailed);
    if (folder == m_nCurrentFolder && m_pServices) m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kRedrawBar, 0);
    FillTree();
  }
  ui::InputPanel::Hide();
}

void CFolderDlg::OnOK() {
  if (m_bFolderChoice) {
    m_bExportAll = IsDlgButtonChecked(kExportAll) ? 1 : 0;
    ui::TreeItem item = m_tree.GetSelectedItem();
    if (!item && !m_bExportAll) {
      theTextStore.MessageBox(kTextSelectDestination);
      return;
    }
    m_nChosenFolder = item ? static_cast<int>(m_tree.GetItemData(item)) : -1;
  }
  ui::InputPanel::Hide();
  EndDialog(ui::IDOK);
}
