#include "app/common/CContactIndex.h"

#include <vector>

#include "drivers/core/GsmAlphabet.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Crc32.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/pim/ContactProperties.h"
#include "platform/ui/Window.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr int32_t kEmptySlot = -1;

// The phone-number properties of a contact record.
constexpr uint32_t kNumberProperties[] = {
    pim::prop::BusinessTelephoneNumber, pim::prop::HomeTelephoneNumber, pim::prop::MobileTelephoneNumber,
    pim::prop::PagerNumber,             pim::prop::CarTelephoneNumber,  pim::prop::BusinessFaxNumber,
    pim::prop::HomeFaxNumber,           pim::prop::Home2TelephoneNumber, pim::prop::Business2TelephoneNumber,
    pim::prop::RadioTelephoneNumber,
};

bool IsDialDigit(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u'+'; }

}  // namespace

bool PostDatabaseNotice(ui::Handle window, const pim::ChangeNotice& n) {
  uint8_t bytes[12];
  platform::PutLE32(bytes, n.code);
  platform::PutLE32(bytes + 4, static_cast<uint32_t>(n.record));
  platform::PutLE32(bytes + 8, static_cast<uint32_t>(n.database));
  return ui::Window::PostBytes(window, WM_DBNOTIFICATION, 0,
                               std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

bool ReadDatabaseNotice(ui::LPARAM lParam, pim::ChangeNotice& n) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(lParam);
  if (!bytes) return false;
  n.code = platform::GetLE32(bytes);
  n.record = static_cast<pim::Oid>(platform::GetLE32(bytes + 4));
  n.database = static_cast<pim::Oid>(platform::GetLE32(bytes + 8));
  return true;
}

CContactIndex::CContactIndex() : m_pTable(std::make_unique<Table>()) { ClearTable(); }

CContactIndex::~CContactIndex() {
  m_watcher.Stop();
  SaveIfChanged();
}

uint32_t CContactIndex::Checksum(std::span<const uint8_t> bytes) { return platform::Crc32(bytes.data(), bytes.size()); }

void CContactIndex::ClearTable() {
  for (auto& bucket : *m_pTable) bucket.fill(kEmptySlot);
}

WString CContactIndex::DigitsOnly(WStringView number) {
  WString out;
  for (char16_t c : number)
    if (IsDialDigit(c)) out.push_back(c);
  return out;
}

int CContactIndex::BucketOf(WStringView number) {
  WString d = DigitsOnly(number);
  WString last3 = d.size() >= 3 ? d.substr(d.size() - 3) : WString(3 - d.size(), u'0') + d;
  int value = 0;
  for (char16_t c : last3) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
  }
  return value;
}

size_t CContactIndex::MatchStrength(WStringView a, WStringView b) {
  WString da = DigitsOnly(a), db = DigitsOnly(b);
  // Too few digits name nobody; a short number names a caller only as a
  // whole, never as the tail of a longer one.
  if (da.size() < kMinMatchDigits || db.size() < kMinMatchDigits) return 0;
  size_t n = std::min({kMatchDigits, da.size(), db.size()});
  if (n < kMatchDigits && da.size() != db.size()) return 0;
  size_t tail = 0;
  while (tail < da.size() && tail < db.size() && da[da.size() - 1 - tail] == db[db.size() - 1 - tail]) ++tail;
  if (tail < n) return 0;
  // Every shared digit counts twice, so that the whole number alike ranks
  // above any tail of the same length.
  return 2 * tail + (da == db ? 1 : 0);
}

bool CContactIndex::NumbersMatch(WStringView a, WStringView b) { return MatchStrength(a, b) > 0; }

bool CContactIndex::Load() {
  auto host = platform::ResolveDevicePath(kIndexFile);
  std::vector<uint8_t> bytes;
  if (!host || !platform::ReadWholeFile(*host, bytes, kFileBytes + 1)) return false;
  return LoadBytes(bytes);
}

bool CContactIndex::LoadBytes(std::span<const uint8_t> bytes) {
  // A file of another size or checksum is no index; a rebuild follows, and
  // until then the table in hand stays.
  if (bytes.size() != kFileBytes) return false;
  const size_t body = kStampBytes + kTableBytes;
  if (Checksum(bytes.first(body)) != platform::GetLE32(bytes.data() + body)) return false;
  auto table = std::make_unique<Table>();
  const uint8_t* p = bytes.data() + kStampBytes;
  for (auto& bucket : *table)
    for (auto& slot : bucket) {
      slot = static_cast<int32_t>(platform::GetLE32(p));
      p += 4;
    }
  m_stamp = platform::GetLE32(bytes.data()) | (uint64_t{platform::GetLE32(bytes.data() + 4)} << 32);
  m_pTable = std::move(table);
  return true;
}

bool CContactIndex::Save() {
  std::vector<uint8_t> bytes(kFileBytes);
  platform::PutLE32(bytes.data(), static_cast<uint32_t>(m_stamp));
  platform::PutLE32(bytes.data() + 4, static_cast<uint32_t>(m_stamp >> 32));
  uint8_t* p = bytes.data() + kStampBytes;
  for (const auto& bucket : *m_pTable)
    for (int32_t slot : bucket) {
      platform::PutLE32(p, static_cast<uint32_t>(slot));
      p += 4;
    }
  platform::PutLE32(p, Checksum(std::span<const uint8_t>(bytes.data(), kStampBytes + kTableBytes)));
  auto host = platform::ResolveDevicePath(kIndexFile);
  const bool written = platform::CreateDeviceFolders(u"\\Windows") && host &&
                       platform::WriteFileAtomically(*host, bytes.data(), bytes.size());
  if (!written) m_bWriteFailed = true;
  return written;
}

