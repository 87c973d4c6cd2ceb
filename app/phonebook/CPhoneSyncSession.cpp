#include "app/phonebook/CPhoneSyncSession.h"

#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "app/phonebook/CPhonebookEntry.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Text.h"

namespace {

constexpr uint8_t kLevelIndex = 4;  // information-exchange level byte: index access
constexpr uint8_t kLevelLuid = 8;   // LUIDs and change log
constexpr uint8_t kLevelLuidHigh = 0x10;  // the same to a client, as phones that tell 0x10 use it

LuidKey CopyLuid(const LuidKey* key) { return key ? *key : LuidKey{}; }

platform::WString LuidText(CLocalItem* item) {
  const LuidKey* key = item->GetLuid();
  return key ? key->text : platform::WString();
}
platform::WString LuidText(CSyncItem* item) {
  const LuidKey* key = item->GetLuid();
  return key ? key->text : platform::WString();
}

// A LUID either OBEX client can name an object by.
bool Nameable(const platform::WString& luid) { return IrmcLuidIsNameable(luid.c_str()); }

// Name and first name, case folded: where entries of one person meet when
// nothing else links them.
platform::WString NameKeyOf(CPhonebookEntry& e) {
  platform::WString key = platform::ToLower(e.GetName() ? e.GetName() : u"");
  key += u'\x01';
  key += platform::ToLower(e.GetFirstName() ? e.GetFirstName() : u"");
  return key;
}
template <class Item>
platform::WString NameKeyOf(Item* item) {
  CPhonebookEntryEx e;
  item->ToEntry(&e);
  return NameKeyOf(e);
}

platform::WString ShownName(CLocalItem* item) {
  CPhonebookEntryEx e;
  item->ToEntry(&e);
  platform::WString name = e.GetFirstName() ? e.GetFirstName() : u"";
  if (e.GetName() && e.GetName()[0]) name += (name.empty() ? u"" : u" ") + platform::WString(e.GetName());
  return name;
}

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
  m_nAnchorLevel = profile->IrmcAnchorLevel;
  platform::CopyText(m_szAnchorSerial, sizeof m_szAnchorSerial,
                     std::string_view(profile->IrmcAnchorSerial, strnlen(profile->IrmcAnchorSerial, sizeof profile->IrmcAnchorSerial)));
  platform::CopyText(m_szAnchorDatabaseId, sizeof m_szAnchorDatabaseId,
                     std::string_view(profile->IrmcAnchorDatabaseId,
                                      strnlen(profile->IrmcAnchorDatabaseId, sizeof profile->IrmcAnchorDatabaseId)));
  // Files from before the level was kept: only a run by LUID keeps a serial.
  if (m_nAnchorLevel != STORE_INDEXED && m_nAnchorLevel != STORE_LUID)
    m_nAnchorLevel = m_szAnchorSerial[0] ? STORE_LUID : 0;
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
  // A card changed twice is read once, at its last entry: the read gives
  // it as it is now, and a second item of one LUID would double it.
  std::unordered_map<platform::WString, int32_t> last;
  for (int32_t i = 0; i < count; ++i) {
    const IrmcChangeLogEntry& e = log.entries[i];
    last[platform::Utf8ToUtf16(std::string_view(e.luid, strnlen(e.luid, sizeof e.luid)))] = i;
  }
  for (int32_t i = 0; i < count; ++i) {
    const IrmcChangeLogEntry& e = log.entries[i];
    platform::WString luid = platform::Utf8ToUtf16(std::string_view(e.luid, strnlen(e.luid, sizeof e.luid)));
    if (luid.empty()) continue;
    if (last[luid] != i) {
      if (!holdAnchor) m_nAnchorChangeCounter = e.changeCounter;
      continue;
    }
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

int32_t CPhoneSyncSession::ForeignKind(const IrmcChangeLog& log, bool* readCounter) {
  *readCounter = false;
  if (!m_szAnchorSerial[0]) return SyncReport::kFirstRun;
  if (std::strncmp(log.SN, m_szAnchorSerial, sizeof log.SN) != 0) return SyncReport::kOtherPhone;
  if (std::strncmp(log.DID, m_szAnchorDatabaseId, sizeof log.DID) != 0) return SyncReport::kNewDatabase;
  if (m_nAnchorLevel != STORE_LUID) return SyncReport::kOtherLevel;
  // A log that cannot serve the anchor, or lists nothing after it, may come
  // from a phonebook whose counter went back (a factory reset, an older
  // backup restored): then what the phone lacks was never deleted there.
  // A counter that wrapped is listed by the log, not told this way.
  if (log.count != kIrmcChangeLogOverflow && log.count != 0) return SyncReport::kSamePhonebook;
  uint32_t counter = 0;
  if (!m_pPhoneStore->GetChangeCounter(&counter)) return -1;
  *readCounter = true;
  return counter < m_nAnchorChangeCounter ? SyncReport::kWentBack : SyncReport::kSamePhonebook;
}

int32_t CPhoneSyncSession::SetAsideUnusableLuids() {
  std::vector<CSyncItem*> cards;
  std::unordered_map<platform::WString, int> uses;
  for (m_pPhoneStore->BeginEnum(0); !m_pPhoneStore->AtEnd();)
    if (CSyncItem* item = m_pPhoneStore->Next(); item && !item->GetFlag(ITEM_DELETED)) {
      cards.push_back(item);
      platform::WString luid = LuidText(item);
      if (!luid.empty()) ++uses[luid];
    }
  std::set<platform::WString> unusable;
  int32_t without = 0;
  for (CSyncItem* card : cards) {
    platform::WString luid = LuidText(card);
    if (!luid.empty() && (uses[luid] > 1 || !Nameable(luid))) {
      unusable.insert(luid);
      card->SetLuid(nullptr);
    }
    if (LuidText(card).empty()) ++without;
  }
  // Two entries here on one LUID: neither is known to be that object.
  std::unordered_map<platform::WString, int> localUses;
  std::vector<CLocalItem*> locals;
  for (m_pLocalStore->BeginEnum(); !m_pLocalStore->AtEnd();)
    if (CLocalItem* item = m_pLocalStore->Next()) {
      locals.push_back(item);
      platform::WString luid = LuidText(item);
      if (!luid.empty() && ++localUses[luid] > 1) unusable.insert(luid);
    }
  for (CLocalItem* item : locals)
    if (unusable.count(LuidText(item))) item->SetLuid(nullptr);
  return without;
}

void CPhoneSyncSession::PrepareRelink(int32_t foreign, bool wholeWithLuids) {
  m_nForeign = foreign;
  m_linkedBefore.clear();
  if (m_pLocalStore)
    for (m_pLocalStore->BeginEnum(); !m_pLocalStore->AtEnd();)
      if (CLocalItem* item = m_pLocalStore->Next(); item && !LuidText(item).empty()) m_linkedBefore.insert(item);
  DropLuids();
  SetRelink(true, wholeWithLuids);
}

void CPhoneSyncSession::RelinkByIndex() {
  std::vector<CSyncItem*> cards;
  int32_t next = 0;
  for (m_pPhoneStore->BeginEnum(0); !m_pPhoneStore->AtEnd();)
    if (CSyncItem* item = m_pPhoneStore->Next()) {
      cards.push_back(item);
      if (item->GetId() >= next) next = item->GetId() + 1;
    }
  std::multimap<platform::WString, CSyncItem*> byName;
  for (CSyncItem* card : cards)
    if (!card->GetFlag(ITEM_DELETED)) byName.emplace(NameKeyOf(card), card);
  std::vector<CLocalItem*> locals, unmatched;
  for (m_pLocalStore->BeginEnum(); !m_pLocalStore->AtEnd();)
    if (CLocalItem* item = m_pLocalStore->Next()) locals.push_back(item);
  m_linkedBefore.clear();
  // Equal cards first, then those of the same name.
  std::map<CLocalItem*, int32_t> placed;
  for (int pass = 0; pass < 2; ++pass)
    for (CLocalItem* item : locals) {
      if (placed.count(item)) continue;
      auto range = byName.equal_range(NameKeyOf(item));
      for (auto m = range.first; m != range.second; ++m) {
        if (pass == 0 && !SamePhoneContent(item, m->second)) continue;
        placed[item] = m->second->GetId();
        byName.erase(m);
        break;
      }
    }
  m_nFirstNewIndex = next;
  std::vector<CLocalItem*> gone;
  for (CLocalItem* item : locals) {
    auto it = placed.find(item);
    if (it != placed.end()) {
      item->SetId(it->second);
    } else if (item->GetFlag(ITEM_DELETED)) {
      gone.push_back(item);  // the phone holds nothing of it to delete
    } else {
      // After the phone's cards, in order: the phone appends an object
      // written to the index after its last.
      item->SetId(next++);
      if (!item->GetFlag(ITEM_ADDED)) {
        unmatched.push_back(item);
        item->SetFlag(ITEM_ADDED, 1);
      }
    }
    item->SetLuid(nullptr);
  }
  for (CLocalItem* item : gone) m_pLocalStore->RemoveItem(item);
  // Added entries are never asked about: they were on no phone.
  AskBeforeHandheldDeletions(unmatched);
}

void CPhoneSyncSession::AskBeforeHandheldDeletions(const std::vector<CLocalItem*>& candidates) {
  if (candidates.empty()) return;
  std::vector<platform::WString> names;
  for (CLocalItem* item : candidates) names.push_back(ShownName(item));
  if (!m_pResolver || !m_pResolver->ConfirmHandheldDeletions(m_nForeign, names)) return;
  for (CLocalItem* item : candidates) m_pLocalStore->RemoveItem(item);
  m_nDeletedAfterAsking += static_cast<int32_t>(candidates.size());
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
  m_report.unsupportedLevel = 0;
  m_nPending = 0;
  m_nForeign = SyncReport::kSamePhonebook;
  m_nDeletedAfterAsking = 0;
  m_nCardsWithoutLuid = 0;
  m_linkedBefore.clear();
  SetRelink(false, false);
  // A cancel that came before the run still holds. A mode the engine does
  // not run reads nothing, so no anchor moves past changes never taken.
  if (IsCancelled() || !m_pPhoneStore || !m_pLocalStore || !CSyncEngine::IsRunnableMode(mode)) return false;
  IrmcInfo info;
  if (!m_pPhoneStore->GetInfo(&info)) return false;
  if (info.IEL == kLevelIndex) m_nLevel = STORE_INDEXED;
  else if (info.IEL == kLevelLuid || info.IEL == kLevelLuidHigh) m_nLevel = STORE_LUID;
  else {
    // Connected, but nothing a run can keep in step: told as such, not as
    // a lost connection.
    m_report.unsupportedLevel = info.IEL ? info.IEL : 1;
    return false;
  }
  if (IsCancelled()) return false;

  const bool level4 = m_nLevel == STORE_LUID;
  // Locations and LUIDs of a run at the other level name nothing here.
  const bool otherLevel = m_nAnchorLevel != 0 && m_nAnchorLevel != m_nLevel;
  bool ok = false;
  if (mode == SYNC_MODE_DOWNLOAD) {
    if (level4) {
      uint32_t counter = 0;
      if (!RenewIdentity() || !m_pPhoneStore->GetChangeCounter(&counter)) return false;
      m_nAnchorChangeCounter = counter;
    }
    if (!m_pPhoneStore->ReadAll(m_nLevel)) return ReadFailed();
    if (level4 && m_pPhoneStore->UnreadCount() > 0) m_nAnchorChangeCounter = 0;  // read again, as in a full read
    if (level4) m_nCardsWithoutLuid = SetAsideUnusableLuids();
    ok = Start(m_nLevel, mode, m_pLocalStore, m_pPhoneStore);
  } else if (mode == SYNC_MODE_UPLOAD_ALL || mode == SYNC_MODE_UPLOAD_CHANGES) {
    if (level4) {
      // Writing by LUID to another phone or a replaced phonebook would miss
      // or hit the wrong objects: such a phone gets new objects.
      char serial[100], did[52];
      std::memcpy(serial, m_szAnchorSerial, sizeof serial);
      std::memcpy(did, m_szAnchorDatabaseId, sizeof did);
      if (!RenewIdentity()) return false;
      if (otherLevel || std::strcmp(serial, m_szAnchorSerial) != 0 || std::strcmp(did, m_szAnchorDatabaseId) != 0) {
        DropLuids();
        if (!m_pPhoneStore->GetChangeCounter(&m_nAnchorChangeCounter)) return false;
      }
    }
    ok = Start(m_nLevel, mode, m_pLocalStore, m_pPhoneStore);
  } else if (mode >= 0 && !level4) {
    if (!m_pPhoneStore->ReadAll(STORE_INDEXED)) return ReadFailed();
    if (otherLevel) {
      m_nForeign = SyncReport::kOtherLevel;
      RelinkByIndex();
    }
    ok = Start(m_nLevel, mode, m_pLocalStore, m_pPhoneStore);
  } else if (mode >= 0) {
    IrmcChangeLog log;
    if (!m_pPhoneStore->GetChangeLog(m_nAnchorChangeCounter, &log)) return false;
    bool counterRead = false;
    int32_t foreign = ForeignKind(log, &counterRead);
    if (foreign < 0) return false;
    // A LUID that names no object cannot be read by itself: the log cannot
    // serve, the phone is read whole.
    bool logServes = log.count != kIrmcChangeLogOverflow;
    for (int32_t i = 0; logServes && i < log.count && i < kIrmcChangeLogEntries; ++i) {
      const IrmcChangeLogEntry& e = log.entries[i];
      platform::WString luid = platform::Utf8ToUtf16(std::string_view(e.luid, strnlen(e.luid, sizeof e.luid)));
      if (!luid.empty() && !Nameable(luid)) logServes = false;
    }
    bool read;
    if (foreign != SyncReport::kSamePhonebook) {
      if (!RenewIdentity()) return false;
      read = ReadInFull();
      if (read) {
        m_nCardsWithoutLuid = SetAsideUnusableLuids();
        PrepareRelink(foreign, m_nCardsWithoutLuid == 0 && m_pPhoneStore->UnreadCount() == 0);
      }
    } else if (!logServes) {
      read = ReadInFull();
      if (read) {
        m_nCardsWithoutLuid = SetAsideUnusableLuids();
        NoteDeletionsOfFullRead();
      }
    } else {
      read = ReadChanges(log);
    }
    if (!read) return false;
    ok = Start(m_nLevel, mode, m_pLocalStore, m_pPhoneStore);
    if (!ok) return false;
  } else {
    return false;
  }
  m_report.foreign = m_nForeign;
  m_report.cardsWithoutLuid = m_nCardsWithoutLuid;
  m_report.level = m_nLevel == STORE_LUID ? 4 : 3;

  if (mode < 3) {
    if (IsCancelled()) return false;
    ResolveConflicts();
    if (m_nForeign != SyncReport::kSamePhonebook && m_nLevel == STORE_LUID) {
      // What the phone lacks of what the handheld had from a phone: the
      // phone never told it deleted.
      std::vector<CLocalItem*> lacking;
      for (m_pLocalStore->BeginEnum(); !m_pLocalStore->AtEnd();)
        if (CLocalItem* item = m_pLocalStore->Next();
            item && m_linkedBefore.count(item) && !item->GetFlag(ITEM_TOUCHED) && !item->GetFlag(ITEM_DELETED) &&
            LuidText(item).empty() && !m_pPhoneStore->HoldsUnread(item))
          lacking.push_back(item);
      AskBeforeHandheldDeletions(lacking);
    }
    m_report.deletedAfterAsking = m_nDeletedAfterAsking;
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
  m_pAnchorBlock->IrmcAnchorLevel = m_nLevel;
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
      const bool asNew = !item->GetFlag(ITEM_DELETED) && m_nForeign != SyncReport::kSamePhonebook &&
                         item->GetId() >= m_nFirstNewIndex;
      if (!m_pPhoneStore->Write(item->GetId(), item)) {
        ok = false;
        break;
      }
      if (asNew) ++m_report.writtenAsNew;
      continue;
    }
    // Every object goes under its own LUID, also for "Upload All": a phone
    // that already holds the handheld's entries must not get them twice.
    LuidKey key = CopyLuid(item->GetLuid());
    const bool asNew = key.text.empty() && !item->GetFlag(ITEM_DELETED);
    m_nAnsweredChangeCounter = 0;
    if (!m_pPhoneStore->WriteNew(key.text.empty() ? nullptr : key.text.c_str(), item, &m_nAnsweredChangeCounter)) {
      ok = false;
      break;
    }
    if (asNew && m_nForeign != SyncReport::kSamePhonebook) ++m_report.writtenAsNew;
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
