#include "app/sms/CSmsStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <new>
#include <optional>
#include <tuple>

#include "app/shell/PhoneAnswerNote.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/ISmsFolderFile.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/core/ObjectBatch.h"
#include "platform/core/Registry.h"
#include "platform/core/Thread.h"
#include "platform/text/CUnicodeTextFile.h"

namespace {

constexpr char16_t kGreatestTime[] = u"GreatestTime";
constexpr char16_t kGotPredefined[] = u"GotPredefined";

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t UtcSeconds(const SmsTimeStamp& t) {
  int64_t days = DaysFromCivil(2000 + static_cast<int64_t>(t.year), t.month, t.day);
  return days * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second - int64_t{t.timeZone} * 3600;
}

// Local wall time now; with zone, the local offset from UTC in whole hours
// goes into the zone field so that the stamp compares with network stamps.
void StampNow(SmsTimeStamp& t, bool withZone) {
  platform::LocalTime now = platform::Clock::Now();
  t.year = now.year - 2000;
  t.month = now.month;
  t.day = now.day;
  t.hour = now.hour;
  t.minute = now.minute;
  t.second = now.second;
  if (withZone) {
    SmsTimeStamp asUtc = t;
    asUtc.timeZone = 0;
    int64_t offset = UtcSeconds(asUtc) - platform::Clock::UnixTime();
    t.timeZone = static_cast<int32_t>((offset + (offset >= 0 ? 1800 : -1800)) / 3600);
  }
}

// A record the phone filled with nothing at all (an empty location some
// phones still answer for). A message without text is still a message: a
// blank one, one of a header alone, 8-bit data that begins with a zero.
bool CarriesNothing(const SmsRecord& r) {
  return r.textLength <= 0 && r.text[0] == 0 && r.text[1] == 0 && !r.hasUdh && r.otherParty[0] == 0 &&
         r.timeStamp.month == 0 && !(r.decodedFlags & SMSF_UNDECODABLE);
}

std::optional<std::string> HostPath(platform::WStringView devicePath) { return platform::ResolveDevicePath(devicePath); }

std::function<void(const std::atomic<bool>&)>& ReadHook() {
  static std::function<void(const std::atomic<bool>&)> hook;
  return hook;
}

}  // namespace

bool CSmsStore::GroupKey::operator<(const GroupKey& o) const {
  return std::tie(reference, total, party) < std::tie(o.reference, o.total, o.party);
}

namespace {
std::atomic<uint32_t> g_nStores{0};
}  // namespace

void CSmsStore::MessageList::PushBack(CSmsMessage* message) {
  message->m_pPrevInStore = m_pLast;
  message->m_pNextInStore = nullptr;
  (m_pLast ? m_pLast->m_pNextInStore : m_pFirst) = message;
  m_pLast = message;
  ++m_nCount;
}

void CSmsStore::MessageList::Unlink(CSmsMessage* message) {
  (message->m_pPrevInStore ? message->m_pPrevInStore->m_pNextInStore : m_pFirst) = message->m_pNextInStore;
  (message->m_pNextInStore ? message->m_pNextInStore->m_pPrevInStore : m_pLast) = message->m_pPrevInStore;
  message->m_pPrevInStore = message->m_pNextInStore = nullptr;
  message->m_nStoreId = 0;
  --m_nCount;
}

void CSmsStore::MessageList::Swap(MessageList& other) {
  std::swap(m_pFirst, other.m_pFirst);
  std::swap(m_pLast, other.m_pLast);
  std::swap(m_nCount, other.m_nCount);
}

void CSmsStore::MessageList::Clear() {
  for (CSmsMessage* m = m_pFirst; m;) {
    CSmsMessage* next = m->m_pNextInStore;
    delete m;
    m = next;
  }
  m_pFirst = m_pLast = nullptr;
  m_nCount = 0;
}

CSmsStore::CSmsStore() : m_nId(++g_nStores), m_filed(m_nId) {
  auto& reg = platform::Registry::Instance();
  if (auto key = reg.OpenKey(kRegistryKey)) {
    platform::RegType type;
    std::vector<uint8_t> data;
    if (reg.GetValue(*key, kGreatestTime, &type, &data) == platform::RegResult::Ok && data.size() == kSmsTimeStampSize)
      SmsTimeStampFromBytes(data.data(), m_newestTime);
  }
}

struct CSmsStore::PendingLoad {
  explicit PendingLoad(uint32_t storeId) : filed(storeId) {}
  Paths paths;
  platform::WString path;
  bool havePath = false;
  std::optional<std::string> host;
  // Filled by the worker; read only after it was joined (or is done).
  platform::FileVersion seen;  // the file as the read began
  bool missing = false, read = false;
  uint8_t version = 0;
  Filed filed;  // the messages read, in their groups
  std::atomic<bool> stop{false}, done{false};
  std::thread worker;
};

CSmsStore::~CSmsStore() {
  // Closed during the read: what was read goes, the file stays as it is.
  DropLoad();
  DeleteAll();
}

void CSmsStore::DropLoad() {
  if (!m_pLoad) return;
  m_pLoad->stop = true;
  if (m_pLoad->worker.joinable()) m_pLoad->worker.join();
  m_pLoad.reset();
}

