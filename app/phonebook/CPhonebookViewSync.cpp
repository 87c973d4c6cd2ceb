#include "app/phonebook/CPhonebookView.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/common/CSmsMessage.h"
#include "app/phonebook/CCopyMoveDlg.h"
#include "app/phonebook/CEntryEditDlg.h"
#include "app/phonebook/CLocalPhonebook.h"
#include "app/common/COutlookContact.h"
#include "app/phonebook/COutlookImportDlg.h"
#include "app/phonebook/COutlookSyncDlg.h"
#include "app/phonebook/CPasswordDlg.h"
#include "app/phonebook/CPhoneSyncDlg.h"
#include "app/phonebook/CPhonebookOptionsDlg.h"
#include "app/phonebook/CRecipientsDlg.h"
#include "app/phonebook/PhonebookPageBitmaps.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/DialerHandOver.h"
#include "app/shell/LinkFailure.h"
#include "app/shell/PhoneCapability.h"
#include "app/common/CNameNumberArray.h"
#include "platform/core/SecretText.h"
#include "app/shell/PhoneGlobals.h"
#include "platform/core/Clock.h"
#include "platform/core/Registry.h"
#include "platform/core/SerialPort.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "app/phonebook/PhonebookPageWords.h"

using platform::WString;
using platform::WStringView;
using namespace phonebook_page;

// "Sync. with Phone": the steps on the worker, the progress, and the report.

namespace {

// The pause between the steps of "Sync. with Phone".
constexpr uint32_t kStepPauseMs = 1000;

}  // namespace

WString CPhonebookView::ProgressText(const ProgressStatus::Snapshot& s) {
  auto memoryName = [&](bool saving) {
    if (s.memory == 0) return LoadText(saving ? kTextSavingPhone : kTextPhone);
    if (s.memory == 1) return LoadText(saving ? kTextSavingSim : kTextSimCard);
    return LoadText(kTextContacts);
  };
  switch (s.state) {
    case 1: return LoadText(kTextConnecting);
    case 2: return LoadText(kTextChecking) + memoryName(false) + u"...";
    case 3: return LoadText(kTextReading) + platform::FormatText(u" %d/%d...", s.current, s.total);
    case 4: return LoadText(kTextDisconnecting);
    case 5: return LoadText(kTextPrepareRead);
    case 6: return LoadText(kTextSynchronizing);
    case 7: return LoadText(kTextPrepareWrite);
    case 8: return LoadText(kTextSaving) + memoryName(true) + platform::FormatText(u" %d ...", s.current);
    default: return {};
  }
}

int CPhonebookView::SyncWorker(CSyncProgressDlg& dialog) {
  dialog.SetStatusText(LoadText(kTextPreparing));
  m_doc.SetSyncOptions(m_modes.m_nPhoneMode, m_modes.m_nMediaMode);
  int ok = m_doc.SyncContactList();
  if (ok && !dialog.job.cancelRequested) {
    platform::Clock::Sleep(kStepPauseMs);
    ok = m_doc.SyncMemories();
  }
  if (ok && !dialog.job.cancelRequested) {
    platform::Clock::Sleep(kStepPauseMs);
    ok = m_doc.CommitMemories();
  }
  if (dialog.job.cancelRequested) ok = 0;
  return ok;
}

void CPhonebookView::SyncTimer(CSyncProgressDlg& dialog) {
  ProgressStatus::Snapshot s;
  if (!m_doc.TryGetProgress(s, 250)) return;
  WString text = dialog.job.connectWait.Text(s.state);
  if (text.empty()) text = ProgressText(s);
  if (!text.empty())
    if (ui::Window* status = dialog.GetDlgItem(CSyncProgressDlg::kStatusId)) status->SetWindowText(text);
  if (s.state == 3 || s.state == 8) dialog.SetProgress(s.totalKnown, s.total, s.current);
  dialog.StepAnimation(s.memory != 0);
  // The handheld also sent a key-down to the active window here, to keep
  // it awake; nothing on Linux needs it, and it must not reach the
  // conflict dialog.
}

