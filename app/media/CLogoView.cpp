#include "app/media/CLogoView.h"

#include <mutex>
#include <vector>

#include "app/media/CEditLogoDlg.h"
#include "app/media/CIconConvertDlg.h"
#include "app/media/CIconDownloadDlg.h"
#include "app/media/CLogoPicture.h"
#include "app/media/CSendLogoDlg.h"
#include "app/media/LogoPageStrings.h"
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

WString WithoutTrailingSlash(WString folder) {
  while (folder.size() > 1 && folder.back() == u'\\') folder.pop_back();
  return folder;
}

constexpr uint32_t kSortCommands[] = {CLogoView::kSortNameAsc, CLogoView::kSortNameDes, CLogoView::kSortDateAsc,
                                      CLogoView::kSortDateDes};

}  // namespace

CLogoView::CLogoView() {
  AddLogoPageStrings();
  PageMenu();
  m_barSpec.firstTipSlot = 4;
  m_barSpec.menuId = static_cast<int32_t>(kMenuId);
  m_barSpec.bitmapId = static_cast<int32_t>(kToolBarBitmap);
  m_barSpec.tipTextIds[0] = kLogoTextSend;
  m_title = LoadText(kLogoTextTitle);
  m_folder = WithoutTrailingSlash(kStartFolder);
  m_folderTree.SetOwner(this);
  m_fileList.SetOwner(this);
  m_fileList.SetPage(this);
  MapCommands();
}

CLogoView::~CLogoView() {
  if (IsAlive()) DestroyWindow();
}

CPageView* CLogoView::CreatePage() { return new CLogoView; }

int CLogoView::OnCreate(ui::CreateStruct& cs) {
  if (CPageView::OnCreate(cs) < 0) return -1;
  ui::Rect client{0, 0, cs.rect.Width(), cs.rect.Height()};
  if (!m_fileList.CreateList(client, this, kListId, CPictureList::kPageColumnWidth)) return -1;
  m_folderTree.Create(ui::WS_CHILD | ui::WS_BORDER | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT |
                          ui::TVS_SHOWSELALWAYS,
                      {0, 0, client.right, client.bottom / 2}, this, kTreeId);
  PaneSlot tree;
  tree.window = m_folderTree.GetSafeHwnd();
  tree.dropDown = 1;
  tree.place = {0, 0, client.right, client.bottom * 2 / 3};
  AddPane(tree);
  PaneSlot list;
  list.window = m_fileList.GetSafeHwnd();
  list.shown = 1;
  list.place = client;
  AddPane(list);
  return 0;
}

void CLogoView::OnSize(uint32_t type, int cx, int cy) {
  CPageView::OnSize(type, cx, cy);
  LayoutPanes();
}

void CLogoView::OnSetFocus(ui::Window* old) {
  CPageView::OnSetFocus(old);
  if (m_fileList.IsAlive()) m_fileList.SetFocus();
}

void CLogoView::MoveView(ui::Handle insertAfter, int x, int y, int width, int height, uint32_t flags) {
  CPageView::MoveView(insertAfter, x, y, width, height, flags);
  LayoutPanes();
}

void CLogoView::LoadViewSettings() {
  auto& registry = platform::Registry::Instance();
  WString folder;
  if (auto key = registry.OpenKey(kMainKey)) registry.GetString(*key, kFolderValue, &folder);
  if (!folder.empty()) m_folder = WithoutTrailingSlash(folder);
  m_chosenFolder = m_folder;
}

void CLogoView::SaveViewSettings() {
  auto& registry = platform::Registry::Instance();
  if (auto key = registry.CreateKey(kMainKey)) registry.SetString(*key, kFolderValue, m_folder);
}

int CLogoView::GetSelectedCount() { return m_fileList.IsAlive() ? m_fileList.GetSelectedCount() : 0; }
int CLogoView::GetItemCount() { return m_fileList.IsAlive() ? m_fileList.GetItemCount() : 0; }

