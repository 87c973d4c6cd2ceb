/*
 * Reads the phone's logos into a thumbnail list and writes them out as files. OnInitDialog builds
 * the list and starts a one-shot timer, whose tick runs Download on the same thread. Each picture
 * read passes into the list's ownership, and the save buttons are enabled once a row exists.
 * OnSave writes the selected row to a path the user picks, while OnSaveAll walks through the rows
 * and names the files itself.
 */
#include "app/media/CIconDownloadDlg.h"

#include <memory>
#include <string>

#include "app/common/CLogoPicture.h"
#include "app/media/LogoPageStrings.h"
#include "app/media/PhoneDownload.h"
#include "app/shell/CDocFileDialog.h"
#include "app/shell/CFileBrowseDlg.h"
#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

// Both save buttons start disabled and are enabled by Download. The hidden kListPlace list only
// lends its rectangle to the real list, which has the id kListId.
const ui::DialogItem kItems[] = {
    ui::Disabled(ui::DlgButton(CIconDownloadDlg::kSave, u"Save", 4, 3, 48, 14)),
    ui::Disabled(ui::DlgButton(CIconDownloadDlg::kSaveAll, u"Save All", 56, 3, 48, 14)),
    ui::DlgDefButton(ui::IDCANCEL, u"Close", 108, 3, 48, 14),
    ui::DlgLabel(CIconDownloadDlg::kStatus, u"Icon Download", 4, 21, 152, 10),
    ui::Hidden(ui::DlgList(CIconDownloadDlg::kListPlace, 0, 33, 160, 130)),
};
const ui::DialogTemplate kTemplate{CIconDownloadDlg::kDialogId, u"Icon Download", 160, 166, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

bool HasSize(const CLogoPicture& p) {
  int w = 0, h = 0;
  p.GetLogoSize(&w, &h);
  return w > 0 && h > 0;
}

}  // namespace

CIconDownloadDlg::CIconDownloadDlg(CPageView* page, ui::Window* parent) : ui::Dialog(kTemplate, parent), m_pPage(page) {
  AddLogoPageStrings();
  MapCommand(kSave, [this] { OnSave(); });
  MapCommand(kSaveAll, [this] { OnSaveAll(); });
}

CIconDownloadDlg::~CIconDownloadDlg() = default;

// Without a page the result is null, which Download reports as a failed download.
CPhoneLink* CIconDownloadDlg::Link() const { return m_pPage ? m_pPage->m_pPhoneLink : nullptr; }

bool CIconDownloadDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::Rect place;
  if (ui::Window* w = GetDlgItem(kListPlace)) place = ScreenToClient(w->GetWindowRect());
  // The list takes the placeholder's rectangle in client coordinates, so the layout stays in the
  // dialog template.
  m_list.CreateList(place, this, kListId, -1);
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  // The dialog shows before the phone is asked.
  SetTimer(kStartTimer, kStartDelayMs);
  return true;
}

void CIconDownloadDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CIconDownloadDlg::OnTimer(uint32_t id) {
  if (id != kStartTimer) return ui::Dialog::OnTimer(id);
  // A window timer repeats until it is killed. Stopping it before the long download keeps a later
  // tick from starting a second one.
  KillTimer(kStartTimer);
  Download();
}

void CIconDownloadDlg::SetStatus(platform::WStringView status) {
  // The common prefix is put before the given text, and m_status keeps the full line as shown.
  m_status = LoadText(kLogoTextPictures) + WString(status);
  SetDlgItemText(kStatus, m_status);
}

