#include "app/phonebook/CPhonebookDoc.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "app/phonebook/CAtPhonebookStore.h"
#include "app/phonebook/CIrmcPhonebookStore.h"
#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/COutlookExchange.h"
#include "app/phonebook/COutlookListItem.h"
#include "app/common/COutlookSession.h"
#include "app/common/CPoomApp.h"
#include "app/phonebook/IConflictResolver.h"
#include "app/shell/PhoneCapability.h"
#include "app/phonebook/CVCardFieldSettings.h"
#include "app/phonebook/EncFile.h"
#include "app/phonebook/IConflictResolver.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"

using platform::WString;
using platform::WStringView;

// ---------------------------------------------------------------------------
// Phone synchronisation

namespace {

// "Synchronizing..."
constexpr int32_t kProgressSynchronizing = 6;

void SetProgressState(int32_t state) {
  ProgressStatus::Snapshot s = g_phoneStatus.Get();
  s.state = state;
  g_phoneStatus.Set(s);
}

void ShowCommit(int32_t memory, int32_t pending) {
  ProgressStatus::Snapshot s;
  s.state = PROGRESS_WRITING;
  s.memory = memory;
  s.current = 0;
  s.totalKnown = 1;
  s.total = pending;
  g_phoneStatus.Set(s);
}

// The anchor changed: the profile is saved with it.
void SaveProfile() {
  if (CPhoneLink* link = g_pActivePhoneLink ? g_pActivePhoneLink : g_pPhoneLink) link->SaveProfile();
}

}  // namespace

void CPhonebookDoc::PublishRun(CPhoneSyncSession* run) {
  std::lock_guard<std::mutex> lock(m_cancelLock);
  m_runCancel = run ? run->GetCancelHandle() : CSyncCancelHandle();
}

void CPhonebookDoc::Cancel() {
  m_bCancelled = true;
  std::lock_guard<std::mutex> lock(m_cancelLock);
  m_runCancel.Cancel();
}

void CPhonebookDoc::Stop() {
  m_bCancelled = true;
  std::lock_guard<std::mutex> lock(m_cancelLock);
  m_runCancel.Stop();
}

int CPhonebookDoc::SetSyncOptions(int32_t mode, int32_t media) {
  // A chain cut before its write-back leaves its run behind: it is not this
  // chain's, and its store holds the phone interface of that time.
  EndMemoryRun();
  m_nSyncMode = mode;
  m_nSyncMedia = media;
  m_bCancelled = false;
  m_syncReport = SyncReport{};
  return 1;
}

int CPhonebookDoc::SyncContactList() {
  ++m_nEdits;
  if (!(m_nSyncMedia & MEDIA_CONTACT_LIST)) return 1;
  CPhoneInterface* phone = g_pPhone;
  if (m_bCancelled || !phone) return 0;
  m_pIrmcStore = std::make_unique<CIrmcPhonebookStore>();
  m_pIrmcStore->SetProgressCallback(PhoneEventCallback);
  VCardFieldSettings().SetCharset(g_pProfile ? g_pProfile->VCardCharset : 0);
  SetProgressState(kProgressSynchronizing);
  m_pIrmcRun = std::make_unique<CPhoneSyncSession>();
  if (g_pProfile) m_pIrmcRun->LoadAnchor(g_pProfile);
  m_pIrmcRun->SetLocalStore(m_pLocal.get());
  m_pIrmcRun->SetPhoneStore(m_pIrmcStore.get());
  m_pIrmcRun->SetConflictResolver(m_pResolver);
  if (m_onCommitted) m_pIrmcRun->SetCommittedHandler(m_onCommitted);
  PublishRun(m_pIrmcRun.get());
  m_pLocal->SetMemory(MEMORY_CONTACT_LIST);

  bool ok = false;
  // The phone interface hands the object out initialised.
  if (CIrmcSync* sync = phone->CreateIrmcSync(0)) {
    m_pIrmcStore->SetIrmcSync(sync);
    ok = !m_bCancelled && m_pIrmcRun->Open();
    if (ok) {
      ok = m_pIrmcRun->Run(m_nSyncMode);
      if (ok) SaveProfile();
      if (ok && m_pIrmcRun->GetPendingCount() > 0) {
        ShowCommit(MEMORY_CONTACT_LIST, m_pIrmcRun->GetPendingCount());
        ok = m_pIrmcRun->Commit(MEMORY_CONTACT_LIST);
      }
      // Close keeps the anchor in the profile, which is saved with it.
      m_pIrmcRun->Close();
      SaveProfile();
    }
  }
  PublishRun(nullptr);
  SyncReport report = m_pIrmcRun->GetReport();
  report.skippedCards = m_pIrmcStore->GetSkippedCount();
  report.partlyReadCards = m_pIrmcStore->GetPartlyReadCount();
  AddToReport(report, phone);
  m_pIrmcRun.reset();
  m_pIrmcStore.reset();
  return ok ? 1 : 0;
}