bool CLogoView::TakeFolderChange() {
  m_chosenFolder = m_folderTree.SelectedPath();
  WString chosen = WithoutTrailingSlash(m_chosenFolder);
  if (chosen.empty() || platform::EqualsNoCase(chosen, m_folder)) return false;
  m_folder = chosen;
  return true;
}

void CLogoView::ShowPanes(int show) {
  if (show == ui::SW_SHOW && m_folderTree.IsAlive()) m_folderTree.Fill(m_folder);
  CPageView::ShowPanes(show);
}

void CLogoView::ShowView(int show, bool refresh) {
  ShowWindow(show == ui::SW_SHOW ? ui::SW_SHOW : ui::SW_HIDE);
  if (show != ui::SW_SHOW) return;
  UpdateCommandBar();
  LayoutPanes();
  if (refresh) RefreshView();
}

void CLogoView::RefreshView() {
  if (!m_fileList.IsAlive()) return;
  ui::WaitCursor wait;
  m_fileList.Fill(m_folder);
}

void CLogoView::GetTitleText(WString& out) {
  out = m_folder;
  CUiHelper::StripFolder(out);
}

void CLogoView::DrawTitleBar(gdi::DC& dc, WString& text, const gdi::Brush& background) {
  DrawTitle(dc);
  DrawListTitle(dc, text, background);
}

WString CLogoView::RowPath(ui::ListControl& list, int row) {
  auto* pictures = dynamic_cast<CPictureList*>(&list);
  CLogoPicture* picture = pictures ? pictures->PictureOfRow(row) : nullptr;
  return picture ? picture->GetPath() : WString();
}

void CLogoView::ShowCount() {
  if (m_pServices) m_pServices->ShowRecordCount(GetItemCount());
}

std::shared_ptr<CLogoPicture> CLogoView::FirstSelected() const {
  return m_fileList.SharePicture(m_fileList.GetNextItem(-1, ui::LVNI_SELECTED));
}

bool CLogoView::CanSend() {
  if (!HasRow() || !DataFileOpen()) return false;
  auto picture = FirstSelected();
  return picture && (picture->GetKind() == 0 || picture->GetKind() == 1);
}

void CLogoView::MapCommands() {
  MapCommand(kNew, [this] { OnNew(); });
  MapCommand(kEdit, [this] { OnEdit(); });
  MapCommand(kDelete, [this] { OnDelete(); });
  MapCommand(kSendTo, [this] { OnSendTo(); });
  MapCommand(kUpload, [this] { OnUpload(); });
  MapCommand(kDownload, [this] { OnDownload(); });
  MapCommand(kConvert, [this] { OnConvert(); });
  MapCommand(kCopy, [this] { OnCopy(false); });
  MapCommand(kCut, [this] { OnCopy(true); });
  MapCommand(kPaste, [this] { OnPaste(); });
  MapCommand(kRename, [this] { OnRename(); });
  MapCommand(kRefreshIconView, [this] { RefreshView(); });
  MapCommand(cmd::kSwitchFolders, [this] { OnSwitchFolders(); });
  for (int i = 0; i < 4; ++i) {
    MapCommand(kSortCommands[i], [this, i] { OnSort(i + 1); });
    MapUpdateUI(kSortCommands[i], [this, i](ui::CmdUI& ui) {
      ui.Enable(GetItemCount() > 0);
      ui.SetCheck(m_nSort == i + 1 ? 1 : 0);
    });
  }

  MapUpdateUI(kNew, [this](ui::CmdUI& ui) { ui.Enable(DataFileOpen()); });
  for (uint32_t id : {kEdit, kDelete, kConvert, kCopy, kCut, kRename})
    MapUpdateUI(id, [this](ui::CmdUI& ui) { ui.Enable(HasRow()); });
  for (uint32_t id : {kSendTo, kRefreshIconView}) MapUpdateUI(id, [this](ui::CmdUI& ui) { ui.Enable(CanSend()); });
  MapUpdateUI(kUpload, [this](ui::CmdUI& ui) {
    ui.Enable(HasRow() && DataFileOpen() && m_pPhoneLink && m_pPhoneLink->HasCapability(3));
  });
  MapUpdateUI(kDownload, [this](ui::CmdUI& ui) { ui.Enable(m_pPhoneLink && m_pPhoneLink->HasCapability(11)); });
  MapUpdateUI(kPaste, [this](ui::CmdUI& ui) { ui.Enable(m_bCopyPending || m_bCutPending); });
}

