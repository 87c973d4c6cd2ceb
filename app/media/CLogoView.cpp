#include "app/media/CLogoView.h"

#include <mutex>
#include <vector>

#include "app/media/CEditLogoDlg.h"
#include "app/media/CIconConvertDlg.h"
#include "app/media/CIconDownloadDlg.h"
#include "app/common/CLogoPicture.h"
#include "app/media/CSendLogoDlg.h"
#include "app/media/LogoPageStrings.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/LinkFailure.h"
#include "platform/core/DeviceFolder.h"
#include "platform/media/PictureShrinker.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

using platform::WString;

namespace {

// The page's menu: the frame's data-file commands and the page's own.
const ui::MenuTemplate& PageMenu() {
  static const ui::MenuTemplate menu{
      CLogoView::kMenuId,
      {ui::MenuPopup(u"&File", cmd::DataFileMenuItems()),
       ui::MenuPopup(u"&Logo",
                     {ui::MenuItem(CLogoView::kNew, u"New"), ui::MenuItem(CLogoView::kEdit, u"Edit"),
                      ui::MenuItem(CLogoView::kDelete, u"Delete"), ui::MenuSeparator(),
                      ui::MenuItem(CLogoView::kSendTo, u"Send to..."), ui::MenuItem(CLogoView::kUpload, u"Upload..."),
                      ui::MenuItem(CLogoView::kDownload, u"Download..."),
                      ui::MenuItem(CLogoView::kConvert, u"Convert...")}),
       ui::MenuPopup(u"&Edit", {ui::MenuItem(CLogoView::kCopy, u"Copy"), ui::MenuItem(CLogoView::kCut, u"Cut"),
                                ui::MenuItem(CLogoView::kPaste, u"Paste"), ui::MenuItem(CLogoView::kRename, u"Rename")}),
       ui::MenuPopup(u"&Tools",
                     {ui::MenuItem(CLogoView::kSortNameAsc, u"Sort by Name Asc"),
                      ui::MenuItem(CLogoView::kSortNameDes, u"Sort by Name Des"),
                      ui::MenuItem(CLogoView::kSortDateAsc, u"Sort by Date Asc"),
                      ui::MenuItem(CLogoView::kSortDateDes, u"Sort by Date Des"), ui::MenuSeparator(),
                      ui::MenuItem(cmd::kSwitchFolders, u"Switch Folders")}),
       ui::MenuPopup(u"&Help", {ui::MenuItem(cmd::kHelp, u"Help"), ui::MenuItem(cmd::kAbout, u"About...")})}};
  static std::once_flag once;
  std::call_once(once, [] { ui::Resources::AddMenu(&menu); });
  return menu;
}

constexpr uint32_t kSortCommands[] = {CLogoView::kSortNameAsc, CLogoView::kSortNameDes, CLogoView::kSortDateAsc,
                                      CLogoView::kSortDateDes};

}  // namespace

CLogoView::CLogoView() : CFolderPageView(kTreeId, kListId) {
  AddLogoPageStrings();
  PageMenu();
  SetCommandBar(kMenuId, kToolBarBitmap, kLogoTextSend);
  m_title = LoadText(kLogoTextTitle);
  m_fileList.SetOwner(this);
  m_fileList.SetPage(this);
  MapCommands();
}

CLogoView::~CLogoView() {
  if (IsAlive()) DestroyWindow();
}

CPageView* CLogoView::CreatePage() { return new CLogoView; }

int CLogoView::OnCreate(ui::CreateStruct& cs) {
  if (CFolderPageView::OnCreate(cs) < 0) return -1;
  ui::Rect client{0, 0, cs.rect.Width(), cs.rect.Height()};
  if (!m_fileList.CreateList(client, this, kListId, CPictureList::kPageColumnWidth)) return -1;
  CreateFolderTree(client);
  AddListPane(client);
  return 0;
}

void CLogoView::OnSetFocus(ui::Window* old) {
  CFolderPageView::OnSetFocus(old);
  if (m_fileList.IsAlive()) m_fileList.SetFocus();
}

