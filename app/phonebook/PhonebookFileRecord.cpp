// The data-file records of entries and items: explicit little-endian code,
// every field checked against the record's length.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/phonebook/CPhonebookItem.h"
#include "platform/core/ByteOrder.h"

std::atomic<int32_t> g_bModel50x{0};

namespace {

// A bounded view of one record.
class RecordReader {
 public:
  RecordReader(const uint8_t* bytes, size_t length) : p_(bytes), n_(bytes ? length : 0) {}

  bool Int32(int32_t& v) {
    if (!Has(4)) return false;
    v = static_cast<int32_t>(platform::GetLE32(p_ + at_));
    at_ += 4;
    return true;
  }
  bool Byte(uint8_t& v) {
    if (!Has(1)) return false;
    v = p_[at_++];
    return true;
  }
  bool Bytes(uint8_t* out, size_t count) {
    if (!Has(count)) return false;
    std::memcpy(out, p_ + at_, count);
    at_ += count;
    return true;
  }
  // A count byte and that many UTF-16 characters; empty for count 0.
  bool Text(platform::WString& text) {
    uint8_t count = 0;
    if (!Byte(count) || !Has(size_t{count} * 2)) return false;
    text.clear();
    for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(platform::GetLE16(p_ + at_ + 2 * i));
    at_ += size_t{count} * 2;
    return true;
  }
  // The same into a field of the record's room, without a heap copy: the
  // entry takes it as its own text.
  struct Field {
    char16_t chars[256];
    size_t count = 0;
    const char16_t* OrNull() {
      if (!count) return nullptr;
      chars[count] = 0;
      return chars;
    }
  };
  bool Text(Field& field) {
    uint8_t count = 0;
    if (!Byte(count) || !Has(size_t{count} * 2)) return false;
    for (size_t i = 0; i < count; ++i) field.chars[i] = static_cast<char16_t>(platform::GetLE16(p_ + at_ + 2 * i));
    field.count = count;
    at_ += size_t{count} * 2;
    return true;
  }
  // A count byte and that many bytes.
  bool Block(std::vector<uint8_t>& block) {
    uint8_t count = 0;
    if (!Byte(count) || !Has(count)) return false;
    block.assign(p_ + at_, p_ + at_ + count);
    at_ += count;
    return true;
  }
  size_t Consumed() const { return at_; }

 private:
  bool Has(size_t count) const { return count <= n_ - at_; }
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

void PutInt32(std::vector<uint8_t>& out, int32_t v) {
  uint8_t b[4];
  platform::PutLE32(b, static_cast<uint32_t>(v));
  out.insert(out.end(), b, b + 4);
}

void PutText(std::vector<uint8_t>& out, const char16_t* text) {
  size_t n = text ? std::char_traits<char16_t>::length(text) : 0;
  if (n > kDataFileTextChars) n = kDataFileTextChars;
  out.push_back(static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<uint8_t>(text[i]));
    out.push_back(static_cast<uint8_t>(text[i] >> 8));
  }
}

const char16_t* OrNull(const platform::WString& s) { return s.empty() ? nullptr : s.c_str(); }

// Tags of the fields after an item record's kinds.
constexpr uint8_t kUnreadNameTag = 1;
constexpr uint8_t kBackupUnreadNameTag = 2;
// 3 is the data file's check (kStreamCheckTag), read by the file's reader.
constexpr uint8_t kSyncedWithTag = 4;

}  // namespace

// ---------------------------------------------------------------------------
// CPhonebookEntryEx

std::unique_ptr<CPhonebookEntryEx> CPhonebookEntryEx::Parse(const uint8_t* bytes, size_t length, size_t* consumed,
                                                            int32_t version) {
  auto entry = std::make_unique<CPhonebookEntryEx>();
  if (!entry->ParseRecord(bytes, length, consumed, version)) return nullptr;
  return entry;
}