std::optional<std::string> CContactIndex::TakeUnwritableFile() {
  if (!m_bWriteFailed || m_bWriteFailureTold) return std::nullopt;
  m_bWriteFailureTold = true;
  auto host = platform::ResolveDevicePath(kIndexFile);
  return host ? *host : platform::Utf16ToUtf8(kIndexFile);
}

void CContactIndex::IndexRecord(const pim::ContactRecord& record) { IndexInto(*m_pTable, record); }

void CContactIndex::IndexInto(Table& table, const pim::ContactRecord& record) {
  for (uint32_t id : kNumberProperties) {
    const WString* number = record.Find(id);
    if (!number) continue;
    auto& bucket = table[BucketOf(*number)];
    for (auto& slot : bucket) {
      if (slot == kEmptySlot) {
        slot = record.oid;
        break;
      }
    }
    // A full bucket drops the id.
  }
}

void CContactIndex::RemoveOid(int32_t oid) {
  if (oid == kEmptySlot) return;
  int removed = 0;
  for (auto& bucket : *m_pTable) {
    for (int i = 0; i < kSlots && removed < kMaxRemovals; ++i) {
      if (bucket[i] != oid) continue;
      for (int j = i; j + 1 < kSlots; ++j) bucket[j] = bucket[j + 1];
      bucket[kSlots - 1] = kEmptySlot;
      ++removed;
      --i;  // the next id moved into this slot
    }
    if (removed >= kMaxRemovals) return;
  }
}

void CContactIndex::Rebuild() {
  // Every record in one read; a store that cannot be read keeps the table
  // in hand and the file as it is.
  std::vector<pim::Oid> oids = m_store.RecordOids();
  if (m_store.LastResult() != pim::StoreResult::Ok) return;
  std::vector<pim::ContactItem> items;
  if (!m_store.GetContacts(oids, items)) return;
  auto table = std::make_unique<Table>();
  for (auto& bucket : *table) bucket.fill(kEmptySlot);
  for (const auto& item : items) {
    pim::ContactRecord record;
    record.oid = item.oid;
    for (const auto& [id, value] : item.Values()) record.properties.push_back({id, value});
    IndexInto(*table, record);
  }
  m_pTable = std::move(table);
  m_bUnsaved = !Save();
}

bool CContactIndex::SaveIfChanged() {
  if (!m_bUnsaved) return true;
  m_bUnsaved = !Save();
  return !m_bUnsaved;
}

bool CContactIndex::Open(NotifyTarget notify, const std::string& storePath) {
  bool haveFile = Load();
  uint64_t fileStamp = m_stamp;
  if (!m_store.Open(storePath)) return false;
  // Watching first: a change during the rebuild below still gets its notice.
  if (notify) m_watcher.Start(storePath, std::move(notify));
  m_stamp = m_store.ModificationStamp();
  if (!haveFile || fileStamp != m_stamp) Rebuild();
  return true;
}

void CContactIndex::OnDatabaseChange(int32_t recordOid, int32_t /*databaseOid*/, uint32_t code) {
  m_stamp = m_store.ModificationStamp();
  if (!m_store.IsOpen()) return;
  if (code == pim::kChangesLost) {
    Rebuild();
    return;
  }
  pim::ContactRecord record;
  if (code != pim::kRecordDeleted && !m_store.ReadRecord(recordOid, record)) return;
  // The table in memory is the index; the file follows it in SaveIfChanged.
  switch (code) {
    case pim::kRecordCreated: IndexRecord(record); break;
    case pim::kRecordDeleted: RemoveOid(recordOid); break;
    case pim::kRecordChanged:
      RemoveOid(recordOid);
      IndexRecord(record);
      break;
    default: return;
  }
  m_bUnsaved = true;
}

bool CContactIndex::FindNameForNumber(WStringView number, WString& name, int order) {
  name.clear();
  if (!m_store.IsOpen()) return false;
  // Several contacts may share the last digits (a family's numbers, the
  // lines of one office): the number alike wins, then the longest tail; of
  // equals the first in the bucket.
  pim::ContactRecord best;
  size_t bestStrength = 0;
  for (int32_t oid : (*m_pTable)[BucketOf(number)]) {
    if (oid == kEmptySlot) break;
    pim::ContactRecord record;
    if (!m_store.ReadRecord(oid, record)) continue;
    size_t strength = 0;
    for (uint32_t id : kNumberProperties)
      if (const WString* n = record.Find(id)) strength = std::max(strength, MatchStrength(*n, number));
    if (strength > bestStrength) {
      bestStrength = strength;
      best = std::move(record);
    }
  }
  if (bestStrength == 0) return false;
  const WString* first = best.Find(pim::prop::FirstName);
  const WString* last = best.Find(pim::prop::LastName);
  WString f = first ? *first : WString(), l = last ? *last : WString();
  if (f.empty()) {
    name = l;
  } else if (l.empty()) {
    name = f;
  } else {
    const WString& a = order ? l : f;
    const WString& b = order ? f : l;
    WString joined = a + u" " + b;
    name = IsSimpleText(joined.c_str()) ? joined : a + b;
  }
  return true;
}