void CIconDownloadDlg::Download() {
  SetStatus(LoadText(kLogoTextDownloading));
  // The download holds this thread, so the new status has to be painted now; a normal paint
  // message would wait until the end.
  UpdateWindow();
  ui::WaitCursor wait;
  CPhoneLink* link = Link();
  PhoneDownload download;
  if (link) {
    // The callback reads one slot per call and tells an empty slot from a failed read by the flag
    // that ReadNextLogo sets. A sizeless logo after the first still counts as an item though it
    // gets no row, so the list may hold fewer rows than items were read.
    download = DownloadFromPhone(kMaxLogos, [&](int index, int* total) {
      auto picture = std::make_unique<CLogoPicture>();
      bool empty = false;
      if (!link->ReadNextLogo(picture.get(), total, &empty)) return empty ? SlotRead::Empty : SlotRead::Failed;
      // A later logo without a size is not listed (and freed here).
      if (index == 0)
        m_list.AddPictureRow(m_list.GetItemCount(), u"Operator Logo", std::move(picture));
      else if (HasSize(*picture))
        m_list.AddPictureRow(m_list.GetItemCount(), u"Logo", std::move(picture));
      return SlotRead::Item;
    });
  }
  // Only a failure with no slot counted ends here. If some slots were counted before the failure,
  // the code goes on and keeps the rows already listed.
  if (!link || (download.failed && download.slots == 0)) {
    SetStatus(LoadText(kLogoTextDownloadFailed));
    return;
  }
  // A count cut short above leaves the phone's session open.
  link->EndDownloads();
  if (m_list.GetItemCount() > 0) {
    // The first row is selected so that Save, which acts on the selected row, has a picture at
    // once.
    m_list.SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    m_list.SetSelectionMark(0);
    if (ui::Window* w = GetDlgItem(kSave)) w->EnableWindow(true);
    if (ui::Window* w = GetDlgItem(kSaveAll)) w->EnableWindow(true);
  }
  m_bDownloaded = 1;
  // The row count is passed beside the download result because the two can differ.
  SetStatus(DownloadStatusText(download, m_list.GetItemCount()));
}

void CIconDownloadDlg::OnSave() {
  CLogoPicture* picture = m_list.PictureOfRow(m_list.GetNextItem(-1, ui::LVNI_SELECTED));
  // No selected row, or a row without a picture, ends the command before a dialog opens.
  if (!picture) return;
  CDocFileDialog dialog(false, u"bmp", picture->GetPath(), ui::OFN_OVERWRITEPROMPT,
                        LoadText(kLogoTextFileFilter) + u"(*.bmp)|*.bmp||", this);
  if (dialog.DoModal() != ui::IDOK) return;
  WString path = dialog.GetPathName();
  if (path.empty()) return;
  if (!picture->SaveFile(path)) theTextStore.MessageBox(kLogoTextOperationFailed);
}

void CIconDownloadDlg::OnSaveAll() {
  CFileBrowseDlg browse(this);
  browse.m_typeList = u"(*.Logo)|";
  browse.m_folder = m_pPage && !m_pPage->m_folder.empty() ? m_pPage->m_folder : WString(u"\\My Documents");
  if (browse.DoModal() != ui::IDOK) return;
  WString folder = browse.m_folder;
  // The separator is added again below, so a trailing one is dropped. A chosen root folder becomes
  // an empty string here and still gives a valid path such as \Pic1.bmp.
  if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  bool failed = false;
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    CLogoPicture* picture = m_list.PictureOfRow(row);
    if (!picture) continue;
    // A picture that has a path is saved under its file name in the folder.
    WString name = picture->GetPath();
    CUiHelper::StripFolder(name);
    // A picture without a file name is named after its row, counted from 1: row 2 becomes
    // Pic3.bmp.
    if (name.empty()) name = platform::Utf8ToUtf16("Pic" + std::to_string(row + 1) + ".bmp");
    // The second variable starts as the plain path, which is what gets used when there is no UI
    // helper.
    WString path = folder + u"\\" + name, unique = path;
    if (theUiHelper) theUiHelper->MakeUniqueFileName(path, unique);
    if (!picture->SaveFile(unique)) failed = true;
  }
  // Told once, after every picture was tried.
  if (failed) theTextStore.MessageBox(kLogoTextOperationFailed);
}
