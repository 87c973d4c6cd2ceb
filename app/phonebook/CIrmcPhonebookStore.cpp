#include "app/phonebook/CIrmcPhonebookStore.h"

#include <cstring>
#include <strings.h>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Debug.h"

namespace {

// The reads' card callback carries no context: it reaches the store most
// recently made, as only one is active at a time.
std::atomic<CIrmcPhonebookStore*> g_activeStore{nullptr};

constexpr const char* kEmptyTemplates[] = {
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nFN:\r\nTEL:\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nTEL:\r\nEND:VCARD\r\n",
};
constexpr std::string_view kCardEnd = "END:VCARD";
constexpr uint64_t kIndexWritePauseMs = 500;

}  // namespace

bool CIrmcPhonebookStore::NeedsPauseAfterIndexWrite(const IrmcDeviceInfo& info) {
  if (std::strcmp(info.MANU, "SIEMENS") != 0) return false;
  size_t end = strnlen(info.MOD, sizeof info.MOD);
  size_t at = 0;
  while (at < end && (info.MOD[at] < '0' || info.MOD[at] > '9')) ++at;
  size_t digits = 0;
  while (at + digits < end && info.MOD[at + digits] >= '0' && info.MOD[at + digits] <= '9') ++digits;
  if (digits != 2) return true;
  return (info.MOD[at] - '0') * 10 + (info.MOD[at + 1] - '0') < 55;
}

CIrmcPhonebookStore::CIrmcPhonebookStore() { g_activeStore.store(this); }

CIrmcPhonebookStore::~CIrmcPhonebookStore() {
  CIrmcPhonebookStore* self = this;
  g_activeStore.compare_exchange_strong(self, nullptr);
  std::lock_guard<std::mutex> lock(m_cancelMutex);
  m_pSync.reset();
}

void CIrmcPhonebookStore::SetIrmcSync(CIrmcSync* sync) {
  std::lock_guard<std::mutex> lock(m_cancelMutex);
  m_pSync.reset(sync);
  m_nPause = -1;
}

void CIrmcPhonebookStore::Clear() {
  m_items.clear();
  m_pos = m_items.end();
  m_nIndexed = kNotIndexed;
}

CVCardItem* CIrmcPhonebookStore::Own(std::unique_ptr<CVCardItem> card) {
  card->SetKeyChangeCounter(&m_nKeyChanges);
  m_items.push_back(std::move(card));
  return m_items.back().get();
}

void CIrmcPhonebookStore::Index() {
  if (m_nIndexed == m_items.size() && m_nIndexedChanges == m_nKeyChanges) return;
  m_byId.clear();
  m_byLuid.clear();
  m_byId.reserve(m_items.size());
  m_byLuid.reserve(m_items.size());
  // The first card of an id or LUID, as a walk in store order finds it.
  for (auto& item : m_items) {
    m_byId.emplace(item->GetId(), item.get());
    if (const LuidKey* luid = item->GetLuid()) m_byLuid.emplace(luid->text, item.get());
  }
  m_nIndexed = m_items.size();
  m_nIndexedChanges = m_nKeyChanges;
}

void CIrmcPhonebookStore::BeginEnum(int32_t) { m_pos = m_items.begin(); }
bool CIrmcPhonebookStore::AtEnd() { return m_pos == m_items.end(); }

CSyncItem* CIrmcPhonebookStore::Next() {
  if (m_pos == m_items.end()) return nullptr;
  CSyncItem* item = m_pos->get();
  ++m_pos;
  return item;
}

void CIrmcPhonebookStore::Add(CSyncItem* item) {
  // Only cards belong here; anything else would be written as a card.
  if (auto* card = dynamic_cast<CVCardItem*>(item)) Own(std::unique_ptr<CVCardItem>(card));
  else delete item;
}

CSyncItem* CIrmcPhonebookStore::Create(int32_t id) {
  CVCardItem* card = Own(std::make_unique<CVCardItem>());
  card->SetId(id);
  return card;
}