bool CPhonebookView::DownloadMayDiscard() {
  // The download is the dialog's remembered choice too: a later run may
  // not replace edits the user made since without a word.
  if (m_modes.m_nPhoneMode != SYNC_MODE_DOWNLOAD) return true;
  int32_t unsent = m_doc.CountUnsentChanges(m_modes.m_nMediaMode);
  if (unsent == 0) return true;
  WString changes = unsent == 1 ? WString(u"1 change") : platform::FormatText(u"%d changes", unsent);
  WString text = platform::FormatText(LoadText(kTextDownloadDiscards).c_str(), changes.c_str());
  return ui::AppMessageBox(text, ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_DEFBUTTON2, kTextDownloadDiscards) ==
         ui::IDYES;
}

void CPhonebookView::OnSyncPhone() {
  m_policy.NewRun();
  if (RunPhoneSyncDialog() != ui::IDOK || !DownloadMayDiscard()) {
    m_policy.NewRun();
    return;
  }
  m_policy.SetImpactMode(m_modes.m_nImpactMode);
  m_bCommitted = false;
  m_bSaveFailed = false;
  platform::ClearPortOpenFailure();
  // A run that fails may still have changed entries in its finished steps.
  const std::vector<uint8_t> before = m_bModified ? std::vector<uint8_t>() : m_doc.ContentBytes();
  // The worker changes the entries: the lists read none meanwhile.
  m_list.SetRedrawEnabled(false);
  m_recipientsList.SetRedrawEnabled(false);
  int result = 0;
  bool cancelled = false;
  {
    CSyncProgressDlg dialog(this);
    dialog.job.workerRoutine = [this](CSyncProgressDlg& d) { return SyncWorker(d); };
    dialog.job.timerRoutine = [this](CSyncProgressDlg& d) { SyncTimer(d); };
    dialog.job.cancelRoutine = [this](CSyncProgressDlg&) { m_doc.Cancel(); };
    dialog.job.stopRoutine = [this](CSyncProgressDlg&) { m_doc.Stop(); };
    dialog.DoModal();
    result = dialog.job.result;
    cancelled = dialog.job.cancelRequested != 0;
  }
  m_list.SetRedrawEnabled(true);
  m_recipientsList.SetRedrawEnabled(true);
  bool saveFailed = m_bSaveFailed.load();
  if (result) {
    m_bModified = 1;
    RefreshView();
    ShowCount();
    if (SaveNow())
      m_bModified = 0;
    else
      saveFailed = true;
    if (m_pServices) m_pServices->m_bContactsChanged = 1;
  } else {
    // What the finished steps did stays, and must be saved some time; a run
    // that changed nothing leaves nothing to save.
    if (!m_bModified && m_doc.ContentBytes() != before) m_bModified = 1;
    // A phone that is still there but sent less than its whole phonebook
    // is no lost connection; the port and what the phone did (an answer
    // that did not end, one that came too late) are said when known; a run
    // the user stopped failed by no fault.
    if (!cancelled) {
      if (m_doc.LastSyncReport().readCut)
        TellLinkFailure(kTextPhonebookNotWhole);
      else if (int32_t level = m_doc.LastSyncReport().unsupportedLevel)
        ui::AppMessageBox(platform::FormatText(LoadText(kTextCannotSyncLevel).c_str(), level), ui::MB_OK,
                          kTextCannotSyncLevel);
      else
        TellLinkFailure(kTextNoConnection);
    }
  }
  // Entries that found no room keep their changes for a later run; the
  // user hears of them.
  ShowSyncReport(m_doc.LastSyncReport());
  if (saveFailed) MessageBox(kTextSyncSaveFailed);
  // After a run that succeeded the list was refilled above, from the same
  // entries: only the paint is left.
  if (m_list.IsAlive()) {
    if (result)
      m_list.UpdateWindow();
    else
      m_list.Redraw();
  }
  m_policy.NewRun();
}

