#include "app/media/CRingtoneView.h"

#include <mutex>
#include <string>
#include <vector>

#include "app/media/CMelody.h"
#include "app/media/CRingtoneDownloadDlg.h"
#include "app/media/CRingtoneEditDlg.h"
#include "app/media/CRingtoneSendDlg.h"
#include "app/media/RingtoneStrings.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CTextStore.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/Registry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

using platform::WString;

namespace {

constexpr const char16_t* kMainKey = u"SOFTWARE\\Kelto\\Kalumo";

// The page's menu: the frame's data-file commands and the page's own.
const ui::MenuTemplate& PageMenu() {
  static const ui::MenuTemplate menu{
      CRingtoneView::kMenuId,
      {ui::MenuPopup(u"&File", cmd::DataFileMenuItems()),
       ui::MenuPopup(u"&Ringtone",
                     {ui::MenuItem(CRingtoneView::kNew, u"New"), ui::MenuItem(CRingtoneView::kEdit, u"Edit"),
                      ui::MenuItem(CRingtoneView::kDelete, u"Delete"), ui::MenuSeparator(),
                      ui::MenuItem(CRingtoneView::kCopy, u"Copy"), ui::MenuItem(CRingtoneView::kCut, u"Cut"),
                      ui::MenuItem(CRingtoneView::kPaste, u"Paste"), ui::MenuItem(CRingtoneView::kRename, u"Rename"),
                      ui::MenuSeparator(), ui::MenuItem(CRingtoneView::kSendTo, u"Send to..."),
                      ui::MenuItem(CRingtoneView::kUpload, u"Upload"),
                      ui::MenuItem(CRingtoneView::kDownload, u"Download..."), ui::MenuSeparator(),
                      ui::MenuItem(cmd::kSwitchFolders, u"Switch Folders")}),
       ui::MenuPopup(u"&Help", {ui::MenuItem(cmd::kHelp, u"Help"), ui::MenuItem(cmd::kAbout, u"About...")})}};
  static std::once_flag once;
  std::call_once(once, [] { ui::Resources::AddMenu(&menu); });
  return menu;
}

WString WithoutTrailingSlash(WString folder) {
  while (folder.size() > 1 && folder.back() == u'\\') folder.pop_back();
  return folder;
}

}  // namespace

CRingtoneView::CRingtoneView() {
  AddRingtoneStrings();
  PageMenu();
  m_barSpec.firstTipSlot = 4;
  m_barSpec.menuId = static_cast<int32_t>(kMenuId);
  m_barSpec.bitmapId = static_cast<int32_t>(kToolBarBitmap);
  m_barSpec.tipTextIds[0] = kTextSend;
  m_title = LoadText(kTextRingtone);
  m_folder = WithoutTrailingSlash(kStartFolder);
  m_folderTree.SetOwner(this);
  MapCommands();
}

CRingtoneView::~CRingtoneView() {
  if (IsAlive()) DestroyWindow();
}

CPageView* CRingtoneView::CreatePage() { return new CRingtoneView; }

void CRingtoneView::AttachFrameServices(IFrameServices* services) { CPageView::AttachFrameServices(services); }

int CRingtoneView::OnCreate(ui::CreateStruct& cs) {
  if (CPageView::OnCreate(cs) < 0) return -1;
  ui::Rect client{0, 0, cs.rect.Width(), cs.rect.Height()};
  if (!m_fileList.CreateFileList({0, 0, client.right, client.bottom - kInfoHeight}, this, kListId)) return -1;
  if (!m_info.CreateStrip({0, client.bottom - kInfoHeight, client.right, client.bottom}, this, kInfoId)) return -1;
  m_info.SetFont(GetFont());
  m_folderTree.Create(ui::WS_CHILD | ui::WS_BORDER | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT |
                          ui::TVS_SHOWSELALWAYS,
                      {0, 0, client.right, client.bottom / 2}, this, kTreeId);
  m_fileList.SetInfoWnd(&m_info);
  m_fileList.SetPage(this);
  m_info.BindList(&m_fileList);
  m_info.m_button.m_pPage = this;
  m_pActiveList = &m_fileList;

  PaneSlot tree;
  tree.window = m_folderTree.GetSafeHwnd();
  tree.dropDown = 1;
  tree.place = {0, 0, client.right, client.bottom * 2 / 3};
  AddPane(tree);
  PaneSlot strip;
  strip.window = m_info.GetSafeHwnd();
  strip.shown = 1;
  strip.fullHeight = 0;
  strip.atTop = 0;
  strip.place = {0, 0, client.right, kInfoHeight};
  AddPane(strip);
  PaneSlot list;
  list.window = m_fileList.GetSafeHwnd();
  list.shown = 1;
  list.place = client;
  AddPane(list);
  return 0;
}

void CRingtoneView::OnSize(uint32_t type, int cx, int cy) {
  CPageView::OnSize(type, cx, cy);
  LayoutPanes();
}

