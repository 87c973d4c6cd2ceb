#include "app/phonebook/CPhoneSyncSession.h"

#include <cstring>
#include <set>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "platform/core/Text.h"

namespace {

constexpr uint8_t kLevelIndex = 4;  // information-exchange level byte: index access
constexpr uint8_t kLevelLuid = 8;   // LUIDs and change log
constexpr uint8_t kLevelLuidHigh = 0x10;  // the same to a client, as phones that tell 0x10 use it

LuidKey CopyLuid(const LuidKey* key) { return key ? *key : LuidKey{}; }

}  // namespace

void CSyncCancelHandle::Cancel() {
  if (!m_link) return;
  std::lock_guard<std::mutex> lock(m_link->mutex);
  if (m_link->session) m_link->session->Cancel();
}

void CSyncCancelHandle::Stop() {
  if (!m_link) return;
  std::lock_guard<std::mutex> lock(m_link->mutex);
  if (m_link->session) m_link->session->Stop();
}

CPhoneSyncSession::CPhoneSyncSession() : m_cancelLink(std::make_shared<CSyncCancelHandle::Link>()) {
  m_cancelLink->session = this;
}

CPhoneSyncSession::~CPhoneSyncSession() {
  std::lock_guard<std::mutex> lock(m_cancelLink->mutex);
  m_cancelLink->session = nullptr;
}

CSyncCancelHandle CPhoneSyncSession::GetCancelHandle() const {
  CSyncCancelHandle handle;
  handle.m_link = m_cancelLink;
  return handle;
}

void CPhoneSyncSession::SetPhoneStore(CPhoneStore* store) {
  // Not while a cancel reaches into the old store.
  std::lock_guard<std::mutex> lock(m_cancelLink->mutex);
  m_pPhoneStore = store;
}

void CPhoneSyncSession::Cancel() {
  CSyncEngine::Cancel();
  // Called under the handle's lock, or by the owner, never both at once
  // with a store change.
  if (m_pPhoneStore) m_pPhoneStore->Cancel();
}

int CPhoneSyncSession::LoadAnchor(PhoneProfile* profile) {
  m_pAnchorBlock = profile;
  if (!profile) return 1;
  // The record's four bytes hold the unsigned counter bit for bit.
  m_nAnchorChangeCounter = static_cast<uint32_t>(profile->IrmcAnchorChangeCounter);
  platform::CopyText(m_szAnchorSerial, sizeof m_szAnchorSerial,
                     std::string_view(profile->IrmcAnchorSerial, strnlen(profile->IrmcAnchorSerial, sizeof profile->IrmcAnchorSerial)));
  platform::CopyText(m_szAnchorDatabaseId, sizeof m_szAnchorDatabaseId,
                     std::string_view(profile->IrmcAnchorDatabaseId,
                                      strnlen(profile->IrmcAnchorDatabaseId, sizeof profile->IrmcAnchorDatabaseId)));
  return 1;
}

bool CPhoneSyncSession::Open() {
  m_bRunDone = m_bEnded = false;
  return m_pPhoneStore && m_pPhoneStore->Open();
}

// Serial number and database id of the phone as it is now.
bool CPhoneSyncSession::RenewIdentity() {
  IrmcDeviceInfo device;
  if (!m_pPhoneStore->GetDeviceInfo(&device) || !m_pPhoneStore->GetInfo(&m_phoneInfo)) return false;
  platform::CopyText(m_szAnchorSerial, sizeof m_szAnchorSerial, std::string_view(device.SN, strnlen(device.SN, sizeof device.SN)));
  platform::CopyText(m_szAnchorDatabaseId, sizeof m_szAnchorDatabaseId,
                     std::string_view(m_phoneInfo.DID, strnlen(m_phoneInfo.DID, sizeof m_phoneInfo.DID)));
  return true;
}

