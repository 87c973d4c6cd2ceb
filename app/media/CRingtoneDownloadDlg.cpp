/*
 * Fills the list from the phone shortly after the dialog opens and writes its melodies to .mid
 * files on request. Opening the dialog only builds the controls and starts a timer; when that
 * fires, the download asks the page's phone link for one melody after another and hands each to
 * the list. Both save commands take their melodies from that list, so their buttons start disabled
 * and are enabled once a download has left at least one row.
 */
#include "app/media/CRingtoneDownloadDlg.h"

#include <string>

#include "app/media/PhoneDownload.h"
#include "app/media/RingtoneStrings.h"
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

// The two hidden items are never seen: OnInitDialog reads their rectangles and creates the
// information strip and the list there, so moving either window is done in this table.
const ui::DialogItem kItems[] = {
    ui::Disabled(ui::DlgDefButton(CRingtoneDownloadDlg::kSaveAll, u"Save All", 4, 4, 48, 14)),
    ui::DlgButton(ui::IDCANCEL, u"Close", 56, 4, 48, 14),
    ui::Disabled(ui::DlgButton(CRingtoneDownloadDlg::kSave, u"Save", 108, 4, 48, 14)),
    ui::Hidden(ui::DlgLabel(CRingtoneDownloadDlg::kStripPlace, u"", 0, 22, 160, 20)),
    ui::DlgLabel(CRingtoneDownloadDlg::kStatus, u"Ringtones:", 4, 45, 152, 10),
    ui::Hidden(ui::DlgList(CRingtoneDownloadDlg::kListPlace, 0, 57, 160, 120)),
};
const ui::DialogTemplate kTemplate{CRingtoneDownloadDlg::kDialogId, u"Download", 160, 180, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CRingtoneDownloadDlg::CRingtoneDownloadDlg(CPageView* page, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_pPage(page) {
  AddRingtoneStrings();
  MapCommand(kSave, [this] { OnSave(); });
  MapCommand(kSaveAll, [this] { OnSaveAll(); });
}

CRingtoneDownloadDlg::~CRingtoneDownloadDlg() = default;

// Null without a page as well as for a page without a link; Download treats both as a failed
// download.
CPhoneLink* CRingtoneDownloadDlg::Link() const { return m_pPage ? m_pPage->m_pPhoneLink : nullptr; }

bool CRingtoneDownloadDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  auto placeOf = [this](uint32_t id) {
    ui::Window* w = GetDlgItem(id);
    return w ? ScreenToClient(w->GetWindowRect()) : ui::Rect{};
  };
  // The strip and the list need each other: the list is given the strip, and the strip's play
  // button is given the list. Both are members of this dialog, so neither pointer outlives its
  // target.
  m_info.CreateStrip(placeOf(kStripPlace), this, kStripId);
  m_info.SetFont(GetFont());
  m_list.CreateDownloadList(placeOf(kListPlace), this, kListId);
  m_list.SetInfoWnd(&m_info);
  m_info.BindList(&m_list);
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  // The dialog shows before the phone is asked.
  SetTimer(kStartTimer, kStartDelayMs);
  return true;
}

void CRingtoneDownloadDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CRingtoneDownloadDlg::OnTimer(uint32_t id) {
  if (id != kStartTimer) return ui::Dialog::OnTimer(id);
  // The timer would fire again every 500 ms, so it is stopped before the download, which then runs
  // once per opening.
  KillTimer(kStartTimer);
  Download();
}

void CRingtoneDownloadDlg::SetStatus(platform::WStringView text) {
  m_status = WString(text);
  SetDlgItemText(kStatus, m_status);
}

void CRingtoneDownloadDlg::Download() {
  SetStatus(LoadText(kTextRingtones) + LoadText(kTextDownloading));
  ui::WaitCursor wait;
  CPhoneLink* link = Link();
  PhoneDownload download;
  if (link) {
    // Called for one slot at a time. A melody that was read moves into the list, which owns it
    // from then on; for an empty or failed slot the unique_ptr frees the unused object on return.
    download = DownloadFromPhone(kMaxRingtones, [&](int, int* total) {
      auto melody = std::make_unique<CMelody>();
      bool empty = false;
      if (!link->ReadNextRingtone(melody.get(), total, &empty)) return empty ? SlotRead::Empty : SlotRead::Failed;
      m_list.AddMelody(std::move(melody));
      return SlotRead::Item;
    });
  }
  // A failure counts as a failed download only when no slot was counted before it. If it fails
  // with slots at 3, the rows already read are kept and can be saved. The test of link also guards
  // the call to EndDownloads below.
  if (!link || (download.failed && download.slots == 0)) {
    SetStatus(LoadText(kTextRingtones) + LoadText(kTextDownloadFailed));
    return;
  }
  // A count cut short above leaves the phone's session open.
  link->EndDownloads();
  // The first row is selected at once, so that Save has a melody to work on without a tap in the
  // list.
  if (m_list.GetItemCount() > 0) {
    m_list.SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    if (ui::Window* w = GetDlgItem(kSave)) w->EnableWindow(true);
    if (ui::Window* w = GetDlgItem(kSaveAll)) w->EnableWindow(true);
  }
  m_bDownloaded = 1;
  SetStatus(LoadText(kTextRingtones) + DownloadStatusText(download, m_list.GetItemCount()));
}

void CRingtoneDownloadDlg::OnSave() {
  int row = m_list.GetNextItem(-1, ui::LVNI_SELECTED);
  CMelody* melody = m_list.ObjectOfRow(row);
  if (!melody) return;
  char16_t name[20];
  melody->GetName(name, 20);
  CDocFileDialog dialog(false, u"mid", name, ui::OFN_OVERWRITEPROMPT, LoadText(kTextRingtoneFilter) + u"(*.mid)|*.mid||",
                        this);
  if (dialog.DoModal() != ui::IDOK) return;
  WString path = dialog.GetPathName();
  if (path.empty()) return;
  if (!melody->SaveFile(path)) theTextStore.MessageBox(kTextRingtoneSaveFailed);
}

void CRingtoneDownloadDlg::OnSaveAll() {
  CFileBrowseDlg browse(this);
  browse.m_typeList = u"Ringtone|";
  browse.m_folder = m_pPage && !m_pPage->m_folder.empty() ? m_pPage->m_folder : WString(u"\\My Documents");
  if (browse.DoModal() != ui::IDOK) return;
  WString folder = browse.m_folder;
  // The loop below adds its own backslash, so one at the end is dropped: "\Music\" becomes
  // "\Music" and gives "\Music\name.mid". The root "\" becomes empty and gives "\name.mid".
  if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  bool failed = false;
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    CMelody* melody = m_list.ObjectOfRow(row);
    if (!melody) continue;
    char16_t name[20];
    melody->GetName(name, 20);
    // unique starts as a copy of path, so without the helper the melody is still saved, under its
    // plain name.
    WString path = folder + u"\\" + name + u".mid", unique = path;
    if (theUiHelper) theUiHelper->MakeUniqueFileName(path, unique);
    if (!melody->SaveFile(unique)) failed = true;
  }
  // Told once, after every melody was tried.
  if (failed) theTextStore.MessageBox(kTextRingtoneSaveFailed);
}