bool CPhonebookEntryEx::ParseRecord(const uint8_t* bytes, size_t length, size_t* consumed, int32_t version) {
  RecordReader r(bytes, length);
  int32_t memory = 0, location = 0;
  uint8_t phoneBlock[kPhoneBlockBytes];
  if (!r.Int32(memory) || !r.Int32(m_nGroup) || !r.Int32(location) || !r.Bytes(phoneBlock, sizeof phoneBlock) ||
      !r.Int32(m_nReservedNumber) || !r.Int32(m_nOutlookOid))
    return false;
  m_phoneBlock.Assign(phoneBlock);
  SetMemory(memory);
  SetLocation(location);

  using Field = RecordReader::Field;
  Field firstText, legacy;
  Field numbers[5];  // general, mobile, work, fax, home
  Field note, address, email, extraText;
  std::vector<uint8_t> extra;
  if (!r.Text(firstText) || !r.Text(legacy)) return false;
  for (auto& number : numbers)
    if (!r.Text(number)) return false;
  if (!r.Text(note) || !r.Text(address) || !r.Text(email) || !r.Text(extraText) || !r.Block(extra)) return false;
  // The extra block is all or nothing.
  if (!extra.empty() && extra.size() != kExtraBlockBytes) return false;

  // Versions 0-3 keep the name first; later ones the display name of the
  // time of writing, and the name further on.
  // Versions 4 and later: the display name is set once the name is read,
  // which it mostly is and then shares.
  if (version < 4) SetName(firstText.OrNull());
  SetLegacyNumber(legacy.OrNull());
  SetGeneralNumber(numbers[0].OrNull());
  SetMobileNumber(numbers[1].OrNull());
  SetWorkNumber(numbers[2].OrNull());
  SetFaxNumber(numbers[3].OrNull());
  SetHomeNumber(numbers[4].OrNull());
  SetNote(note.OrNull());
  SetAddress(address.OrNull());
  SetEmail(email.OrNull());
  SetExtraText(extraText.OrNull());
  SetExtraBlock(extra.empty() ? nullptr : extra.data());

  Field text;
  if (version >= 1) {
    if (!r.Text(text)) return false;
    SetLuid(text.OrNull());
  }
  if (version >= 2) {
    if (!r.Text(text)) return false;
    SetFirstName(text.OrNull());
  }
  if (version >= 3) {
    uint8_t flag = 0;
    if (!r.Byte(flag)) return false;
    m_nReservedFlag = flag;
  }
  if (version >= 4) {
    if (!r.Text(text)) return false;
    SetName(text.OrNull());
    // Written from the name itself outside the contact list: one text.
    const platform::WStringView shown(firstText.chars, firstText.count);
    if (shown == NameText().View())
      m_displayName = NameText();
    else
      SetDisplayName(firstText.OrNull());
  }
  int32_t preferred = NUMBER_NONE;
  if (version >= 5) {
    std::vector<uint8_t> blob;
    Field company, title;
    uint8_t kind = 0;
    if (!r.Text(company) || !r.Text(title) || !r.Block(blob) || !r.Byte(kind)) return false;
    SetCompany(company.OrNull());
    SetTitle(title.OrNull());
    SetBlob(blob.empty() ? nullptr : blob.data(), static_cast<int32_t>(blob.size()));
    preferred = kind;
  }
  if (preferred == NUMBER_NONE) {
    if (GetFaxNumber()) preferred = NUMBER_FAX;
    else if (GetGeneralNumber()) preferred = NUMBER_GENERAL;
    else if (GetHomeNumber()) preferred = NUMBER_HOME;
    else if (GetWorkNumber()) preferred = NUMBER_WORK;
    else if (GetMobileNumber()) preferred = NUMBER_MOBILE;
    else {
      if (const char16_t* old = GetLegacyNumber()) SetGeneralNumber(old);
      preferred = NUMBER_GENERAL;
    }
  }
  m_nPreferredKind = preferred;
  if (version == 4 && g_bModel50x && GetMemory() == MEMORY_PHONE) SetMemory(MEMORY_CONTACT_LIST);
  if (consumed) *consumed = r.Consumed();
  return true;
}