void CSmsStore::DeleteAll() {
  if (m_onRemoval && !m_messages.empty()) m_onRemoval(nullptr);
  m_filed.Clear();
  m_cursor = nullptr;
}

// ---- the list and its groups ----

void CSmsStore::BeginFolder(int folder) {
  m_cursor = m_messages.front();
  m_nCursorFolder = folder;
}

CSmsMessage* CSmsStore::NextInFolder() {
  while (m_cursor) {
    CSmsMessage* m = m_cursor;
    m_cursor = m->m_pNextInStore;
    if (m->m_nFolder == m_nCursorFolder && !(m->m_bLaterPart && m->m_pHead)) return m;
  }
  return nullptr;
}

CSmsMessage* CSmsStore::NewMessage(const CSmsMessage* message, int folder) {
  auto* m = new (std::nothrow) CSmsMessage();
  if (!m) return nullptr;
  if (message) m->CopyFrom(*message);
  m->m_nFolder = folder;
  StampNow(m->m_record.timeStamp, false);
  return m;
}

std::string CSmsStore::PartyOf(const CSmsMessage& message) {
  const SmsRecord& r = message.m_record;
  const char* number = r.otherParty[0] ? r.otherParty : r.destination;
  return std::string(number, strnlen(number, kSmsNumberBytes));
}

bool CSmsStore::KeyOf(const CSmsMessage& message, GroupKey* key, int* sequence) {
  int reference = 0, total = 0, bits = 0;
  if (!message.GetConcatInfo(&reference, &total, sequence, &bits)) return false;
  // A 16-bit reference is no 8-bit one of the same value.
  *key = GroupKey{bits == 16 ? reference | 0x10000 : reference, total, PartyOf(message)};
  return true;
}

int CSmsStore::NextReference(const std::string& party) {
  auto it = m_lastReference.find(party);
  return it == m_lastReference.end() ? 0 : (it->second + 1) & 0xFF;
}

void CSmsStore::Filed::NoteReference(const CSmsMessage& message) {
  GroupKey key;
  int sequence = 0;
  if (message.m_record.received == SMS_STORED_OUTGOING && KeyOf(message, &key, &sequence) && sequence == 1)
    lastReference[key.party] = key.reference;
}

void CSmsStore::Filed::Append(std::unique_ptr<CSmsMessage> message) {
  message->m_nStoreId = storeId;
  messages.PushBack(message.release());
}

void CSmsStore::Filed::Clear() {
  heads.clear();
  waitingParts.clear();
  messages.Clear();
  lastReference.clear();
}

void CSmsStore::Append(std::unique_ptr<CSmsMessage> message) { m_filed.Append(std::move(message)); }