void CLogoView::LoadViewSettings() {
  CFolderPageView::LoadViewSettings();
  m_chosenFolder = m_folder;
}

void CLogoView::RefreshView() {
  if (!m_fileList.IsAlive()) return;
  ui::WaitCursor wait;
  m_fileList.Fill(m_folder);
}

WString CLogoView::RowPath(ui::ListControl& list, int row) {
  auto* pictures = dynamic_cast<CPictureList*>(&list);
  CLogoPicture* picture = pictures ? pictures->PictureOfRow(row) : nullptr;
  return picture ? picture->GetPath() : WString();
}

std::shared_ptr<CLogoPicture> CLogoView::FirstSelected() const {
  return m_fileList.SharePicture(m_fileList.GetNextItem(-1, ui::LVNI_SELECTED));
}

bool CLogoView::LoadWhole(CLogoPicture& picture) {
  if (picture.EnsureLoaded()) return true;
  int width = 0, height = 0;
  picture.GetImageSize(&width, &height);
  if (width > 0 && height > 0 && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > platform::kMaxDecodedPixels) {
    // The list read the size from the header: the picture itself is fine.
    ui::AppMessageBox(platform::FormatText(LoadText(kLogoTextTooLargeToEdit).c_str(), picture.GetPath().c_str(), width,
                                           height, static_cast<int>(platform::kMaxDecodedPixels / 1'000'000)),
                      ui::MB_OK | ui::MB_ICONEXCLAMATION, kLogoTextTooLargeToEdit);
    return false;
  }
  theTextStore.MessageBox(kLogoTextOperationFailed);
  return false;
}

bool CLogoView::CanSend() {
  if (!HasRow() || !DataFileOpen()) return false;
  auto picture = FirstSelected();
  return picture && (picture->GetKind() == 0 || picture->GetKind() == 1);
}

void CLogoView::MapCommands() {
  MapCommand(kConvert, [this] { OnConvert(); });
  MapCommand(kRefreshIconView, [this] { RefreshView(); });
  for (int i = 0; i < 4; ++i) {
    MapCommand(kSortCommands[i], [this, i] { OnSort(i + 1); });
    MapUpdateUI(kSortCommands[i], [this, i](ui::CmdUI& ui) {
      ui.Enable(GetItemCount() > 0);
      ui.SetCheck(m_nSort == i + 1 ? 1 : 0);
    });
  }

  for (uint32_t id : {kEdit, kConvert}) MapUpdateUI(id, [this](ui::CmdUI& ui) { ui.Enable(HasRow()); });
  for (uint32_t id : {kSendTo, kRefreshIconView}) MapUpdateUI(id, [this](ui::CmdUI& ui) { ui.Enable(CanSend()); });
  MapUpdateUI(kUpload, [this](ui::CmdUI& ui) { ui.Enable(HasRow() && DataFileOpen() && PhoneCan(3)); });
  MapUpdateUI(kDownload, [this](ui::CmdUI& ui) { ui.Enable(PhoneCan(11)); });
}

void CLogoView::TrackContextMenu(ui::Menu& menu, ui::Point screen) {
  ui::Window* target = m_pServices ? GetTopLevel() : this;
  menu.TrackPopupMenu(ui::TPM_RIGHTALIGN, screen.x, screen.y, target);
}

void CLogoView::OnPictureListActivated(CPictureList*) { OnEdit(); }

int CLogoView::RunEditLogo(CLogoPicture* picture, bool isNew) {
  CEditLogoDlg editor(picture, this, isNew, GetTopLevel());
  // The editor's Upload... converts its copy of the picture here.
  editor.m_convertForUpload = [this, &editor](CLogoPicture& copy) {
    CIconConvertDlg convert(&copy, this, CIconConvertDlg::kUploadMode, &editor);
    return convert.DoModal() == ui::IDOK;
  };
  return static_cast<int>(editor.DoModal());
}

void CLogoView::RunSendLogo(CLogoPicture* picture) {
  CSendLogoDlg send(this, picture, GetTopLevel());
  send.DoModal();
}