// The LUIDs the handheld holds belong to another phone or an earlier
// phonebook: matched by content instead, never written to.
void CPhoneSyncSession::DropLuids() {
  if (!m_pLocalStore) return;
  for (m_pLocalStore->BeginEnum(); !m_pLocalStore->AtEnd();)
    if (CLocalItem* item = m_pLocalStore->Next()) item->SetLuid(nullptr);
}

bool CPhoneSyncSession::ReadFailed() {
  if (!IsCancelled()) m_report.readCut = true;
  return false;
}

bool CPhoneSyncSession::ReadInFull() {
  uint32_t counter = 0;
  if (!m_pPhoneStore->GetChangeCounter(&counter)) return false;
  m_nAnchorChangeCounter = counter;
  if (!m_pPhoneStore->ReadAll(STORE_LUID)) return ReadFailed();
  // A card that could not be read is read again next time, so a later
  // change on the handheld is not written over what it holds unseen.
  if (m_pPhoneStore->UnreadCount() > 0) m_nAnchorChangeCounter = 0;
  return true;
}

bool CPhoneSyncSession::ReadChanges(const IrmcChangeLog& log) {
  int32_t count = log.count < 0 ? 0 : log.count > kIrmcChangeLogEntries ? kIrmcChangeLogEntries : log.count;
  bool holdAnchor = false;  // from a card that could not be read on, the changes are read again next time
  for (int32_t i = 0; i < count; ++i) {
    const IrmcChangeLogEntry& e = log.entries[i];
    platform::WString luid = platform::Utf8ToUtf16(std::string_view(e.luid, strnlen(e.luid, sizeof e.luid)));
    if (luid.empty()) continue;
    if (!e.deleted) {
      int32_t unread = m_pPhoneStore->UnreadCount();
      if (!m_pPhoneStore->ReadByLuid(luid.c_str())) return ReadFailed();
      if (m_pPhoneStore->UnreadCount() > unread) holdAnchor = true;
    } else {
      CSyncItem* gone = m_pPhoneStore->CreateNew();
      if (gone) {
        LuidKey key{-1, luid};
        gone->SetLuid(&key);
        gone->SetFlag(ITEM_DELETED, 1);
      }
    }
    // The log lists the changes in the order they were made: the anchor
    // follows it entry by entry, also past a counter that wrapped (phones
    // with 16-bit counters go on from 0). Deletions move it too: a log of
    // deletions alone is not read again on every run.
    if (!holdAnchor) m_nAnchorChangeCounter = e.changeCounter;
  }
  return true;
}

void CPhoneSyncSession::NoteDeletionsOfFullRead() {
  std::set<platform::WString> held;
  for (m_pPhoneStore->BeginEnum(0); !m_pPhoneStore->AtEnd();) {
    CSyncItem* item = m_pPhoneStore->Next();
    if (!item) continue;
    const LuidKey* key = item->GetLuid();
    // A phone that leaves its cards without LUIDs (or one it could not
    // read) tells nothing of what it deleted.
    if (!key || key->text.empty()) return;
    held.insert(key->text);
  }
  if (m_pPhoneStore->UnreadCount() > 0) return;
  std::vector<LuidKey> gone;
  for (m_pLocalStore->BeginEnum(); !m_pLocalStore->AtEnd();) {
    CLocalItem* local = m_pLocalStore->Next();
    const LuidKey* key = local ? local->GetLuid() : nullptr;
    if (key && !key->text.empty() && !held.count(key->text)) gone.push_back(*key);
  }
  // As the change log tells a deletion: the engine removes an entry the
  // handheld left as it was, and makes one it changed a conflict.
  for (LuidKey& key : gone)
    if (CSyncItem* item = m_pPhoneStore->CreateNew()) {
      key.index = -1;
      item->SetLuid(&key);
      item->SetFlag(ITEM_DELETED, 1);
    }
}

