#include "app/phonebook/CAtPhonebookStore.h"

#include <cstring>

#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/CPhonebookItem.h"
#include "app/phonebook/CSyncEngine.h"
#include "app/shell/PhoneGlobals.h"
#include "app/shell/ProgressStatus.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterface.h"

namespace {

// +CME ERROR: 20, memory full (27.007).
constexpr int32_t kCmeMemoryFull = 20;
constexpr int32_t kCmeInvalidCharacters = 25;
constexpr int32_t kCmeDialStringTooLong = 26;

}  // namespace

void CAtPhonebookStore::SetMemories(int32_t mediaBits) {
  m_nPhoneSelection = (mediaBits & 1) ? MEM_ME : kNotSelected;
  m_nSimSelection = (mediaBits & 2) ? MEM_SM : kNotSelected;
}

void CAtPhonebookStore::Clear() {
  m_records.clear();
  m_byId.clear();
  m_pos = m_records.end();
}

void CAtPhonebookStore::Skip() {
  if (m_nCurrentMemory == kAllMemories) return;
  while (m_pos != m_records.end() && (*m_pos)->Record().memory != m_nCurrentMemory) ++m_pos;
}

void CAtPhonebookStore::BeginEnum(int32_t) {
  m_pos = m_records.begin();
  Skip();
}

bool CAtPhonebookStore::AtEnd() { return m_pos == m_records.end(); }

CSyncItem* CAtPhonebookStore::Next() {
  if (m_pos == m_records.end()) return nullptr;
  CPhoneRecord* r = m_pos->get();
  ++m_pos;
  Skip();
  return r;
}

CSyncItem* CAtPhonebookStore::Create(int32_t id) {
  auto record = std::make_unique<CPhoneRecord>();
  record->SetId(id);
  CPhoneRecord* r = record.get();
  r->SetNameLimit(Status(r->Record().memory).maxNameLength, Status(r->Record().memory).charsets);
  m_records.push_back(std::move(record));
  m_byId.emplace(r->GetId(), r);
  return r;
}