void CRingtoneView::MoveView(ui::Handle insertAfter, int x, int y, int width, int height, uint32_t flags) {
  CPageView::MoveView(insertAfter, x, y, width, height, flags);
  LayoutPanes();
}

void CRingtoneView::LoadViewSettings() {
  auto& registry = platform::Registry::Instance();
  WString folder;
  if (auto key = registry.OpenKey(kMainKey)) registry.GetString(*key, kFolderValue, &folder);
  if (!folder.empty()) m_folder = WithoutTrailingSlash(folder);
}

void CRingtoneView::SaveViewSettings() {
  auto& registry = platform::Registry::Instance();
  if (auto key = registry.CreateKey(kMainKey)) registry.SetString(*key, kFolderValue, m_folder);
}

int CRingtoneView::GetSelectedCount() { return m_fileList.IsAlive() ? m_fileList.GetSelectedCount() : 0; }
int CRingtoneView::GetItemCount() { return m_fileList.IsAlive() ? m_fileList.GetItemCount() : 0; }

bool CRingtoneView::TakeFolderChange() {
  m_chosenFolder = m_folderTree.SelectedPath();
  WString chosen = WithoutTrailingSlash(m_chosenFolder);
  if (chosen.empty() || platform::EqualsNoCase(chosen, m_folder)) return false;
  m_folder = chosen;
  return true;
}

void CRingtoneView::ShowPanes(int show) {
  if (show == ui::SW_SHOW && m_folderTree.IsAlive()) m_folderTree.Fill(m_folder);
  CPageView::ShowPanes(show);
}

void CRingtoneView::ShowView(int show, bool refresh) {
  ShowWindow(show == ui::SW_SHOW ? ui::SW_SHOW : ui::SW_HIDE);
  if (show != ui::SW_SHOW) return;
  UpdateCommandBar();
  LayoutPanes();
  if (refresh) RefreshView();
}

void CRingtoneView::RefreshView() {
  if (m_fileList.IsAlive()) m_fileList.Fill(m_folder);
}

void CRingtoneView::GetTitleText(WString& out) {
  out = m_folder;
  CUiHelper::StripFolder(out);
}

void CRingtoneView::DrawTitleBar(gdi::DC& dc, WString& text, const gdi::Brush& background) {
  DrawTitle(dc);
  DrawListTitle(dc, text, background);
}

void CRingtoneView::ShowCount() {
  if (m_pServices) m_pServices->ShowRecordCount(GetItemCount());
}

void CRingtoneView::MapCommands() {
  MapCommand(kNew, [this] { OnNew(); });
  MapCommand(kEdit, [this] { OnEdit(); });
  MapCommand(kDelete, [this] { OnDelete(); });
  MapCommand(kSendTo, [this] { OnSendTo(); });
  MapCommand(kUpload, [this] { OnUpload(); });
  MapCommand(kDownload, [this] { OnDownload(); });
  MapCommand(kCopy, [this] { OnCopy(false); });
  MapCommand(kCut, [this] { OnCopy(true); });
  MapCommand(kPaste, [this] { OnPaste(); });
  MapCommand(kRename, [this] { OnRename(); });
  MapCommand(cmd::kSwitchFolders, [this] { OnSwitchFolders(); });

  MapUpdateUI(kNew, [this](ui::CmdUI& ui) { ui.Enable(DataFileOpen()); });
  MapUpdateUI(kEdit, [this](ui::CmdUI& ui) { ui.Enable(HasRow() && !m_bPlaying); });
  for (uint32_t id : {kDelete, kCopy, kCut, kRename}) MapUpdateUI(id, [this](ui::CmdUI& ui) { ui.Enable(HasRow()); });
  MapUpdateUI(kSendTo, [this](ui::CmdUI& ui) { ui.Enable(HasRow() && DataFileOpen()); });
  MapUpdateUI(kUpload, [this](ui::CmdUI& ui) {
    ui.Enable(HasRow() && DataFileOpen() && m_pPhoneLink && m_pPhoneLink->HasCapability(2));
  });
  MapUpdateUI(kDownload, [this](ui::CmdUI& ui) { ui.Enable(m_pPhoneLink && m_pPhoneLink->HasCapability(10)); });
  MapUpdateUI(kPaste, [this](ui::CmdUI& ui) { ui.Enable(m_bCopyPending || m_bCutPending); });
}

bool CRingtoneView::OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) {
  auto* hdr = reinterpret_cast<ui::NMHDR*>(lParam);
  if (hdr && hdr->code == ui::GN_CONTEXTMENU && hdr->idFrom == kListId) {
    ShowContextMenu(reinterpret_cast<ui::NMRGINFO*>(hdr)->ptAction);
    if (result) *result = 1;
    return true;
  }
  return CPageView::OnNotify(wParam, lParam, result);
}