void CPhoneSyncSession::ResolveConflicts() {
  CConflictList* list = GetConflictList();
  if (!list || list->Rewind() <= 0) return;
  while (CLocalItem* local = list->Next()) {
    CSyncItem* partner = nullptr;
    if (m_nLevel == STORE_LUID) {
      LuidKey key = CopyLuid(local->GetLuid());
      partner = key.text.empty() ? nullptr : m_pPhoneStore->FindByLuid(&key);
    } else {
      partner = m_pPhoneStore->FindById(local->GetId());
    }
    // Without anyone to ask both sides stay as they are.
    int32_t choice = m_pResolver ? m_pResolver->ResolveConflict(local, partner) : CONFLICT_SKIP;
    local->SetFlag(ITEM_CONFLICT_CHOICE, choice);
  }
  ApplyChoices();
}

bool CPhoneSyncSession::Run(int32_t mode) {
  m_nSessionMode = mode;
  m_bRunDone = m_bEnded = false;
  m_report.readCut = false;
  m_nPending = 0;
  // A cancel that came before the run still holds. A mode the engine does
  // not run reads nothing, so no anchor moves past changes never taken.
  if (IsCancelled() || !m_pPhoneStore || !m_pLocalStore || !CSyncEngine::IsRunnableMode(mode)) return false;
  IrmcInfo info;
  if (!m_pPhoneStore->GetInfo(&info)) return false;
  if (info.IEL == kLevelIndex) m_nLevel = STORE_INDEXED;
  else if (info.IEL == kLevelLuid || info.IEL == kLevelLuidHigh) m_nLevel = STORE_LUID;
  else return false;
  if (IsCancelled()) return false;

  const bool level4 = m_nLevel == STORE_LUID;
  bool ok = false;
  if (mode == SYNC_MODE_DOWNLOAD) {
    if (level4) {
      uint32_t counter = 0;
      if (!RenewIdentity() || !m_pPhoneStore->GetChangeCounter(&counter)) return false;
      m_nAnchorChangeCounter = counter;
    }
    if (!m_pPhoneStore->ReadAll(m_nLevel)) return ReadFailed();
    if (level4 && m_pPhoneStore->UnreadCount() > 0) m_nAnchorChangeCounter = 0;  // read again, as in a full read
    ok = Start(m_nLevel, mode, m_pLocalStore, m_pPhoneStore);
  } else if (mode == SYNC_MODE_UPLOAD_ALL || mode == SYNC_MODE_UPLOAD_CHANGES) {
    if (level4) {
      // Writing by LUID to another phone or a replaced phonebook would miss
      // or hit the wrong objects: such a phone gets new objects.
      char serial[100], did[52];
      std::memcpy(serial, m_szAnchorSerial, sizeof serial);
      std::memcpy(did, m_szAnchorDatabaseId, sizeof did);
      if (!RenewIdentity()) return false;
      if (std::strcmp(serial, m_szAnchorSerial) != 0 || std::strcmp(did, m_szAnchorDatabaseId) != 0) {
        DropLuids();
        if (!m_pPhoneStore->GetChangeCounter(&m_nAnchorChangeCounter)) return false;
      }
    }
    ok = Start(m_nLevel, mode, m_pLocalStore, m_pPhoneStore);
  } else if (mode >= 0 && !level4) {
    if (!m_pPhoneStore->ReadAll(STORE_INDEXED)) return ReadFailed();
    ok = Start(m_nLevel, mode, m_pLocalStore, m_pPhoneStore);
  } else if (mode >= 0) {
    IrmcChangeLog log;
    if (!m_pPhoneStore->GetChangeLog(m_nAnchorChangeCounter, &log)) return false;
    bool sameSerial = m_szAnchorSerial[0] && std::strncmp(log.SN, m_szAnchorSerial, sizeof log.SN) == 0;
    bool sameDatabase = std::strncmp(log.DID, m_szAnchorDatabaseId, sizeof log.DID) == 0;
    bool read;
    if (!sameSerial || !sameDatabase) {
      if (!RenewIdentity()) return false;
      DropLuids();
      read = ReadInFull();
    } else if (log.count == kIrmcChangeLogOverflow) {
      read = ReadInFull();
      if (read) NoteDeletionsOfFullRead();
    } else {
      read = ReadChanges(log);
    }
    if (!read) return false;
    ok = Start(m_nLevel, mode, m_pLocalStore, m_pPhoneStore);
    if (!ok) return false;
  } else {
    return false;
  }

  if (mode < 3) {
    if (IsCancelled()) return false;
    ResolveConflicts();
  }
  PushPending();
  for (m_pPhoneStore->BeginEnum(0); !m_pPhoneStore->AtEnd();)
    if (CSyncItem* item = m_pPhoneStore->Next(); item && item->GetFlag(ITEM_TOUCHED)) ++m_nPending;
  m_bRunDone = ok && !IsCancelled();
  m_bEnded = m_bRunDone && m_nPending == 0;
  return ok;
}