void CPhonebookDoc::AddToReport(const SyncReport& report, CPhoneInterface* phone) {
  m_syncReport.unlistedConflicts += report.unlistedConflicts;
  m_syncReport.notPlaced += report.notPlaced;
  m_syncReport.moved += report.moved;
  m_syncReport.skippedCards += report.skippedCards;
  m_syncReport.partlyReadCards += report.partlyReadCards;
  if (report.foreign != SyncReport::kSamePhonebook) m_syncReport.foreign = report.foreign;
  m_syncReport.writtenAsNew += report.writtenAsNew;
  m_syncReport.deletedAfterAsking += report.deletedAfterAsking;
  m_syncReport.cardsWithoutLuid += report.cardsWithoutLuid;
  m_syncReport.heldWithoutLuid += report.heldWithoutLuid;
  if (report.level) m_syncReport.level = report.level;
  if (report.unsupportedLevel) m_syncReport.unsupportedLevel = report.unsupportedLevel;
  m_syncReport.refused.insert(m_syncReport.refused.end(), report.refused.begin(), report.refused.end());
  m_syncReport.unreadable.insert(m_syncReport.unreadable.end(), report.unreadable.begin(), report.unreadable.end());
  m_syncReport.unreadNames.insert(m_syncReport.unreadNames.end(), report.unreadNames.begin(),
                                  report.unreadNames.end());
  m_syncReport.notWholeNames.insert(m_syncReport.notWholeNames.end(), report.notWholeNames.begin(),
                                    report.notWholeNames.end());
  m_syncReport.shortened.insert(m_syncReport.shortened.end(), report.shortened.begin(), report.shortened.end());
  // A read cut by the link's end is a lost connection, told as such.
  if (report.readCut && (!phone || phone->IsConnected())) m_syncReport.readCut = true;
  m_syncReport.phoneFull.insert(m_syncReport.phoneFull.end(), report.phoneFull.begin(), report.phoneFull.end());
  m_syncReport.outsideRange.insert(m_syncReport.outsideRange.end(), report.outsideRange.begin(),
                                   report.outsideRange.end());
  m_syncReport.changedOnPhone.insert(m_syncReport.changedOnPhone.end(), report.changedOnPhone.begin(),
                                     report.changedOnPhone.end());
  m_syncReport.restored.insert(m_syncReport.restored.end(), report.restored.begin(), report.restored.end());
}