CSyncItem* CIrmcPhonebookStore::FindById(int32_t id) {
  Index();
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

CSyncItem* CIrmcPhonebookStore::CreateNew() { return Own(std::make_unique<CVCardItem>()); }

CSyncItem* CIrmcPhonebookStore::FindByLuid(const LuidKey* key) {
  if (!key || key->text.empty()) return nullptr;
  Index();
  auto it = m_byLuid.find(key->text);
  return it == m_byLuid.end() ? nullptr : it->second;
}

void CIrmcPhonebookStore::Report(int32_t code, uint32_t flags, int32_t counter, int32_t total) {
  if (!m_progressCallback) return;
  DriverEvent event{};
  event.code = code;
  event.flags = flags;
  event.memory = 0;
  event.counter = counter;
  event.total = total;
  m_progressCallback(&event);
}

bool CIrmcPhonebookStore::GetInfo(IrmcInfo* info) {
  if (!info || !m_pSync || !m_pSync->GetInfo(IRMC_PHONEBOOK, info)) return false;
  m_nTotal = info->TotalRecords;
  m_nMaximum = info->MaximumRecords;
  Report(EV_PB_STATUS, EVF_MEMORY | EVF_TOTAL, 0, info->TotalRecords);
  return true;
}

int CIrmcPhonebookStore::CardCallback(const char* text) {
  CIrmcPhonebookStore* store = g_activeStore.load();
  return store ? store->AddCard(text) : 0;
}

int CIrmcPhonebookStore::AddCard(const char* text) {
  int32_t id = m_nNextId++;
  std::string_view card = text ? std::string_view(text) : std::string_view();
  if (card.empty()) return 0;
  for (const char* empty : kEmptyTemplates)
    if (card == empty) return 0;
  // A card that does not parse would become an entry without any field.
  int unreadLines = 0;
  if (!CVCardItem::Parses(card, &unreadLines)) {
    ++m_nSkipped;
    NoteUnread(card);
    platform::DebugOutput(std::string_view("IrMC: a card of the phone does not parse and is skipped\n"));
    return 0;
  }
  if (unreadLines > 0) ++m_nPartlyRead;
  Own(std::make_unique<CVCardItem>(card, id));
  ++m_nTaken;
  Report(EV_PB_RANGE, EVF_COUNTER, m_nTaken, 0);
  return 1;
}

namespace {

// The X-IRMC-LUID value of a card's text, read line by line without the
// parser (the card is one the parser refused); empty when there is none.
platform::WString RawCardLuid(std::string_view card) {
  constexpr std::string_view kName = "X-IRMC-LUID";
  for (size_t at = 0; at < card.size();) {
    size_t end = card.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = card.size();
    std::string_view line = card.substr(at, end - at);
    size_t dot = line.find('.');
    size_t colon = line.find(':');
    if (dot != std::string_view::npos && dot < colon) line.remove_prefix(dot + 1);
    colon = line.find(':');
    if (line.size() > kName.size() && strncasecmp(line.data(), kName.data(), kName.size()) == 0 &&
        (line[kName.size()] == ':' || line[kName.size()] == ';') && colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      if (!value.empty()) return platform::Utf8ToUtf16(value);
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

void CIrmcPhonebookStore::NoteUnread(std::string_view card) {
  if (m_pAskedLuid) {
    m_unreadLuids.insert(m_pAskedLuid);
    return;
  }
  if (m_nReadKind != STORE_LUID) {
    m_unreadIndexes.insert(m_nNextId - 1);
    return;
  }
  platform::WString luid = RawCardLuid(card);
  if (luid.empty()) m_bUnreadWithoutLuid = true;
  else m_unreadLuids.insert(luid);
}

bool CIrmcPhonebookStore::HoldsUnread(CLocalItem* local) {
  if (!local) return false;
  if (IsUnreadLocation(local->GetId())) return true;
  const LuidKey* luid = local->GetLuid();
  bool linked = luid && !luid->text.empty();
  if (linked && m_unreadLuids.count(luid->text)) return true;
  // Only an entry added here and never written is surely not that card.
  return m_bUnreadWithoutLuid && (linked || !local->GetFlag(ITEM_ADDED));
}

bool CIrmcPhonebookStore::ReadAll(int32_t kind) {
  m_nNextId = 0;
  m_nTaken = 0;
  m_nReadKind = kind;
  if (m_bCancelled || !m_pSync) return false;
  g_activeStore.store(this);
  if (kind == STORE_LUID) {
    if (!m_pSync->ReadAll(IRMC_PHONEBOOK, &CardCallback)) return false;
    // Shorter than it announced, though ending at a card's end: whole only
    // with as many cards as the information log counts.
    if (m_pSync->ReadAllEndedShort() && m_nNextId < m_nTotal) return false;
  } else {
    // By index. A missing object is a gap, not the end: the reading goes on
    // until the total is taken or the maximum reached, so no entry beyond a
    // gap looks deleted. A failed fetch fails the read.
    for (int32_t i = 0; i < m_nMaximum && m_nTaken < m_nTotal; ++i) {
      if (m_bCancelled) return false;
      char* data = nullptr;
      int32_t length = 0;
      if (!m_pSync->GetByIndex(IRMC_PHONEBOOK, i, &data, &length)) return false;
      if (!data || length <= 0) continue;
      std::string card(data, static_cast<size_t>(length));
      m_nNextId = i;  // the key is the index the card is written back to
      AddCard(card.c_str());
    }
  }
  if (m_bCancelled) return false;
  m_nWritten = 0;
  return true;
}

bool CIrmcPhonebookStore::PauseAfterIndexWrite() {
  if (m_nPause < 0) {
    IrmcDeviceInfo info;
    m_nPause = m_pSync && m_pSync->GetDeviceInfo(&info) && NeedsPauseAfterIndexWrite(info) ? 1 : 0;
  }
  return m_nPause == 1;
}

bool CIrmcPhonebookStore::Write(int32_t id, CSyncItem* item) {
  auto* card = dynamic_cast<CVCardItem*>(item);
  if (!card || !m_pSync || m_bCancelled) return false;
  Report(EV_PB_WRITE, EVF_COUNTER, ++m_nWritten, 0);
  int ok;
  if (card->GetFlag(ITEM_DELETED)) {
    ok = m_pSync->PutByIndex(IRMC_PHONEBOOK, id, nullptr, 0);
  } else {
    if (card->GetText().empty()) return false;
    std::string text = card->TextWithoutLuid();
    ok = m_pSync->PutByIndex(IRMC_PHONEBOOK, id, text.data(), static_cast<int32_t>(text.size()));
  }
  if (!ok) return false;
  card->SetFlag(ITEM_TOUCHED, 0);
  if (PauseAfterIndexWrite()) platform::Clock::Sleep(kIndexWritePauseMs);
  return true;
}

bool CIrmcPhonebookStore::ParsePutReply(const uint8_t* reply, int32_t length, platform::WString* luid,
                                        uint32_t* changeCounter) {
  if (!reply || length < 3 || reply[0] != 0x4C) return false;
  // The header's own length bounds its items as much as the bytes received do.
  int32_t end = (reply[1] << 8) | reply[2];
  if (end > length) end = length;
  bool haveLuid = false;
  for (int32_t at = 3; at < end;) {
    if (at + 2 > end) return false;
    uint8_t tag = reply[at];
    int32_t n = reply[at + 1];
    if (at + 2 + n > end) return false;
    const uint8_t* value = reply + at + 2;
    if (tag == 0x01 && n > 0) {
      luid->assign(value, value + n);
      haveLuid = true;
    } else if (tag == 0x02 && changeCounter) {
      int64_t counter = 0;
      bool digits = n > 0 && n <= 10;
      for (int32_t i = 0; i < n && digits; ++i) {
        digits = value[i] >= '0' && value[i] <= '9';
        counter = counter * 10 + (value[i] - '0');
      }
      if (digits && counter <= UINT32_MAX) *changeCounter = static_cast<uint32_t>(counter);
    }
    at += 2 + n;
  }
  if (!haveLuid) luid->clear();
  return true;
}

bool CIrmcPhonebookStore::WriteNew(const char16_t* luid, CSyncItem* item, uint32_t* changeCounter) {
  auto* card = dynamic_cast<CVCardItem*>(item);
  if (changeCounter) *changeCounter = 0;
  if (!card || !m_pSync || m_bCancelled) return false;
  Report(EV_PB_WRITE, EVF_COUNTER, ++m_nWritten, 0);
  bool remove = card->GetFlag(ITEM_DELETED) != 0;
  if (remove && !(luid && luid[0] && luid[0] != u'?')) {
    // An object the phone never had is gone already.
    card->SetFlag(ITEM_TOUCHED, 0);
    return true;
  }
  if (!remove && card->GetText().empty()) return false;
  if (!remove && luid && luid[0] && luid[0] != u'?' && !card->HoldsPhoneCard()) {
    // A change to an object this run did not read: what the phone's card
    // holds beyond the entry is fetched first, so the write keeps it.
    char* data = nullptr;
    int32_t length = 0;
    if (!m_pSync->GetByLuid(IRMC_PHONEBOOK, luid, &data, &length)) return false;
    if (data && length > 0) card->KeepPhoneProperties(std::string_view(data, static_cast<size_t>(length)));
  }
  const std::string& text = card->GetText();
  uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!m_pSync->PutByLuid(IRMC_PHONEBOOK, luid, remove ? nullptr : text.data(),
                          remove ? 0 : static_cast<int32_t>(text.size()), &reply, &replyLength)) {
    // A deletion the phone refuses because the object is gone already (an
    // earlier run deleted it and was cut off before it could note that) is
    // done.
    char* data = nullptr;
    int32_t length = 0;
    if (!remove || m_bCancelled || !m_pSync->GetByLuid(IRMC_PHONEBOOK, luid, &data, &length) || length > 0)
      return false;
    card->SetFlag(ITEM_TOUCHED, 0);
    return true;
  }
  card->SetFlag(ITEM_TOUCHED, 0);
  platform::WString answered;
  uint32_t counter = 0;
  if (!ParsePutReply(reply, replyLength, &answered, &counter)) return true;
  if (!answered.empty()) {
    LuidKey key{-1, answered};
    card->SetLuid(&key);
  }
  if (changeCounter) *changeCounter = counter;
  return true;
}

bool CIrmcPhonebookStore::ReadByLuid(const char16_t* luid) {
  if (!m_pSync || m_bCancelled || !luid || !luid[0]) return false;
  char* data = nullptr;
  int32_t length = 0;
  if (!m_pSync->GetByLuid(IRMC_PHONEBOOK, luid, &data, &length)) return false;
  if (!data || length <= 0) {
    // The phone no longer holds the object.
    CSyncItem* gone = CreateNew();
    LuidKey key{-1, luid};
    gone->SetLuid(&key);
    gone->SetFlag(ITEM_DELETED, 1);
    return true;
  }
  std::string text(data, static_cast<size_t>(length));
  // The card ends with its END line, whether CR LF or LF alone ends it.
  size_t end = text.find(kCardEnd);
  size_t lineEnd = end == std::string::npos ? end : text.find('\n', end);
  // Part of a card is a broken transfer, never a deletion.
  if (lineEnd == std::string::npos) return false;
  text.resize(lineEnd + 1);
  m_nNextId = 0;
  size_t before = m_items.size();
  m_pAskedLuid = luid;
  AddCard(text.c_str());
  m_pAskedLuid = nullptr;
  if (m_items.size() > before) {
    // The object is known by the LUID asked for, whether or not the card
    // repeats it.
    LuidKey key{-1, luid};
    if (!m_items.back()->GetLuid()) m_items.back()->SetLuid(&key);
  }
  return true;
}

bool CIrmcPhonebookStore::GetChangeCounter(uint32_t* changeCounter) {
  return m_pSync && changeCounter && m_pSync->GetChangeCounter(changeCounter) == 1;
}

bool CIrmcPhonebookStore::GetChangeLog(uint32_t changeCounter, IrmcChangeLog* log) {
  return m_pSync && log && m_pSync->GetChangeLog(changeCounter, log) == 1;
}

bool CIrmcPhonebookStore::GetDeviceInfo(IrmcDeviceInfo* info) {
  return m_pSync && info && m_pSync->GetDeviceInfo(info) == 1;
}

bool CIrmcPhonebookStore::Open() {
  m_nWritten = 0;
  m_nSkipped = 0;
  m_nPartlyRead = 0;
  m_unreadIndexes.clear();
  m_unreadLuids.clear();
  m_bUnreadWithoutLuid = false;
  // A cancel that came before the run still holds.
  if (m_bCancelled || !m_pSync) return false;
  return m_pSync->Connect(nullptr, 0) == 1;
}

bool CIrmcPhonebookStore::Close() { return m_pSync && m_pSync->Disconnect() == 1; }

int CIrmcPhonebookStore::Cancel() {
  m_bCancelled = 1;
  std::lock_guard<std::mutex> lock(m_cancelMutex);
  if (!m_pSync) return 0;
  m_pSync->Abort();
  return 1;
}
