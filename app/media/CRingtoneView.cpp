#include "app/media/CRingtoneView.h"

#include <mutex>
#include <string>
#include <vector>

#include "app/common/CMelody.h"
#include "app/media/CRingtoneDownloadDlg.h"
#include "app/media/CRingtoneEditDlg.h"
#include "app/media/CRingtoneSendDlg.h"
#include "app/media/RingtoneStrings.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/LinkFailure.h"
#include "platform/core/DeviceFolder.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

using platform::WString;

namespace {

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

}  // namespace

CRingtoneView::CRingtoneView() : CFolderPageView(kTreeId, kListId) {
  AddRingtoneStrings();
  PageMenu();
  SetCommandBar(kMenuId, kToolBarBitmap, kTextSend);
  m_title = LoadText(kTextRingtone);
  MapCommands();
}

CRingtoneView::~CRingtoneView() {
  if (IsAlive()) DestroyWindow();
}

CPageView* CRingtoneView::CreatePage() { return new CRingtoneView; }

void CRingtoneView::AttachFrameServices(IFrameServices* services) { CFolderPageView::AttachFrameServices(services); }

int CRingtoneView::OnCreate(ui::CreateStruct& cs) {
  if (CFolderPageView::OnCreate(cs) < 0) return -1;
  ui::Rect client{0, 0, cs.rect.Width(), cs.rect.Height()};
  if (!m_fileList.CreateFileList({0, 0, client.right, client.bottom - kInfoHeight}, this, kListId)) return -1;
  if (!m_info.CreateStrip({0, client.bottom - kInfoHeight, client.right, client.bottom}, this, kInfoId)) return -1;
  m_info.SetFont(GetFont());
  CreateFolderTree(client);
  m_fileList.SetInfoWnd(&m_info);
  m_fileList.SetPage(this);
  m_info.BindList(&m_fileList);
  m_info.m_button.m_pPage = this;
  m_pActiveList = &m_fileList;

  PaneSlot strip;
  strip.window = m_info.GetSafeHwnd();
  strip.shown = 1;
  strip.fullHeight = 0;
  strip.atTop = 0;
  strip.place = {0, 0, client.right, kInfoHeight};
  AddPane(strip);
  AddListPane(client);
  return 0;
}

void CRingtoneView::RefreshView() {
  if (m_fileList.IsAlive()) m_fileList.Fill(m_folder);
}

void CRingtoneView::MapCommands() {
  MapUpdateUI(kEdit, [this](ui::CmdUI& ui) { ui.Enable(HasRow() && !m_bPlaying); });
  MapUpdateUI(kSendTo, [this](ui::CmdUI& ui) { ui.Enable(HasRow() && DataFileOpen()); });
  MapUpdateUI(kUpload, [this](ui::CmdUI& ui) { ui.Enable(HasRow() && DataFileOpen() && PhoneCan(2)); });
  MapUpdateUI(kDownload, [this](ui::CmdUI& ui) { ui.Enable(PhoneCan(10)); });
}

void CRingtoneView::TrackContextMenu(ui::Menu& menu, ui::Point screen) {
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

void CRingtoneView::TellUnreadableSelected(int id) {
  int row = m_fileList.GetNextItem(-1, ui::LVNI_SELECTED);
  WString file = row >= 0 ? WString(m_fileList.PathOfRow(row)) : WString();
  ui::AppMessageBox(LoadText(id) + u"\n\n" + file + u": it could not be read as a ring tone.",
                    ui::MB_OK | ui::MB_ICONEXCLAMATION, id);
}

void CRingtoneView::OnDelete() {
  if (theTextStore.MessageBox(kTextDeleteSelected, CTextStore::kMbYesNo) != ui::IDYES) return;
  int row = -1;
  while ((row = m_fileList.GetNextItem(row, ui::LVNI_SELECTED)) >= 0) {
    if (!platform::DeleteDeviceFile(m_fileList.PathOfRow(row))) {
      TellFileFailure(kTextDeleteFailed, m_fileList.PathOfRow(row));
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
    TellUnreadableSelected(kTextDataError);
    return;
  }
  CRingtoneSendDlg send(this, &melody, GetTopLevel());
  send.DoModal();
}

void CRingtoneView::OnUpload() {
  if (!PromptPhoneReady(kTextPhoneReady)) return;
  ui::WaitCursor wait;
  CMelody melody;
  if (!LoadSelected(melody)) {
    TellUnreadableSelected(kTextUploadFailed);
    return;
  }
  ClearLinkFailure();
  if (!m_pPhoneLink || !m_pPhoneLink->UploadRingtone(&melody)) TellLinkFailure(kTextUploadFailed);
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
  CFolderPageView::OnCopy(cut);
  if (cut && m_fileList.GetSelectedCount() == 0) m_info.SetInfo(nullptr, 0, 0);
}

void CRingtoneView::AddPastedFiles(const std::vector<WString>& paths) {
  for (const WString& path : paths) m_fileList.AddFileRow(path, m_fileList.GetItemCount());
  m_fileList.Sort();
}