void CPhonebookDoc::EndMemoryRun() {
  PublishRun(nullptr);
  if (m_pAtStore) {
    // A full memory is an entry without room; any other refusal is named.
    SyncReport refusals;
    for (const CAtPhonebookStore::Refusal& r : m_pAtStore->Refusals()) {
      if (r.noRoom) {
        ++refusals.notPlaced;
        refusals.phoneFull.push_back({r.id, r.name, 0});
      }
      else if (r.nameUnread)
        refusals.unreadNames.push_back({r.id, r.name, 0});
      else if (r.nameNotWhole)
        refusals.notWholeNames.push_back({r.id, r.name, 0});
      else
        refusals.refused.push_back({r.id, r.name, r.phoneError, r.notSent});
    }
    for (const CAtPhonebookStore::Shortened& n : m_pAtStore->ShortenedNames())
      refusals.shortened.push_back({n.id, n.name, n.kept});
    for (const CAtPhonebookStore::ChangedMeanwhile& c : m_pAtStore->ChangedOnPhone())
      refusals.changedOnPhone.push_back({c.id, c.name, 0});
    // An entry the store did not write back is told as such, not restored.
    std::set<int32_t> unwritten;
    for (const auto* list : {&refusals.phoneFull, &refusals.unreadNames, &refusals.notWholeNames, &refusals.refused,
                             &refusals.changedOnPhone})
      for (const SyncReport::Refused& r : *list) unwritten.insert(r.id);
    auto& restored = m_syncReport.restored;
    restored.erase(std::remove_if(restored.begin(), restored.end(),
                                  [&](const SyncReport::Refused& r) { return unwritten.count(r.id) > 0; }),
                   restored.end());
    AddToReport(refusals);
  }
  m_pMemoryRun.reset();
  m_pAtStore.reset();
  m_bPending = 0;
  m_nPhonePending = m_nSimPending = 0;
}

void CPhonebookDoc::TakeMemoryRanges(const CAtPhonebookStore& store) {
  int32_t phoneFirst = 0, phoneLast = 0, simFirst = 0, simLast = 0;
  m_pLocal->GetRange(MEMORY_PHONE, phoneFirst, phoneLast);
  m_pLocal->GetRange(MEMORY_SIM, simFirst, simLast);
  const PhonebookStatus& me = store.Status(MEM_ME);
  const PhonebookStatus& sm = store.Status(MEM_SM);
  if (me.last >= me.first && me.last > 0) phoneFirst = me.first, phoneLast = me.last;
  if (sm.last >= sm.first && sm.last > 0) simFirst = sm.first, simLast = sm.last;
  SetMemoryRanges(phoneFirst, phoneLast, simFirst, simLast);
  m_nRangesLink = g_nLinkChanges.load();
  if (me.last > 0 || sm.last > 0) m_bRangesRead = true;
  if (PhoneProfile* p = g_pProfile) {
    p->PhoneMemoryFirst = phoneFirst;
    p->PhoneMemoryLast = phoneLast;
    p->SimMemoryFirst = simFirst;
    p->SimMemoryLast = simLast;
  }
}

void CPhonebookDoc::OnLinkUp() {
  ReadPhoneRanges();
  ReadPhoneIdentity();
}

void CPhonebookDoc::ReadPhoneIdentity() {
  CPhoneInterface* phone = g_pPhone;
  PhoneIdentity now;
  if (phone && phone->BeginSession(SESSION_GENERAL, 0)) {
    char reply[256] = {};
    if (phone->SendAtCommand("AT+CGSN", reply, sizeof reply, nullptr) == RES_OK)
      now.serial = PhoneIdentity::ParseAnswer(reply);
    reply[0] = 0;
    if (phone->SendAtCommand("AT+CIMI", reply, sizeof reply, nullptr) == RES_OK)
      now.subscriber = PhoneIdentity::ParseAnswer(reply);
    phone->EndSession();
  }
  m_linkedPhone = now;
}

PhoneIdentity CPhonebookDoc::SyncedWith(int32_t memory) const {
  auto it = m_syncedWith.find(memory);
  return it == m_syncedWith.end() ? PhoneIdentity{} : it->second;
}

bool CPhonebookDoc::AskMergeWithOther(int32_t memory) {
  return m_pResolver && m_pResolver->MergeWithOtherPhone(memory, SyncedWith(memory), m_linkedPhone);
}