size_t CPhonebookEntryEx::Write(std::vector<uint8_t>& out) {
  const size_t start = out.size();
  PutInt32(out, GetMemory());
  PutInt32(out, m_nGroup);
  PutInt32(out, GetLocation());
  out.insert(out.end(), m_phoneBlock.data(), m_phoneBlock.data() + kPhoneBlockBytes);
  PutInt32(out, m_nReservedNumber);
  PutInt32(out, m_nOutlookOid);
  PutText(out, GetDisplayName(NAME_ORDER_CURRENT));
  PutText(out, GetLegacyNumber());
  for (const char16_t* t : {GetGeneralNumber(), GetMobileNumber(), GetWorkNumber(), GetFaxNumber(),
                            GetHomeNumber(), GetNote(), GetAddress(), GetEmail(), GetExtraText()})
    PutText(out, t);
  if (const uint8_t* extra = GetExtraBlock()) {
    out.push_back(static_cast<uint8_t>(kExtraBlockBytes));
    out.insert(out.end(), extra, extra + kExtraBlockBytes);
  } else {
    out.push_back(0);
  }
  PutText(out, GetLuid());
  PutText(out, GetFirstName());
  out.push_back(static_cast<uint8_t>(m_nReservedFlag));
  PutText(out, GetName());
  PutText(out, GetCompany());
  PutText(out, GetTitle());
  int32_t blobLength = 0;
  const uint8_t* blob = GetBlob(&blobLength);
  // The count is one byte: a longer block keeps its first 255 bytes.
  size_t n = blob ? std::min<size_t>(static_cast<size_t>(blobLength), 255) : 0;
  out.push_back(static_cast<uint8_t>(n));
  if (n) out.insert(out.end(), blob, blob + n);
  out.push_back(static_cast<uint8_t>(m_nPreferredKind));
  return out.size() - start;
}

// ---------------------------------------------------------------------------
// CPhonebookItem

std::unique_ptr<CPhonebookItem> CPhonebookItem::Parse(const uint8_t* bytes, size_t length, size_t* consumed,
                                                      int32_t version) {
  RecordReader r(bytes, length);
  uint8_t flags[4], hasBackup = 0;
  if (!r.Bytes(flags, 4) || !r.Byte(hasBackup) || hasBackup > 1) return nullptr;
  auto item = std::make_unique<CPhonebookItem>();
  size_t used = 0;
  size_t at = r.Consumed();
  if (!item->m_entry.ParseRecord(bytes + at, length - at, &used, version)) return nullptr;
  at += used;
  if (hasBackup) {
    item->m_pBackup = CPhonebookEntryEx::Parse(bytes + at, length - at, &used, version);
    if (!item->m_pBackup) return nullptr;
    at += used;
  }
  for (int flag = ITEM_TOUCHED; flag <= ITEM_DELETED; ++flag) item->SetFlag(flag, flags[flag]);
  if (version >= 6) {
    if (length - at < 2) return nullptr;
    item->m_nShownKind = bytes[at];
    item->m_nSaveToKind = bytes[at + 1];
    at += 2;
  } else {
    item->m_nShownKind = item->m_entry.m_nPreferredKind;
    item->m_nSaveToKind = SAVE_TO_MOBILE;
  }
  // Fields after the record's end: a tag byte and a text each. Readers
  // that know none of them stop at the kinds, so files keep their version.
  RecordReader extra(bytes + at, version >= 6 ? length - at : 0);
  uint8_t tag = 0;
  size_t known = 0;
  while (extra.Byte(tag)) {
    platform::WString text;
    if (tag != kUnreadNameTag && tag != kBackupUnreadNameTag && tag != kSyncedWithTag) break;  // a later program's: left alone
    if (!extra.Text(text)) return nullptr;
    if (tag == kSyncedWithTag) {
      item->m_syncedWith = text;
    } else {
      CPhonebookEntry* target = tag == kUnreadNameTag ? &item->m_entry : item->m_pBackup.get();
      if (target) target->SetUnreadName(OrNull(text));
    }
    known = extra.Consumed();
  }
  if (consumed) *consumed = at + known;
  return item;
}

size_t CPhonebookItem::Write(std::vector<uint8_t>& out) {
  const size_t start = out.size();
  for (int flag = ITEM_TOUCHED; flag <= ITEM_DELETED; ++flag) out.push_back(GetFlag(flag) ? 1 : 0);
  out.push_back(m_pBackup ? 1 : 0);
  m_entry.Write(out);
  if (m_pBackup) m_pBackup->Write(out);
  out.push_back(static_cast<uint8_t>(m_nShownKind));
  out.push_back(static_cast<uint8_t>(m_nSaveToKind));
  // Only entries that have one: every other record is as before.
  if (const char16_t* raw = m_entry.GetUnreadName()) {
    out.push_back(kUnreadNameTag);
    PutText(out, raw);
  }
  if (const char16_t* raw = m_pBackup ? m_pBackup->GetUnreadName() : nullptr) {
    out.push_back(kBackupUnreadNameTag);
    PutText(out, raw);
  }
  if (!m_syncedWith.empty()) {
    out.push_back(kSyncedWithTag);
    PutText(out, m_syncedWith.c_str());
  }
  return out.size() - start;
}