void CLogoView::OnNew() {
  auto picture = std::make_shared<CLogoPicture>();
  if (!picture->NewBlank(0)) {
    theTextStore.MessageBox(kLogoTextOperationFailed);
    return;
  }
  if (RunEditLogo(picture.get(), true) != 1) return;
  RefreshView();
  ShowCount();
}

void CLogoView::OnEdit() {
  // Held here, the picture outlives the refill after a save.
  std::shared_ptr<CLogoPicture> picture = std::move(m_pictureToEdit);
  m_pictureToEdit.reset();
  if (!picture) picture = FirstSelected();
  if (!picture || !LoadWhole(*picture)) return;
  if (RunEditLogo(picture.get(), picture->GetPath().empty()) == 1) RefreshView();
}

void CLogoView::OnDelete() {
  if (theTextStore.MessageBox(kLogoTextDeleteSelected, CTextStore::kMbYesNo) != ui::IDYES) return;
  // The rows are taken first: removing a row can move the selection to a
  // neighbour that was not chosen.
  std::vector<CLogoPicture*> chosen;
  for (int row = -1; (row = m_fileList.GetNextItem(row, ui::LVNI_SELECTED)) >= 0;)
    chosen.push_back(m_fileList.PictureOfRow(row));
  int last = -1;
  for (CLogoPicture* picture : chosen) {
    int row = 0;
    while (row < m_fileList.GetItemCount() && m_fileList.PictureOfRow(row) != picture) ++row;
    if (!platform::DeleteDeviceFile(picture->GetPath())) {
      TellFileFailure(kLogoTextDeleteFailed, picture->GetPath());
      break;
    }
    m_fileList.DeleteItem(row);
    last = row;
  }
  if (theUiHelper && last >= 0) theUiHelper->SelectAfterDelete(m_fileList, last);
  ShowCount();
}

void CLogoView::OnSendTo() {
  auto picture = FirstSelected();
  if (picture && LoadWhole(*picture)) RunSendLogo(picture.get());
}

void CLogoView::OnUpload() {
  // Held here, the converted picture outlives the refill before the upload.
  auto picture = FirstSelected();
  if (!picture || !LoadWhole(*picture)) return;
  CIconConvertDlg convert(picture.get(), this, CIconConvertDlg::kUploadMode, GetTopLevel());
  if (convert.DoModal() != ui::IDOK) return;
  RefreshView();
  ui::WaitCursor wait;
  ClearLinkFailure();
  if (!m_pPhoneLink || !m_pPhoneLink->UploadLogo(picture.get())) TellLinkFailure(kLogoTextUploadFailed);
}

void CLogoView::OnDownload() {
  if (!PromptPhoneReady(kLogoTextPhoneReady)) return;
  bool downloaded = false;
  {
    CIconDownloadDlg download(this, GetTopLevel());
    download.m_list.SetOwner(this);
    download.DoModal();
    downloaded = download.m_bDownloaded != 0;
  }
  if (!downloaded) return;
  RefreshView();
  ShowCount();
}

void CLogoView::OnConvert() {
  auto picture = FirstSelected();
  if (!picture || !LoadWhole(*picture)) return;
  CIconConvertDlg convert(picture.get(), this, CIconConvertDlg::kConvertMode, GetTopLevel());
  if (convert.DoModal() != ui::IDOK) return;
  // The file is written whole or not at all; a failure keeps the old one.
  if (!picture->SaveFile(picture->GetPath())) theTextStore.MessageBox(kLogoTextOperationFailed);
  RefreshView();
}

void CLogoView::AddPastedFiles(const std::vector<WString>& paths) {
  for (const WString& path : paths) m_fileList.AddPicture(path, m_fileList.GetItemCount());
  m_fileList.Sort();
}

void CLogoView::OnSort(int sort) {
  m_nSort = sort;
  m_fileList.m_bByDate = sort >= 3 ? 1 : 0;
  m_fileList.m_bAscending = sort % 2 ? 1 : 0;
  m_fileList.Sort();
}