namespace {

// The verbose texts of the phonebook errors of GSM 07.07 (+CME ERROR), as
// the phone itself would name them.
const char16_t* PhoneErrorText(int32_t code) {
  switch (code) {
    case 3: return u"operation not allowed";
    case 4: return u"operation not supported";
    case 20: return u"memory full";
    case 21: return u"invalid index";
    case 24: return u"text string too long";
    case 25: return u"invalid characters in text string";
    case 26: return u"dial string too long";
    case 27: return u"invalid characters in dial string";
    default: return nullptr;
  }
}

}  // namespace

void CPhonebookView::ShowSyncReport(const SyncReport& report) {
  auto tell = [](uint32_t id, const platform::WString& text) { ui::AppMessageBox(text, ui::MB_OK, id); };
  auto place = [](int32_t id) {
    return platform::FormatText(u"%s %d", (id & kSimLocationBit) ? u"SIM" : u"Phone", id & 0xFFFF);
  };
  // One line an entry, at most kListedEntries of them.
  auto listed = [&](uint32_t textId, size_t count, const std::function<platform::WString(size_t)>& line) {
    platform::WString lines;
    for (size_t i = 0; i < count && i < kListedEntries; ++i) lines += line(i) + u"\r\n";
    lines += MoreLine(count);
    tell(textId, platform::FormatText(CountText(textId, static_cast<int32_t>(count)).c_str(), static_cast<int>(count),
                                      lines.c_str()));
  };
  // Entries that found no room keep their changes for a later run.
  if (!report.phoneFull.empty())
    listed(kTextPhoneFull, report.phoneFull.size(),
           [&](size_t i) { return report.phoneFull[i].name.empty() ? WString(u"-") : report.phoneFull[i].name; });
  const int32_t unnamed = report.notPlaced - static_cast<int32_t>(report.phoneFull.size());
  if (unnamed > 0) tell(kTextSyncReport, platform::FormatText(CountText(kTextSyncReport, unnamed).c_str(), unnamed));
  if (!report.outsideRange.empty())
    listed(kTextOutsideRange, report.outsideRange.size(), [&](size_t i) {
      const SyncReport::Refused& r = report.outsideRange[i];
      return platform::FormatText(u"%s: %s", place(r.id).c_str(), r.name.empty() ? u"-" : r.name.c_str());
    });
  if (report.skippedCards > 0)
    tell(kTextSkippedCards,
         platform::FormatText(CountText(kTextSkippedCards, report.skippedCards).c_str(), report.skippedCards));
  if (report.partlyReadCards > 0)
    tell(kTextPartlyReadCards,
         platform::FormatText(CountText(kTextPartlyReadCards, report.partlyReadCards).c_str(), report.partlyReadCards));
  if (report.unlistedConflicts > 0)
    tell(kTextUnlistedConflicts,
         platform::FormatText(CountText(kTextUnlistedConflicts, report.unlistedConflicts).c_str(),
                              report.unlistedConflicts));
  // What the phone refused and what Kalumo did not send are told apart.
  std::vector<const SyncReport::Refused*> refused, notSent;
  for (const SyncReport::Refused& r : report.refused) (r.notSent == SyncReport::kSent ? refused : notSent).push_back(&r);
  auto entry = [&](const SyncReport::Refused& r, const platform::WString& why) {
    return platform::FormatText(u"%s: %s (%s)", place(r.id).c_str(), r.name.empty() ? u"-" : VisibleText(r.name).c_str(),
                                why.c_str());
  };
  if (!refused.empty())
    listed(kTextRefusedEntries, refused.size(), [&](size_t i) {
      const SyncReport::Refused& r = *refused[i];
      const char16_t* reason = PhoneErrorText(r.phoneError);
      return entry(r, reason ? platform::WString(reason)
                      : r.phoneError ? platform::FormatText(u"+CME ERROR: %d", r.phoneError)
                                     : platform::WString(u"refused"));
    });
  if (!notSent.empty())
    listed(kTextNotSentEntries, notSent.size(), [&](size_t i) {
      const SyncReport::Refused& r = *notSent[i];
      switch (r.notSent) {
        case SyncReport::kNotSentControlCharacter: return entry(r, u"a control character in the name");
        case SyncReport::kNotSentCharacters: return entry(r, u"a character the phone's character set cannot carry");
        case SyncReport::kNotSentNumberTooLong:
          return entry(r, u"the number is longer than this memory takes; it is kept whole here and not cut");
        default: return entry(r, u"the number is no dial string, or the port did not take it");
      }
    });
  if (!report.unreadNames.empty())
    listed(kTextUnreadNames, report.unreadNames.size(), [&](size_t i) {
      const SyncReport::Refused& r = report.unreadNames[i];
      return platform::FormatText(u"%s: %s", place(r.id).c_str(), UnreadNameText(r.name).c_str());
    });
  if (!report.notWholeNames.empty())
    listed(kTextNamesNotWhole, report.notWholeNames.size(), [&](size_t i) {
      const SyncReport::Refused& r = report.notWholeNames[i];
      return platform::FormatText(u"%s: %s", place(r.id).c_str(), r.name.empty() ? u"-" : VisibleText(r.name).c_str());
    });
  if (!report.unreadable.empty())
    listed(kTextUnreadableLocations, report.unreadable.size(), [&](size_t i) { return place(report.unreadable[i]); });
  if (!report.restored.empty())
    listed(kTextRestoredEntries, report.restored.size(), [&](size_t i) {
      const SyncReport::Refused& r = report.restored[i];
      return platform::FormatText(u"%s: %s", place(r.id).c_str(), r.name.empty() ? u"-" : VisibleText(r.name).c_str());
    });
  if (!report.changedOnPhone.empty())
    listed(kTextChangedOnPhone, report.changedOnPhone.size(), [&](size_t i) {
      const SyncReport::Refused& r = report.changedOnPhone[i];
      return platform::FormatText(u"%s: %s", place(r.id).c_str(), r.name.empty() ? u"-" : VisibleText(r.name).c_str());
    });
  // Names cut for the text length and names the phone's character set
  // could not hold are told apart.
  std::vector<const SyncReport::Shortened*> cut, lettersOut;
  for (const SyncReport::Shortened& n : report.shortened)
    (LettersLeftOut(n.name, n.kept).empty() ? cut : lettersOut).push_back(&n);
  if (!cut.empty())
    listed(kTextShortenedNames, cut.size(), [&](size_t i) {
      const SyncReport::Shortened& n = *cut[i];
      return platform::FormatText(u"%s: %s... (%d of %d characters)", place(n.id).c_str(), VisibleText(n.kept).c_str(),
                                  static_cast<int>(n.kept.size()), static_cast<int>(n.name.size()));
    });
  if (!lettersOut.empty())
    listed(kTextLettersNotHeld, lettersOut.size(), [&](size_t i) {
      const SyncReport::Shortened& n = *lettersOut[i];
      return platform::FormatText(u"%s: %s, kept as %s (without %s)", place(n.id).c_str(), VisibleText(n.name).c_str(),
                                  VisibleText(n.kept).c_str(), VisibleText(LettersLeftOut(n.name, n.kept)).c_str());
    });
  // Contacts that were not the ones of the last run: what was done instead
  // of taking what the phone lacks as deleted.
  WString written = report.writtenAsNew > 0
                        ? platform::FormatText(LoadText(kTextWrittenAsNew).c_str(), report.writtenAsNew)
                        : WString();
  WString why = WhyNotTheSame(report.foreign);
  if (!why.empty())
    tell(kTextNotTheSamePhonebook, platform::FormatText(LoadText(kTextNotTheSamePhonebook).c_str(), why.c_str()) +
                                       (written.empty() ? WString() : u"\r\n" + written));
  else if (!written.empty())
    tell(kTextWrittenAsNew, written);
  if (report.cardsWithoutLuid > 0 || report.heldWithoutLuid > 0)
    tell(kTextCardsWithoutLuid, platform::FormatText(LoadText(kTextCardsWithoutLuid).c_str(), report.cardsWithoutLuid,
                                                     report.heldWithoutLuid));
}