bool CLogoView::OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) {
  auto* hdr = reinterpret_cast<ui::NMHDR*>(lParam);
  if (hdr && hdr->code == ui::GN_CONTEXTMENU && hdr->idFrom == kListId) {
    ShowContextMenu(reinterpret_cast<ui::NMRGINFO*>(hdr)->ptAction);
    if (result) *result = 1;
    return true;
  }
  return CPageView::OnNotify(wParam, lParam, result);
}

void CLogoView::ShowContextMenu(ui::Point screen) {
  ui::Menu menu;
  menu.AppendMenu(ui::MF_STRING, kNew, LoadText(kLogoTextNew));
  menu.AppendMenu(ui::MF_STRING, kDelete, LoadText(kLogoTextDelete));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kCopy, LoadText(kLogoTextCopy));
  menu.AppendMenu(ui::MF_STRING, kCut, LoadText(kLogoTextCut));
  menu.AppendMenu(ui::MF_STRING, kPaste, LoadText(kLogoTextPaste));
  menu.AppendMenu(ui::MF_STRING, kRename, LoadText(kLogoTextRename));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kEdit, LoadText(kLogoTextEdit));
  menu.AppendMenu(ui::MF_STRING, kSendTo, LoadText(kLogoTextSend));
  menu.AppendMenu(ui::MF_STRING, kUpload, LoadText(kLogoTextUpload));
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
  if (!picture) return;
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
      theTextStore.MessageBox(kLogoTextDeleteFailed);
      break;
    }
    m_fileList.DeleteItem(row);
    last = row;
  }
  if (theUiHelper && last >= 0) theUiHelper->SelectAfterDelete(m_fileList, last);
  ShowCount();
}

void CLogoView::OnSendTo() {
  if (auto picture = FirstSelected()) RunSendLogo(picture.get());
}

void CLogoView::OnUpload() {
  // Held here, the converted picture outlives the refill before the upload.
  auto picture = FirstSelected();
  if (!picture) return;
  CIconConvertDlg convert(picture.get(), this, CIconConvertDlg::kUploadMode, GetTopLevel());
  if (convert.DoModal() != ui::IDOK) return;
  RefreshView();
  ui::WaitCursor wait;
  if (!m_pPhoneLink || !m_pPhoneLink->UploadLogo(picture.get())) theTextStore.MessageBox(kLogoTextUploadFailed);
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
  if (!picture) return;
  CIconConvertDlg convert(picture.get(), this, CIconConvertDlg::kConvertMode, GetTopLevel());
  if (convert.DoModal() != ui::IDOK) return;
  // The file is written whole or not at all; a failure keeps the old one.
  if (!picture->SaveFile(picture->GetPath())) theTextStore.MessageBox(kLogoTextOperationFailed);
  RefreshView();
}

void CLogoView::OnCopy(bool cut) {
  m_bCutPending = cut ? 1 : 0;
  m_bCopyPending = cut ? 0 : 1;
  int last = -1;
  CopySelectedFiles(m_fileList, &last);
  if (cut) ShowCount();
}

void CLogoView::OnPaste() {
  bool changed = false;
  std::vector<WString> added;
  PasteFiles(&changed, &added);
  if (changed) {
    RefreshView();
  } else {
    for (const WString& path : added) m_fileList.AddPicture(path, m_fileList.GetItemCount());
    m_fileList.Sort();
  }
  ShowCount();
}

void CLogoView::OnRename() {
  WString old;
  bool done = false;
  RenameFile(m_fileList, &old, &done);
  if (done) RefreshView();
}

void CLogoView::OnSort(int sort) {
  m_nSort = sort;
  m_fileList.m_bByDate = sort >= 3 ? 1 : 0;
  m_fileList.m_bAscending = sort % 2 ? 1 : 0;
  m_fileList.Sort();
}