namespace {

constexpr char16_t kLastSyncsKey[] = u"Software\\Kalumo\\Phonebook\\LastSyncs";

uint32_t LastSyncCount(const platform::WString& name) {
  uint32_t count = 0;
  auto& reg = platform::Registry::Instance();
  if (name.empty()) return 0;
  if (auto key = reg.OpenKey(kLastSyncsKey); !key || reg.GetDword(*key, name, &count) != platform::RegResult::Ok)
    return 0;
  return count;
}

}  // namespace

bool CPhonebookDoc::IsOlderThanLastSync(int32_t memory) {
  auto it = m_syncCount.find(memory);
  // A file that does not tell (older ones, a new one) cannot be told older.
  if (it == m_syncCount.end() || it->second == 0) return false;
  if (it->second >= LastSyncCount(m_linkedPhone.SyncKey(memory))) return false;
  for (CPhonebookItem* item : AllItems())
    if (item->m_entry.GetMemory() == memory) return true;
  return false;
}

void CPhonebookDoc::TakeSyncedIdentities() {
  auto& reg = platform::Registry::Instance();
  for (auto& [memory, identity] : m_runIdentity) {
    if (!identity.Known()) continue;
    m_syncedWith[memory] = identity;
    // Merged only, the memory's own phone keeps its count.
    const platform::WString name = identity.SyncKey(memory);
    if (identity != m_linkedPhone || name.empty()) continue;
    uint32_t count = std::max(LastSyncCount(name), m_syncCount[memory]) + 1;
    m_syncCount[memory] = count;
    if (auto key = reg.CreateKey(kLastSyncsKey)) (void)reg.SetDword(*key, name, count);
  }
  m_runIdentity.clear();
}

void CPhonebookDoc::RefreshPhoneRanges() {
  CPhoneInterface* phone = g_pPhone;
  if (!phone || !HasProfileCapability(g_pProfile, CAP_PHONE_MEMORY)) return;
  if (m_nRangesLink == g_nLinkChanges.load()) return;
  if (m_bRangesRead && !phone->IsConnected()) return;
  ReadPhoneRanges();
}

void CPhonebookDoc::ReadPhoneRanges() {
  CPhoneInterface* phone = g_pPhone;
  if (!phone) return;
  CAtPhonebookStore store;
  store.SetPhone(phone);
  store.SetMemories(MEDIA_PHONE | MEDIA_SIM);
  // A memory that gave no range keeps the one it has.
  store.ReadStatus();
  TakeMemoryRanges(store);
}