void CRingtoneView::ShowContextMenu(ui::Point screen) {
  ui::Menu menu;
  menu.AppendMenu(ui::MF_STRING, kNew, LoadText(kTextNew));
  menu.AppendMenu(ui::MF_STRING, kDelete, LoadText(kTextDelete));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kCopy, LoadText(kTextCopy));
  menu.AppendMenu(ui::MF_STRING, kCut, LoadText(kTextCut));
  menu.AppendMenu(ui::MF_STRING, kPaste, LoadText(kTextPaste));
  menu.AppendMenu(ui::MF_STRING, kRename, LoadText(kTextRename));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kEdit, LoadText(kTextEdit));
  menu.AppendMenu(ui::MF_STRING, kSendTo, LoadText(kTextSend));
  menu.AppendMenu(ui::MF_STRING, kUpload, LoadText(kTextUpload));
  menu.TrackPopupMenu(ui::TPM_LEFTALIGN, screen.x, screen.y, this);
}

void CRingtoneView::OnListActivated(CRingtoneListBase* list) {
  m_pActiveList = list;
  OnEdit();
}

void CRingtoneView::RunEditor(CMelody* melody, platform::WStringView path, bool isNew) {
  if (m_bPlaying) return;
  CRingtoneEditDlg editor(this, GetTopLevel());
  editor.SetBoundList(&m_fileList);
  editor.SetFilePath(path);
  editor.SetMelody(melody);
  if (editor.DoModal() != ui::IDOK) return;
  RefreshView();
  if (isNew) ShowCount();
}

void CRingtoneView::OnNew() { RunEditor(nullptr, u"", true); }

void CRingtoneView::OnEdit() {
  if (m_bPlaying) return;
  CRingtoneListBase* list = m_pActiveList ? m_pActiveList : &m_fileList;
  int row = list->IsAlive() ? list->GetNextItem(-1, ui::LVNI_SELECTED) : -1;
  if (row < 0) {
    OnNew();
    return;
  }
  if (CMelody* object = list->ObjectOfRow(row)) {
    RunEditor(object, u"", false);
    return;
  }
  WString path = list->PathOfRow(row);
  CMelody scratch;
  // A file gone or damaged since the fill opens nothing in its name.
  if (!scratch.LoadFile(path)) {
    theTextStore.MessageBox(kTextDataError);
    return;
  }
  RunEditor(&scratch, path, false);
}

bool CRingtoneView::LoadSelected(CMelody& melody) {
  int row = m_fileList.GetNextItem(-1, ui::LVNI_SELECTED);
  return row >= 0 && melody.LoadFile(m_fileList.PathOfRow(row));
}

void CRingtoneView::OnDelete() {
  if (theTextStore.MessageBox(kTextDeleteSelected, CTextStore::kMbYesNo) != ui::IDYES) return;
  int row = -1;
  while ((row = m_fileList.GetNextItem(row, ui::LVNI_SELECTED)) >= 0) {
    if (!platform::DeleteDeviceFile(m_fileList.PathOfRow(row))) {
      theTextStore.MessageBox(kTextDeleteFailed);
      break;
    }
    m_fileList.DeleteItem(row);
    --row;
  }
  if (m_fileList.GetSelectedCount() == 0) m_info.SetInfo(nullptr, 0, 0);
  ShowCount();
}

void CRingtoneView::OnSendTo() {
  CMelody melody;
  if (!LoadSelected(melody)) {
    theTextStore.MessageBox(kTextDataError);
    return;
  }
  CRingtoneSendDlg send(this, &melody, GetTopLevel());
  send.DoModal();
}

void CRingtoneView::OnUpload() {
  if (!PromptPhoneReady(kTextPhoneReady)) return;
  ui::WaitCursor wait;
  CMelody melody;
  if (!LoadSelected(melody) || !m_pPhoneLink || !m_pPhoneLink->UploadRingtone(&melody))
    theTextStore.MessageBox(kTextUploadFailed);
}

void CRingtoneView::OnDownload() {
  bool downloaded = false;
  {
    CRingtoneDownloadDlg download(this, GetTopLevel());
    download.m_list.SetPage(this);
    download.DoModal();
    downloaded = download.m_bDownloaded != 0;
  }
  m_pActiveList = &m_fileList;
  if (!downloaded) return;
  RefreshView();
  ShowCount();
}

void CRingtoneView::OnCopy(bool cut) {
  m_bCutPending = cut ? 1 : 0;
  m_bCopyPending = cut ? 0 : 1;
  int last = -1;
  CopySelectedFiles(m_fileList, &last);
  if (!cut) return;
  ShowCount();
  if (m_fileList.GetSelectedCount() == 0) m_info.SetInfo(nullptr, 0, 0);
}

void CRingtoneView::OnPaste() {
  bool changed = false;
  std::vector<WString> added;
  PasteFiles(&changed, &added);
  if (changed) {
    RefreshView();
  } else {
    for (const WString& path : added) m_fileList.AddFileRow(path, m_fileList.GetItemCount());
    m_fileList.Sort();
  }
  ShowCount();
}

void CRingtoneView::OnRename() {
  WString old;
  bool done = false;
  RenameFile(m_fileList, &old, &done);
  if (done) RefreshView();
}