CSmsMessage* CSmsStore::AddMessage(const CSmsMessage& message, int folder) {
  std::unique_ptr<CSmsMessage> first(NewMessage(&message, folder));
  if (!first) return nullptr;
  platform::WString text = CSmsMessage::RemoveCR(first->GetText());
  bool ucs2 = CSmsMessage::NeedsUcs2(text.c_str(), first->m_record.messageClass);
  std::vector<platform::WString> parts = CSmsMessage::SplitText(text, ucs2);
  if (parts.size() > static_cast<size_t>(CSmsMessage::kMaxParts)) return nullptr;
  first->SetText(text);
  first->EncodeText(parts[0].c_str());
  CSmsMessage* head = first.get();
  if (parts.size() == 1) {
    first->SetConcatHeader(-1, 0, 0);
    Append(std::move(first));
    MarkDirty();
    return head;
  }
  const int n = static_cast<int>(parts.size());
  const SmsTimeStamp& t = head->m_record.timeStamp;
  const int32_t groupId = ((((t.month * 31 + t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second) | 0x1000000;
  const std::string party = PartyOf(*head);
  const int reference = NextReference(party);
  head->m_nGroupId = groupId;
  head->m_nPartTotal = n;
  head->m_nPartCount = 1;
  head->m_parts.assign(static_cast<size_t>(n), nullptr);
  head->m_parts[0] = head;
  head->SetConcatHeader(reference, n, 1);
  Append(std::move(first));
  for (int i = 2; i <= n; ++i) {
    std::unique_ptr<CSmsMessage> part(NewMessage(&message, folder));
    if (!part) break;  // the group stays incomplete rather than wrong
    part->DropCachedText();
    part->EncodeText(parts[static_cast<size_t>(i - 1)].c_str());
    part->m_nGroupId = groupId;
    part->m_nPartTotal = n;
    part->m_bLaterPart = 1;
    part->m_nPartCount = i;
    part->m_pHead = head;
    part->SetConcatHeader(reference, n, i);
    head->m_parts[static_cast<size_t>(i - 1)] = part.get();
    head->m_nPartCount = i;
    Append(std::move(part));
  }
  m_lastReference[party] = reference;
  MarkDirty();
  return head;
}

int CSmsStore::Insert(CSmsMessage* message) {
  m_filed.Insert(message);
  return 1;
}

void CSmsStore::Filed::Insert(CSmsMessage* message) {
  if (!message) return;
  if (IsKnownPart(*message)) {
    // A part that came twice: its group holds it already.
    delete message;
    return;
  }
  Append(std::unique_ptr<CSmsMessage>(message));
  NoteReference(*message);
  JoinGroup(message);
}

void CSmsStore::TakeOver(Filed& read) {
  if (m_messages.empty()) {
    m_messages.Swap(read.messages);
    m_heads.swap(read.heads);
    m_waitingParts.swap(read.waitingParts);
    m_lastReference.swap(read.lastReference);
    read.Clear();
    return;
  }
  // Filed before the load (imports): the read's messages join their groups
  // anew, after them.
  read.heads.clear();
  read.waitingParts.clear();
  while (CSmsMessage* m = read.messages.front()) {
    read.messages.Unlink(m);
    m->m_nGroupId = -1;
    m->m_bLaterPart = 0;
    m->m_pHead = nullptr;
    m->m_parts.clear();
    m->m_nPartTotal = m->m_nPartCount = 0;
    m->DropCachedText();
    m_filed.Insert(m);
  }
  read.Clear();
}

bool CSmsStore::SamePart(const CSmsMessage& a, const CSmsMessage& b) {
  const SmsRecord &x = a.m_record, &y = b.m_record;
  return x.textLength == y.textLength && x.ucs2 == y.ucs2 && x.eightBit == y.eightBit &&
         x.reserved448[0] == y.reserved448[0] && std::memcmp(x.text, y.text, sizeof x.text) == 0;
}

bool CSmsStore::Filed::IsKnownPart(const CSmsMessage& message) const {
  GroupKey key;
  int sequence = 0;
  // Only what came in: a text written twice is two messages.
  if (message.m_record.received != SMS_RECEIVED || message.m_nGroupId != -1 || !KeyOf(message, &key, &sequence))
    return false;
  if (auto it = heads.find(key); it != heads.end())
    for (const CSmsMessage* head : it->second) {
      const CSmsMessage* held = head->m_parts[static_cast<size_t>(sequence - 1)];
      if (held && SamePart(*held, message)) return true;
    }
  if (auto it = waitingParts.find(key); it != waitingParts.end())
    for (const CSmsMessage* part : it->second)
      if (part->m_nPartCount == sequence && SamePart(*part, message)) return true;
  return false;
}

void CSmsStore::Attach(CSmsMessage* head, CSmsMessage* part, int sequence) {
  head->m_parts[static_cast<size_t>(sequence - 1)] = part;
  ++head->m_nPartCount;
  part->m_nPartTotal = head->m_nPartTotal;
  part->m_pHead = head;
}

bool CSmsStore::IsIncomplete(const CSmsMessage& message) {
  return IsGroupHead(message) && message.m_nPartCount < message.m_nPartTotal;
}

void CSmsStore::Filed::JoinGroup(CSmsMessage* message) {
  GroupKey key;
  int sequence = 0;
  if (message->m_nGroupId != -1 || !KeyOf(*message, &key, &sequence)) return;
  message->m_nGroupId = key.reference;
  if (sequence == 1) {
    message->m_nPartTotal = key.total;
    message->m_bLaterPart = 0;
    message->m_nPartCount = 1;
    message->m_parts.assign(static_cast<size_t>(key.total), nullptr);
    message->m_parts[0] = message;
    auto waiting = waitingParts.find(key);
    if (waiting != waitingParts.end()) {
      auto& parts = waiting->second;
      for (auto it = parts.begin(); it != parts.end() && message->m_nPartCount < key.total;) {
        CSmsMessage* part = *it;
        if (!message->m_parts[static_cast<size_t>(part->m_nPartCount - 1)]) {
          Attach(message, part, part->m_nPartCount);
          it = parts.erase(it);
        } else {
          ++it;
        }
      }
      if (parts.empty()) waitingParts.erase(waiting);
    }
    heads[key].push_back(message);
    message->DropCachedText();  // its text is its parts' now
    return;
  }
  message->m_bLaterPart = 1;
  message->m_nPartCount = sequence;
  if (auto it = heads.find(key); it != heads.end()) {
    for (CSmsMessage* head : it->second) {
      if (head->m_parts[static_cast<size_t>(sequence - 1)]) continue;
      Attach(head, message, sequence);
      head->DropCachedText();
      return;
    }
  }
  waitingParts[key].push_back(message);
}

SmsDirection CSmsStore::DirectionOf(const CSmsMessage& message) {
  switch (message.m_nFolder) {
    case SMS_FOLDER_INBOX: return SmsDirection::Received;
    case SMS_FOLDER_OUTBOX:
    case SMS_FOLDER_SENT: return SmsDirection::Sent;
    default: break;
  }
  if (message.m_nFolder < SMS_FOLDER_MESSAGES) return SmsDirection::Unknown;
  if (message.m_record.destination[0]) return SmsDirection::Sent;
  if (message.m_record.otherParty[0]) return SmsDirection::Received;
  return SmsDirection::Unknown;
}

bool CSmsStore::IsGroupHead(const CSmsMessage& message) {
  return message.m_nGroupId != -1 && !message.m_bLaterPart && !message.m_parts.empty();
}

// Takes a message out of the group indexes and its group: a first part's
// attached parts lose their head, a later part leaves its slot.
void CSmsStore::Unindex(CSmsMessage* message) {
  GroupKey key;
  int sequence = 0;
  bool keyed = KeyOf(*message, &key, &sequence);
  auto dropFrom = [&](std::map<GroupKey, std::list<CSmsMessage*>>& index) {
    if (!keyed) return;
    auto it = index.find(key);
    if (it == index.end()) return;
    it->second.remove(message);
    if (it->second.empty()) index.erase(it);
  };
  if (message->m_bLaterPart) {
    if (CSmsMessage* head = message->m_pHead) {
      auto& slot = head->m_parts[static_cast<size_t>(message->m_nPartCount - 1)];
      if (slot == message) {
        slot = nullptr;
        --head->m_nPartCount;
        head->DropCachedText();
      }
    } else {
      dropFrom(m_waitingParts);
    }
  } else if (!message->m_parts.empty()) {
    dropFrom(m_heads);
    for (CSmsMessage* part : message->m_parts)
      if (part && part != message) part->m_pHead = nullptr;
  }
}

void CSmsStore::Destroy(CSmsMessage* message) {
  if (message->m_nStoreId != m_nId) return;
  if (m_onRemoval) m_onRemoval(message);
  if (m_cursor == message) m_cursor = message->m_pNextInStore;
  m_messages.Unlink(message);
  delete message;
}

void CSmsStore::DeleteMessage(CSmsMessage* message) {
  if (!message || message->m_nStoreId != m_nId) return;
  if (IsGroupHead(*message)) {
    std::vector<CSmsMessage*> parts = message->m_parts;
    Unindex(message);
    for (CSmsMessage* part : parts)
      if (part && part != message) Destroy(part);
  } else {
    Unindex(message);
  }
  Destroy(message);
  MarkDirty();
}

std::vector<CSmsMessage*> CSmsStore::GroupOf(CSmsMessage* message) {
  if (!IsGroupHead(*message)) return {message};
  std::vector<CSmsMessage*> group;
  for (CSmsMessage* part : message->m_parts)
    if (part && part->m_nFolder == message->m_nFolder) group.push_back(part);
  return group;
}

void CSmsStore::MoveMessage(CSmsMessage* message, int folder) {
  if (!message) return;
  if (IsGroupHead(*message)) {
    for (CSmsMessage* part : message->m_parts)
      if (part) part->m_nFolder = folder;
  }
  message->m_nFolder = folder;
  MarkDirty();
}

// ---- the phone ----

bool CSmsStore::OpenService() {
  CPhoneInterface* phone = g_pPhone;
  return phone && phone->BeginSession(SESSION_MESSAGES, 0);
}

void CSmsStore::CloseService() {
  if (CPhoneInterface* phone = g_pPhone) phone->EndSession();
}

void CSmsStore::Cancel() {
  m_bCancelled = true;
  CPhoneClient::Cancel();
}

void CSmsStore::GetProgress(ProgressStatus::Snapshot* out) const {
  if (out) *out = g_phoneStatus.Get();
}

bool CSmsStore::IsValidTime(const SmsTimeStamp& t) {
  return t.month <= 12 && t.day <= 31 && t.hour <= 24 && t.minute <= 60 && t.second <= 60 && t.year <= 30000;
}

bool CSmsStore::IsNewer(const SmsTimeStamp& a, const SmsTimeStamp& b) { return UtcSeconds(a) > UtcSeconds(b); }

// What makes two records from the phone the same message: a received one by
// its sender, network time and contents; a stored one (which has no time of
// its own) by its recipient, contents and place in the phone.
std::string CSmsStore::Fingerprint(const SmsRecord& r) {
  uint8_t bytes[kSmsRecordSize];
  SmsRecordToBytes(r, bytes);
  std::string key(1, static_cast<char>(r.received));
  key.append(r.otherParty, strnlen(r.otherParty, kSmsNumberBytes)).push_back('\0');
  if (r.decodedFlags & SMSF_UNDECODABLE) {
    // Its raw data is all that is known, and the time stamp it gets here
    // is no part of it.
    key.push_back('U');
  } else if (r.received == SMS_RECEIVED) {
    key.append(reinterpret_cast<const char*>(bytes + 4), 24);  // year .. second
    key.append(reinterpret_cast<const char*>(bytes + 28), 4);  // zone
  } else {
    key.append(std::to_string(r.index)).push_back('\0');
  }
  key.append(reinterpret_cast<const char*>(bytes + 64), 4);    // text length
  key.append(reinterpret_cast<const char*>(bytes + 72), 16);   // header
  key.append(reinterpret_cast<const char*>(bytes + 88), kSmsTextBytes);
  key.push_back(static_cast<char>(r.ucs2));
  return key;
}

void CSmsStore::WriteNewestTime() {
  auto& reg = platform::Registry::Instance();
  if (auto key = reg.CreateKey(kRegistryKey)) {
    std::vector<uint8_t> data(kSmsTimeStampSize);
    SmsTimeStampToBytes(m_newestTime, data.data());
    // Unkept, the next read starts from the time kept before: it may read
    // messages again, and loses none.
    (void)reg.SetValue(*key, kGreatestTime, platform::RegType::Binary, data);
  }
}

bool CSmsStore::ReadPhoneMessages(int receivedFolder, int storedFolder, bool reloadAll) {
  m_bCancelled = false;
  CPhoneInterface* phone = g_pPhone;
  if (!phone || !OpenService()) return false;
  SmsList list{};
  PhoneRequest request{};
  request.smsList = &list;
  const bool listed = phone->ReadSmsList(&request, 0) != 0;

  std::vector<std::unique_ptr<CSmsMessage>> kept;
  for (SmsRecord* r = list.head; r; r = r->next) {
    // Status reports are neither filed nor shown here, so they stay on the
    // phone, whatever the mode: deleting them would lose them unseen.
    if (!CarriesNothing(*r) && (r->received == SMS_STORED_OUTGOING || r->received == SMS_RECEIVED)) {
      if (auto* m = new (std::nothrow) CSmsMessage(*r)) kept.emplace_back(m);
    }
  }
  FreeSmsList(list);

  const bool postOffice = m_nReceiveMode == 0;
  const bool filter = m_nReceiveMode == 1 && !reloadAll;
  if (!filter) m_newestTime = SmsTimeStamp{};

  std::set<std::string> present;
  for (const auto& m : m_messages)
    if (m->m_record.received == SMS_RECEIVED || m->m_record.received == SMS_STORED_OUTGOING)
      present.insert(Fingerprint(m->m_record));

  // Network time base only: stored messages are stamped with the handheld's
  // clock, which must not hide later network stamps.
  SmsTimeStamp readingNewest{};
  bool anyNewest = false;
  std::vector<SmsRecord> filed;  // safe to delete on the phone once saved
  for (auto& m : kept) {
    SmsRecord& r = m->m_record;
    if (r.decodedFlags & SMSF_UNDECODABLE) {
      // Shown once, whatever the filter, and never deleted from the phone:
      // the message file holds only what the phone gave, not the message.
      if (!present.insert(Fingerprint(r)).second) continue;
      m->m_nFolder = r.received == SMS_RECEIVED ? receivedFolder : storedFolder;
      // No time read (a zero stamp is none): the time it was found.
      if (r.timeStamp.month == 0 || !IsValidTime(r.timeStamp)) StampNow(r.timeStamp, true);
      r.isNew = 1;
      Insert(m.release());
      continue;
    }
    if (!IsValidTime(r.timeStamp)) continue;
    // Peek mode takes in every received message the store does not hold,
    // by the message itself: one delivered late, or whose time could not be
    // read (zeroed), is as new as any.
    if (filter && r.received != SMS_RECEIVED) continue;
    std::string fingerprint = Fingerprint(r);
    if (!present.insert(fingerprint).second) {
      filed.push_back(r);  // already in the store
      continue;
    }
    filed.push_back(r);
    if (r.received == SMS_RECEIVED) {
      m->m_nFolder = receivedFolder;
      if (!anyNewest || IsNewer(r.timeStamp, readingNewest)) readingNewest = r.timeStamp;
      anyNewest = true;
    } else {
      m->m_nFolder = storedFolder;
      StampNow(r.timeStamp, true);
    }
    r.isNew = 1;
    Insert(m.release());
  }
  if (anyNewest && IsNewer(readingNewest, m_newestTime)) m_newestTime = readingNewest;
  WriteNewestTime();
  MarkDirty();

  bool ok = listed;
  if (postOffice && listed) {
    // Nothing leaves the phone before it is in the message file.
    if (!Save(m_bHavePath ? m_path.c_str() : nullptr, true)) {
      ok = false;
    } else {
      ProgressStatus::Snapshot progress;
      progress.state = PROGRESS_DELETING_MESSAGES;
      progress.current = 1;
      progress.totalKnown = 1;
      progress.total = static_cast<int32_t>(filed.size());
      for (SmsRecord& r : filed) {
        if (m_bCancelled) break;
        g_phoneStatus.Set(progress);
        PhoneRequest del{};
        del.message = &r;
        phone->DeleteSms(&del);
        ++progress.current;
      }
    }
  }
  CloseService();
  return ok;
}

bool CSmsStore::SendOne(CSmsMessage* message) {
  CPhoneInterface* phone = g_pPhone;
  if (!phone || m_bCancelled) return false;
  uint8_t bytes[kSmsRecordSize];
  SmsRecordToBytes(message->m_record, bytes);
  if (!CSmsMessage::IsSoundRecord(bytes)) return false;
  SmsRecord& r = message->m_record;
  r.statusReport = m_bDeliveryReport ? 1 : 0;
  if (m_nValidity > 0) r.validity = m_nValidity;
  PhoneRequest request{};
  request.message = &r;
  if (phone->SendSms(&request) != 0) return true;
  NotePhoneAnswer(request);
  return false;
}

void CSmsStore::MarkSent(CSmsMessage* message, int folder) {
  StampNow(message->m_record.timeStamp, false);
  message->m_record.done = 1;
  message->m_nFolder = folder;
}

bool CSmsStore::SendMessage(CSmsMessage* message, int folder) {
  if (!message) return false;
  m_bCancelled = false;
  std::vector<CSmsMessage*> group = GroupOf(message);
  for (CSmsMessage* part : group)
    if (!SendOne(part)) return false;  // the whole message stays unsent
  for (CSmsMessage* part : group) MarkSent(part, folder);
  MarkDirty();
  return true;
}

bool CSmsStore::SendFolder(int fromFolder, int toFolder) {
  m_bCancelled = false;
  std::vector<std::vector<CSmsMessage*>> units;
  size_t total = 0;
  for (const auto& m : m_messages) {
    if (m->m_nFolder != fromFolder || (m->m_bLaterPart && m->m_pHead)) continue;
    units.push_back(GroupOf(m));
    total += units.back().size();
  }
  if (!OpenService()) return false;
  ProgressStatus::Snapshot progress;
  progress.state = PROGRESS_SENDING_MESSAGES;
  progress.current = 1;
  progress.totalKnown = 1;
  progress.total = static_cast<int32_t>(total);
  bool all = true;
  for (const auto& unit : units) {
    bool sent = true;
    for (CSmsMessage* part : unit) {
      g_phoneStatus.Set(progress);
      if (!SendOne(part)) {
        sent = false;
        break;
      }
      ++progress.current;
    }
    if (sent) {
      for (CSmsMessage* part : unit) MarkSent(part, toFolder);
    } else {
      all = false;
    }
    if (m_bCancelled) break;
  }
  CloseService();
  MarkDirty();
  return all;
}

bool CSmsStore::SendMessagePart(CSmsMessage* message, int part, int count) {
  if (!message || !g_pPhone) return false;
  if (part == 1) {
    m_bCancelled = false;
    if (!OpenService()) return false;
  }
  bool ok = SendOne(message);
  if (part == count) CloseService();
  return ok;
}

// ---- files ----

CSmsStore::Paths CSmsStore::PathsFor(const char16_t* path) {
  Paths paths;
  if (!path) {
    paths.messages = u"\\windows\\smsdata.smf";
    paths.folders = u"\\windows\\smsinfo.smf";
    return paths;
  }
  paths.messages = path;
  size_t slash = paths.messages.rfind(u'\\');
  const platform::WString folder =
      slash == platform::WString::npos ? platform::WString(u"\\") : paths.messages.substr(0, slash + 1);
  const platform::WStringView name =
      slash == platform::WString::npos ? platform::WStringView(paths.messages) : platform::WStringView(paths.messages).substr(slash + 1);
  paths.folders = folder + u"smsinfo.smf";
  // Every other message file keeps its folders in a file of its own, so
  // two message files in one folder do not write over each other's.
  if (!platform::EqualsNoCase(name, u"smsdata.smf")) {
    paths.sharedFolders = paths.folders;
    paths.folders = paths.messages + u".folders";
  }
  return paths;
}

bool CSmsStore::LoadFolders(const Paths& paths, bool fromRegistry) {
  if (!m_pFolders) return true;
  std::error_code error;
  auto own = HostPath(paths.folders);
  auto shared = paths.sharedFolders.empty() ? std::nullopt : HostPath(paths.sharedFolders);
  // Message files of earlier releases shared the folder file of their
  // folder: such a file takes its folders from there once.
  if (!fromRegistry && own && shared && !std::filesystem::exists(*own, error) &&
      std::filesystem::exists(*shared, error)) {
    m_pFolders->Load(paths.sharedFolders, false);
    return m_pFolders->Save(paths.folders);
  }
  m_pFolders->Load(paths.folders, fromRegistry);
  return true;
}

void CSmsStore::Serialize(std::vector<uint8_t>& out) const {
  out.clear();
  out.reserve(kHeaderSize + m_messages.size() * CSmsMessage::kFileRecordSize);
  out.insert(out.end(), std::begin(kFileMarker), std::end(kFileMarker));
  out.push_back(kFileVersion);
  for (const auto& m : m_messages) {
    int length = 0;
    const uint8_t* record = m->ToFileRecord(&length);
    out.insert(out.end(), record, record + length);
  }
}

bool CSmsStore::LayoutOf(const uint8_t* head, size_t headSize, uint64_t size, FileLayout* layout) {
  layout->version = 0;
  layout->offset = 0;
  if (headSize >= kHeaderSize && std::equal(std::begin(kFileMarker), std::end(kFileMarker), head)) {
    layout->version = head[8];
    if (layout->version < 1 || layout->version > kFileVersion) return false;
    layout->offset = kHeaderSize;
  }
  layout->recordSize = layout->version < 2 ? CSmsMessage::kOldFileRecordSize : CSmsMessage::kFileRecordSize;
  layout->records = (size - layout->offset) / layout->recordSize;
  return (size - layout->offset) % layout->recordSize == 0;
}

bool CSmsStore::ParseRecords(const uint8_t* bytes, size_t size, uint8_t version,
                             std::vector<std::unique_ptr<CSmsMessage>>& out, platform::ObjectBatch& batch) {
  for (const uint8_t* p = bytes; p < bytes + size;) {
    if (p[4] || p[5] || p[6]) return false;
    uint8_t record[kSmsRecordSize] = {};
    if (version == 0)
      CSmsMessage::MapVersion0Body(p + 7, record);
    else
      std::memcpy(record, p + 7, version == 1 ? static_cast<size_t>(CSmsMessage::kOldBodySize) : kSmsRecordSize);
    if (!CSmsMessage::IsSoundRecord(record)) return false;
    CSmsMessage* m = CSmsMessage::FromFileRecord(&p, nullptr, version, batch.Next());
    if (!m) return false;
    out.emplace_back(m);
  }
  return true;
}

bool CSmsStore::ParseMessageFile(const uint8_t* bytes, size_t size, std::vector<std::unique_ptr<CSmsMessage>>& out,
                                 uint8_t* version) {
  out.clear();
  FileLayout layout;
  if (!LayoutOf(bytes, size, size, &layout)) return false;
  std::vector<std::unique_ptr<CSmsMessage>> messages;
  messages.reserve(layout.records);
  platform::ObjectBatch batch(sizeof(CSmsMessage), layout.records);
  if (!ParseRecords(bytes + layout.offset, size - layout.offset, layout.version, messages, batch)) return false;
  out = std::move(messages);
  if (version) *version = layout.version;
  return true;
}

bool CSmsStore::ReadMessageFile(const std::string& hostPath, std::vector<std::unique_ptr<CSmsMessage>>& out,
                                uint8_t* version, const std::atomic<bool>* stop) {
  out.clear();
  platform::FileReader file;
  if (!file.Open(hostPath)) return false;
  uint8_t head[kHeaderSize];
  const size_t headSize = static_cast<size_t>(std::min<uint64_t>(file.Size(), kHeaderSize));
  FileLayout layout;
  if (!file.Read(head, headSize) || !LayoutOf(head, headSize, file.Size(), &layout) || !file.Seek(layout.offset))
    return false;
  // Pieces of whole records; the messages themselves are all that stays.
  constexpr size_t kPieceRecords = 128;
  std::vector<uint8_t> piece(kPieceRecords * layout.recordSize);
  std::vector<std::unique_ptr<CSmsMessage>> messages;
  messages.reserve(layout.records);
  platform::ObjectBatch batch(sizeof(CSmsMessage), layout.records);
  for (uint64_t left = layout.records; left > 0;) {
    if (stop && *stop) return false;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(left, kPieceRecords));
    const size_t bytes = count * layout.recordSize;
    if (!file.Read(piece.data(), bytes) || !ParseRecords(piece.data(), bytes, layout.version, messages, batch)) return false;
    left -= count;
  }
  out = std::move(messages);
  if (version) *version = layout.version;
  return true;
}

bool CSmsStore::Load(const char16_t* path) {
  if (m_bLoaded) return true;
  // Read here: a worker would only add its start and a wait for it.
  if (!m_pLoad) ReadFile(*(m_pLoad = PrepareLoad(path)));
  return FinishLoad();
}

void CSmsStore::SetReadHookForTests(std::function<void(const std::atomic<bool>&)> hook) {
  ReadHook() = std::move(hook);
}

std::unique_ptr<CSmsStore::PendingLoad> CSmsStore::PrepareLoad(const char16_t* path) {
  auto load = std::make_unique<PendingLoad>(m_nId);
  load->paths = PathsFor(path);
  load->path = path ? platform::WString(path) : platform::WString();
  load->havePath = path != nullptr;
  load->host = HostPath(load->paths.messages);
  // Not on a worker, where another file's save in that folder might be running.
  RemoveStaleCopies(path);
  return load;
}

void CSmsStore::RemoveStaleCopies(const char16_t* path) {
  if (auto host = HostPath(PathsFor(path).messages))
    platform::RemoveStaleTemporaries(std::filesystem::path(*host).parent_path().string());
}

void CSmsStore::ReadFile(PendingLoad& load) {
  if (!load.host) return;
  // Taken before the file is opened: a change after it shows.
  load.seen = platform::VersionOfFile(*load.host);
  load.filed.Clear();
  std::error_code missing;
  load.missing = !std::filesystem::exists(*load.host, missing);
  std::vector<std::unique_ptr<CSmsMessage>> messages;
  load.read = !load.missing && ReadMessageFile(*load.host, messages, &load.version, &load.stop);
  // Joined here, so that the store takes the groups over as they are; a
  // close meanwhile ends it as a read that failed.
  for (auto& m : messages) {
    if (load.stop) {
      load.read = false;
      break;
    }
    load.filed.Insert(m.release());
  }
}

bool CSmsStore::BeginLoad(const char16_t* path, std::function<void()> done) {
  if (m_bLoaded || m_pLoad) return false;
  m_pLoad = PrepareLoad(path);
  PendingLoad* p = m_pLoad.get();
  p->worker = platform::StartThread("SmsStoreRead", [p, done = std::move(done), hook = ReadHook()] {
    if (hook) hook(p->stop);
    ReadFile(*p);
    p->done = true;
    if (done) done();
  });
  return true;
}

bool CSmsStore::IsLoadDone() const { return m_pLoad && m_pLoad->done; }

bool CSmsStore::IsLoadOf(const char16_t* path) const {
  if (!m_pLoad || HostPath(PathsFor(path).messages) != m_pLoad->host) return false;
  return !m_pLoad->done || !m_pLoad->host || platform::VersionOfFile(*m_pLoad->host) == m_pLoad->seen;
}

bool CSmsStore::FinishLoad() {
  if (!m_pLoad) return m_bLoaded != 0;
  if (m_pLoad->worker.joinable()) m_pLoad->worker.join();
  std::unique_ptr<PendingLoad> load = std::move(m_pLoad);
  // The file was replaced or written since the read began: what it holds
  // now is filed (a file written without end is taken as last read).
  for (int again = 0; again < 3 && load->host && platform::VersionOfFile(*load->host) != load->seen; ++again)
    ReadFile(*load);
  const Paths& paths = load->paths;
  const char16_t* path = load->havePath ? load->path.c_str() : nullptr;
  // Messages filed before the load (imports) keep the store dirty.
  const int32_t dirtyBefore = m_bDirty;
  if (load->host && load->missing) {
    // First start: an empty store that is loaded, so that a later load
    // cannot read the file saved meanwhile into it a second time.
    if (m_pFolders) m_pFolders->Load(paths.folders, false);
    m_refusedFile.clear();
    m_nFileVersion = kFileVersion;
    m_path = load->path;
    m_bHavePath = load->havePath;
    m_bLoaded = 1;
    m_bDirty = dirtyBefore;
    return true;
  }
  if (!load->read) {
    // A file that exists but cannot be read, or is no message file, is not
    // written over either.
    if (load->host) m_refusedFile = *load->host;
    if (m_pFolders) m_pFolders->Load(paths.folders, false);
    return false;
  }
  m_refusedFile.clear();
  const uint8_t version = load->version;
  TakeOver(load->filed);
  // False: the folders still wait for a file of their own.
  const bool foldersKept = LoadFolders(paths, version < 2);
  m_nFileVersion = version;
  m_path = load->path;
  m_bHavePath = load->havePath;
  m_bLoaded = 1;
  m_bDirty = dirtyBefore || !foldersKept;
  if (version < 2 && !Save(path, true)) MarkDirty();
  return true;
}

bool CSmsStore::Save(const char16_t* path, bool forced) {
  if (!m_bDirty && !forced) return true;
  Paths paths = PathsFor(path);
  auto host = HostPath(paths.messages);
  if (!host || (!m_refusedFile.empty() && *host == m_refusedFile)) return false;
  std::vector<uint8_t> bytes;
  Serialize(bytes);
  if (!platform::WriteFileAtomically(*host, bytes.data(), bytes.size())) return false;
  // The messages are in the file now, whatever becomes of the folder file.
  FinishImports();
  // Without its folder file the next start would lose the user folders: a
  // failed save, and the store stays dirty so that the next one tries again.
  if (m_pFolders && !m_pFolders->Save(paths.folders)) return false;
  m_path = path ? platform::WString(path) : platform::WString();
  m_bHavePath = path != nullptr;
  m_bDirty = 0;
  return true;
}

void CSmsStore::FinishImports() {
  // The imported messages are in the saved file now: their files may go.
  for (const std::string& host : m_importedFiles) std::remove(host.c_str());
  m_importedFiles.clear();
  if (m_bPredefinedPending) {
    auto& reg = platform::Registry::Instance();
    // Unkept, nothing is taken twice: the file is gone.
    if (auto key = reg.CreateKey(kRegistryKey)) (void)reg.SetDword(*key, kGotPredefined, 1);
    m_bPredefinedPending = false;
  }
}

bool CSmsStore::IsImportPending(const std::string& host) const {
  return std::find(m_importedFiles.begin(), m_importedFiles.end(), host) != m_importedFiles.end();
}

bool CSmsStore::ImportRawFile(const char16_t* path, int folder, bool deleteAfter) {
  auto host = path ? HostPath(path) : std::nullopt;
  std::vector<uint8_t> bytes;
  // A file already taken waits for the next save to be deleted.
  std::error_code error;
  if (!host || IsImportPending(*host) || !std::filesystem::exists(*host, error)) return true;
  if (!platform::ReadWholeFile(*host, bytes)) return false;
  // A file with bytes but no message in them is no import file: it stays.
  bool any = bytes.empty();
  for (size_t at = 0; at + kRawRecordSize <= bytes.size(); at += kRawRecordSize)
    any = any || CSmsMessage::IsSoundRecord(bytes.data() + at);
  if (!any) return false;
  for (size_t at = 0; at + kRawRecordSize <= bytes.size(); at += kRawRecordSize) {
    const uint8_t* block = bytes.data() + at;
    if (!CSmsMessage::IsSoundRecord(block)) continue;  // never handed on to the encoder
    SmsRecord record{};
    SmsRecordFromBytes(block, record);
    auto* m = new (std::nothrow) CSmsMessage(record);
    if (!m) break;
    m->m_nFolder = folder;
    Insert(m);
  }
  if (deleteAfter) m_importedFiles.push_back(*host);
  MarkDirty();
  return true;
}

bool CSmsStore::ImportPredefined(const char16_t* path, int folder) {
  auto& reg = platform::Registry::Instance();
  auto host = path ? HostPath(path) : std::nullopt;
  if (m_bPredefinedPending || (host && IsImportPending(*host))) return true;
  uint32_t got = 0;
  if (auto key = reg.OpenKey(kRegistryKey))
    if (reg.GetDword(*key, kGotPredefined, &got) == platform::RegResult::Ok && got != 0) {
      if (host) std::remove(host->c_str());  // its texts were saved before
      return true;
    }
  CUnicodeTextFile file;
  if (!path || !file.Open(path, TextFileAccess::Read, TextFileCreation::OpenExisting)) return false;
  while (file.ReadLine()) {
    char16_t text[258] = {};
    file.GetField(text, 258, true);
    CSmsMessage* m = NewMessage(nullptr, folder);
    if (!m) break;
    m->EncodeText(text);
    Insert(m);
  }
  file.Close();
  // "GotPredefined" and the file's deletion wait until the texts are saved.
  m_bPredefinedPending = true;
  if (host) m_importedFiles.push_back(*host);
  MarkDirty();
  return true;
}