void CPhoneSyncSession::StoreAnchor() {
  if (!m_pAnchorBlock) return;
  m_pAnchorBlock->IrmcAnchorChangeCounter = static_cast<int32_t>(m_nAnchorChangeCounter);
  platform::CopyText(m_pAnchorBlock->IrmcAnchorSerial, sizeof m_pAnchorBlock->IrmcAnchorSerial,
                     std::string_view(m_szAnchorSerial));
  platform::CopyText(m_pAnchorBlock->IrmcAnchorDatabaseId, sizeof m_pAnchorBlock->IrmcAnchorDatabaseId,
                     std::string_view(m_szAnchorDatabaseId));
}

bool CPhoneSyncSession::Commit(int32_t memory) {
  if (IsCancelled() || !m_pPhoneStore) return false;
  std::vector<CSyncItem*> touched;
  for (m_pPhoneStore->BeginEnum(memory); !m_pPhoneStore->AtEnd();)
    if (CSyncItem* item = m_pPhoneStore->Next(); item && item->GetFlag(ITEM_TOUCHED)) touched.push_back(item);
  bool ok = true;
  for (CSyncItem* item : touched) {
    if (IsCancelled()) {
      ok = false;
      break;
    }
    if (m_nLevel != STORE_LUID) {
      if (!m_pPhoneStore->Write(item->GetId(), item)) {
        ok = false;
        break;
      }
      continue;
    }
    // Every object goes under its own LUID, also for "Upload All": a phone
    // that already holds the handheld's entries must not get them twice.
    LuidKey key = CopyLuid(item->GetLuid());
    m_nAnsweredChangeCounter = 0;
    if (!m_pPhoneStore->WriteNew(key.text.empty() ? nullptr : key.text.c_str(), item, &m_nAnsweredChangeCounter)) {
      ok = false;
      break;
    }
    if (auto* partner = reinterpret_cast<CLocalItem*>(item->GetFlag(ITEM_PARTNER))) {
      if (const LuidKey* luid = item->GetLuid()) {
        LuidKey assigned = *luid;
        partner->SetLuid(&assigned);
      }
    }
    // Only a counter right after the anchor is this write alone; a larger
    // jump means the phone changed meanwhile, which the next run must read.
    if (m_nAnsweredChangeCounter == static_cast<uint32_t>(m_nAnchorChangeCounter + 1))
      m_nAnchorChangeCounter = m_nAnsweredChangeCounter;
  }
  PurgeLocal();
  // A cancel during the commit leaves the local changes pending (the engine
  // accepts nothing once cancelled), so the run has not ended either.
  if (!ok || IsCancelled()) return false;
  m_bEnded = m_bRunDone;
  if (m_bEnded && m_nLevel == STORE_LUID) {
    StoreAnchor();
    if (m_onCommitted) m_onCommitted();
  }
  return true;
}

bool CPhoneSyncSession::Close() {
  // A run that failed or was cancelled leaves the profile's anchor as it
  // was: what it read may not have reached the handheld.
  if (m_bEnded) StoreAnchor();
  return m_pPhoneStore && m_pPhoneStore->Close();
}