CSyncItem* CAtPhonebookStore::FindById(int32_t id) {
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

bool CAtPhonebookStore::GetInfo(IrmcInfo* info) {
  if (info) info->IEL = 4;
  return true;
}

bool CAtPhonebookStore::ReadAll(int32_t) {
  if (m_bReadDone) return true;
  if (!m_pPhone || Cancelled()) return false;
  PhoneRequest request{};
  PhonebookList list{};
  request.phonebookList = &list;
  if (!m_pPhone->BeginSession(SESSION_PHONEBOOK, 0)) return false;
  bool ok = true;
  std::map<int32_t, int32_t> limits;
  std::map<int32_t, std::pair<int32_t, int32_t>> ranges;
  for (int32_t memory : {m_nPhoneSelection, m_nSimSelection}) {
    if (memory == kNotSelected) continue;
    PhonebookRecord* before = list.tail;
    list.memory = memory;
    list.first = list.last = 0;
    if (Cancelled() || !m_pPhone->ReadPhonebookMemory(&request, 0)) {
      ok = false;
      break;
    }
    // What lies outside the locations read is unknown, however much the
    // handheld holds there (a phone whose range shrank keeps its entries
    // beyond). An empty memory's read names no locations: its status does.
    const PhonebookStatus& status = Status(memory);
    if (list.last >= list.first && list.last > 0)
      ranges[memory] = {list.first, list.last};
    else if (status.last >= status.first && status.last > 0)
      ranges[memory] = {status.first, status.last};
    // Such a phone's read ends at the first empty location: what lies
    // beyond was never seen.
    if (memory == MEM_ME && g_pProfile && g_pProfile->StopAtFirstEmpty) {
      int32_t last = list.first > 0 ? list.first - 1 : 0;
      for (PhonebookRecord* r = before ? before->next : list.head; r; r = r->next)
        if (r->location > last) last = r->location;
      limits[memory] = last + 2;  // the empty location that ended it was read too
    }
  }
  m_pPhone->EndSession();
  if (ok) {
    Clear();
    m_unread.clear();
    m_asRead.clear();
    for (PhonebookRecord* r = list.head; r; r = r->next) {
      m_asRead[MakeLocationId(r->location, r->memory)] = Snapshot(*r);
      // A location the phone answered unreadably stays a record, so the
      // sync sees it taken and reports it.
      if (r->unreadable) m_unread.insert(MakeLocationId(r->location, r->memory));
      auto record = std::make_unique<CPhoneRecord>(*r);
      CPhoneRecord* p = record.get();
      p->SetNameLimit(Status(r->memory).maxNameLength, Status(r->memory).charsets);
      m_records.push_back(std::move(record));
      m_byId.emplace(p->GetId(), p);
    }
    m_readLimit = limits;
    m_readRange = ranges;
    m_bReadDone = 1;
  }
  FreePhonebookList(list);
  return ok;
}

namespace {

int32_t MemoryOfId(int32_t id) { return (id & kSimLocationBit) ? MEM_SM : (id & kPhoneLocationBit) ? MEM_ME : -1; }

}  // namespace

bool CAtPhonebookStore::WasRead(int32_t id) {
  if (IsOutsideRange(id)) return false;
  auto it = m_readLimit.find(MemoryOfId(id));
  return it == m_readLimit.end() || (id & 0xFFFF) < it->second;
}

bool CAtPhonebookStore::IsOutsideRange(int32_t id) {
  const int32_t memory = MemoryOfId(id);
  int32_t first = 0, last = 0;
  auto it = m_readRange.find(memory);
  if (it != m_readRange.end()) {
    first = it->second.first, last = it->second.second;
  } else if (memory >= 0) {
    // Nothing read (an upload): the range the phone's status gave.
    const PhonebookStatus& status = Status(memory);
    first = status.first, last = status.last;
  }
  if (last <= 0 || last < first) return false;
  const int32_t location = id & 0xFFFF;
  return location < first || location > last;
}

bool CAtPhonebookStore::HoldsUnread(CLocalItem* local) { return local && IsUnreadLocation(local->GetId()); }

CAtPhonebookStore::AsRead CAtPhonebookStore::Snapshot(const PhonebookRecord& r) {
  AsRead out;
  out.name.assign(r.name, platform::TextLength(r.name, kPbNameUnits));
  out.number.assign(r.number, strnlen(r.number, sizeof r.number));
  out.rawName.assign(r.rawName, strnlen(r.rawName, sizeof r.rawName));
  out.nameUnread = r.nameUnread != 0;
  out.unreadable = r.unreadable != 0;
  out.nameReplaced = r.nameReplaced != 0;
  return out;
}

int CAtPhonebookStore::StillAsRead(const PhonebookRecord& r) {
  PhonebookRecord now{};
  now.memory = r.memory;
  now.location = r.location;
  PhoneRequest request{};
  request.phonebookRecord = &now;
  const bool found = m_pPhone->ReadPhonebookEntry(&request) != 0;
  if (!found && request.result != RES_NO_ENTRY && request.result != RES_EMPTY) return -1;
  auto read = m_asRead.find(MakeLocationId(r.location, r.memory));
  if (!found) return read == m_asRead.end() ? 1 : 0;
  return read != m_asRead.end() && read->second == Snapshot(now) ? 1 : 0;
}

bool CAtPhonebookStore::Write(int32_t, CSyncItem* item) {
  ++m_nPendingWrites;
  auto* r = dynamic_cast<CPhoneRecord*>(item);
  if (!r || !r->GetFlag(ITEM_TOUCHED)) return true;
  if (!m_pPhone || Cancelled()) return false;
  if (r->GetFlag(ITEM_DELETED)) r->Record().deleted = 1;
  if (!r->Record().deleted && (r->Record().nameUnread || r->Record().unreadable)) {
    // Written, the phone's name would be lost for an empty one: the entry
    // stays pending until it has a name.
    CPhonebookEntryEx e;
    r->ToEntry(&e);
    const char16_t* raw = r->Record().unreadable ? nullptr : e.GetUnreadName();
    m_refusals.push_back({r->GetId(), raw ? platform::WString(raw) : platform::WString(), 0, false, true});
    return true;
  }
  if (!r->Record().deleted && m_bReadDone) {
    // The phone sent its name there with "?" for letters it could not send:
    // a name that may be what it stands for would go back without them
    // (a number-only edit, or the "?" of the read itself).
    auto read = m_asRead.find(r->GetId());
    const PhonebookStatus& status = Status(r->Record().memory);
    if (read != m_asRead.end() && read->second.nameReplaced &&
        CPhoneRecord::MayStandFor(read->second.name, r->EntryName(), status.maxNameLength, status.charsets)) {
      m_refusals.push_back({r->GetId(), r->EntryName(), 0, false, false, SyncReport::kSent, true});
      return true;
    }
  }
  // Only what the read saw is compared: beyond where it looked nothing is
  // known to compare with.
  if (m_bCheckBeforeWrite && m_bReadDone && WasRead(r->GetId())) {
    int still = StillAsRead(r->Record());
    if (still < 0) return false;
    if (still == 0) {
      // Never written over unseen: the next run compares the phone's
      // change with the handheld's as any other.
      auto read = m_asRead.find(r->GetId());
      const bool named = !r->EntryName().empty() || read == m_asRead.end();
      m_changedOnPhone.push_back({r->GetId(), named ? r->EntryName() : read->second.name});
      return true;
    }
  }
  PhoneRequest request{};
  request.phonebookRecord = &r->Record();
  if (!m_pPhone->WritePhonebookEntry(&request)) {
    // Only a link that failed stops the commit; an entry the phone refuses
    // stays pending and is reported, and the others are still written.
    if (Cancelled() || (request.result != RES_ERROR && request.result != RES_WRITE_FAILED)) return false;
    r->Record().deleted = 0;
    CPhonebookEntryEx e;
    r->ToEntry(&e);
    platform::WString name = e.GetName() ? platform::WString(e.GetName()) : platform::WString();
    // A write that failed never reached the phone: the driver refused it
    // (it names a character the line cannot carry as the phone would) or
    // the port did not take it.
    int32_t notSent = SyncReport::kSent;
    if (request.result == RES_WRITE_FAILED) {
      bool control = false;
      for (char16_t c : name) control = control || c < 0x20 || c == 0x7F;
      notSent = control                                   ? SyncReport::kNotSentControlCharacter
                : request.phoneError == kCmeInvalidCharacters ? SyncReport::kNotSentCharacters
                : request.phoneError == kCmeDialStringTooLong ? SyncReport::kNotSentNumberTooLong
                                                              : SyncReport::kNotSentOther;
    }
    m_refusals.push_back({r->GetId(), name, request.phoneError, request.phoneError == kCmeMemoryFull, false, notSent});
    return true;
  }
  r->SetFlag(ITEM_TOUCHED, 0);
  if (!r->Record().deleted) {
    // The driver leaves in the record what the phone keeps of the name.
    const PhonebookRecord& written = r->Record();
    platform::WString kept(written.name, platform::TextLength(written.name, kPbNameUnits));
    if (kept != r->EntryName()) m_shortened.push_back({r->GetId(), r->EntryName(), kept});
  }
  if (m_pProgress) {
    ProgressStatus::Snapshot s = m_pProgress->Get();
    ++s.current;
    m_pProgress->Set(s);
  }
  return true;
}

bool CAtPhonebookStore::ReadStatus() {
  if (!m_pPhone || Cancelled()) return false;
  if (!m_pPhone->BeginSession(SESSION_PHONEBOOK, 0)) return false;
  bool ok = true;
  for (int32_t memory : {m_nPhoneSelection, m_nSimSelection}) {
    if (memory == kNotSelected) continue;
    PhonebookStatus status{};
    status.memory = memory;
    PhoneRequest request{};
    request.phonebookStatus = &status;
    if (!m_pPhone->GetPhonebookStatus(&request)) {
      ok = false;
      continue;
    }
    if (!(status.flags & PBS_RANGE_VALID)) status.first = status.last = 0;
    (memory == MEM_SM ? m_simStatus : m_phoneStatus) = status;
  }
  m_pPhone->EndSession();
  return ok;
}

bool CAtPhonebookStore::Open() {
  m_nPendingWrites = 0;
  return m_pPhone && m_pPhone->BeginSession(SESSION_PHONEBOOK, 0);
}

bool CAtPhonebookStore::Close() {
  if (!m_pPhone) return true;
  if (m_nPendingWrites) {
    // The driver ends its batch of writes on a request without record.
    PhoneRequest request{};
    m_pPhone->WritePhonebookEntry(&request);
    m_nPendingWrites = 0;
  }
  m_pPhone->EndSession();
  return true;
}

int CAtPhonebookStore::Cancel() {
  // A later read or write of this run must not start either.
  m_bCancelled.store(true);
  if (!m_pPhone) return 0;
  m_pPhone->Abort();
  return 1;
}