int CPhonebookDoc::SyncMemories() {
  ++m_nEdits;
  if (!(m_nSyncMedia & (MEDIA_PHONE | MEDIA_SIM))) return 1;
  CPhoneInterface* phone = g_pPhone;
  if (m_bCancelled || !phone) return 0;
  EndMemoryRun();
  m_pAtStore = std::make_unique<CAtPhonebookStore>();
  m_pAtStore->SetProgress(&g_phoneStatus);
  m_pAtStore->SetPhone(phone);
  m_pAtStore->SetMemories(m_nSyncMedia);
  SetProgressState(kProgressSynchronizing);
  m_pMemoryRun = std::make_unique<CPhoneSyncSession>();
  m_pMemoryRun->SetLocalStore(m_pLocal.get());
  m_pMemoryRun->SetPhoneStore(m_pAtStore.get());
  m_pMemoryRun->SetConflictResolver(m_pResolver);
  PublishRun(m_pMemoryRun.get());
  if (m_bCancelled || !m_pMemoryRun->Open()) {
    EndMemoryRun();
    return 0;
  }
  // The phone's ranges as they are now, before anything is placed: the
  // profile's may come from another phone or an older file.
  if (m_pAtStore->ReadStatus()) TakeMemoryRanges(*m_pAtStore);
  // The port may lead to another phone than last time, or the phone hold
  // another SIM: the handheld's locations are then no locations of it.
  ReadPhoneIdentity();
  m_runIdentity.clear();
  bool ok = true;
  for (int32_t memory : {MEMORY_PHONE, MEMORY_SIM}) {
    if (!(m_nSyncMedia & (memory == MEMORY_PHONE ? MEDIA_PHONE : MEDIA_SIM))) continue;
    int32_t mode = m_nSyncMode;
    bool merge = false;
    // Download and Upload All replace one side, as the user asked.
    const bool byLocation = (mode >= 0 && mode < 3) || mode == SYNC_MODE_UPLOAD_CHANGES;
    if (byLocation && PhoneIdentity::IsOther(SyncedWith(memory), m_linkedPhone, memory)) {
      if (!AskMergeWithOther(memory)) continue;
      merge = true;
      mode = SYNC_MODE_TWO_WAY;
    } else if (mode != SYNC_MODE_DOWNLOAD && IsOlderThanLastSync(memory) &&
               !(m_pResolver && m_pResolver->SyncOlderDataFile(memory))) {
      continue;
    }
    m_pLocal->SetMemory(memory);
    m_pAtStore->SetCurrentMemory(memory);
    m_pAtStore->SetCheckBeforeWrite(mode >= 0 && mode < 3);
    m_pMemoryRun->SetMergeOnly(merge);
    ok = m_pMemoryRun->Run(mode);
    // Merged only, the memory's locations stay those of its own phone.
    m_runIdentity[memory] = merge ? SyncedWith(memory) : m_linkedPhone;
    // Each run starts its own report: the phone memory's is kept here.
    AddToReport(m_pMemoryRun->GetReport(), phone);
    if (!ok) break;
    (memory == MEMORY_PHONE ? m_nPhonePending : m_nSimPending) = m_pMemoryRun->GetPendingCount();
  }
  // Entries outside the phone's range are told once, not at every run,
  // until they are inside again.
  std::set<int32_t> outside;
  std::vector<SyncReport::Refused> untold;
  for (const SyncReport::Refused& e : m_syncReport.outsideRange)
    if (outside.insert(e.id).second && !m_toldOutsideRange.count(e.id)) untold.push_back(e);
  m_syncReport.outsideRange = std::move(untold);
  m_toldOutsideRange = std::move(outside);
  m_pMemoryRun->Close();
  if (!ok) {
    EndMemoryRun();
    return 0;
  }
  if (m_nPhonePending > 0 || m_nSimPending > 0) {
    m_bPending = 1;  // the run and its store wait for the write-back
    return 1;
  }
  EndMemoryRun();
  TakeSyncedIdentities();
  return 1;
}

int CPhonebookDoc::CommitMemories() {
  ++m_nEdits;
  if (!m_bPending) return 1;
  if (!m_pMemoryRun || m_bCancelled) {
    EndMemoryRun();
    return 0;
  }
  SetProgressState(PROGRESS_WRITING);
  bool ok = m_pMemoryRun->Open();
  for (int32_t memory : {MEMORY_PHONE, MEMORY_SIM}) {
    if (!ok) break;
    int32_t pending = memory == MEMORY_PHONE ? m_nPhonePending : m_nSimPending;
    if (!(m_nSyncMedia & (memory == MEMORY_PHONE ? MEDIA_PHONE : MEDIA_SIM))) continue;
    m_pLocal->SetMemory(memory);
    m_pAtStore->SetCurrentMemory(memory);
    ShowCommit(memory, pending);
    ok = m_pMemoryRun->Commit(memory);
  }
  if (m_pMemoryRun) m_pMemoryRun->Close();
  EndMemoryRun();
  if (ok) TakeSyncedIdentities();
  return ok ? 1 : 0;
}

ProgressStatus::Snapshot CPhonebookDoc::GetProgress() const { return g_phoneStatus.Get(); }

bool CPhonebookDoc::TryGetProgress(ProgressStatus::Snapshot& out, uint32_t waitMs) const {
  return g_phoneStatus.TryGet(out, waitMs);
}
