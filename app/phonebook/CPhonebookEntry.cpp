#include "app/phonebook/CPhonebookEntry.h"

#include <algorithm>
#include <cstring>

#include "drivers/core/GsmAlphabet.h"

using platform::WString;
using platform::WStringView;

std::atomic<int32_t> g_nNameOrder{0};

namespace {

bool IsSimple(WStringView text) {
  WString t(text);
  return IsSimpleText(t.c_str());
}

int Sign(int64_t d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Present-before-absent, then without case.
int CompareTexts(const char16_t* a, const char16_t* b) {
  if (a && !b) return 1;
  if (!a && b) return -1;
  if (!a) return 0;
  return Sign(platform::CompareNoCase(a, b));
}

}  // namespace

WString JoinNames(WStringView firstName, WStringView name, int32_t order) {
  bool simple = IsSimple(firstName) && IsSimple(name);
  bool firstNameFirst = order == NAME_ORDER_FIRST_NAME_FIRST || (order != NAME_ORDER_NAME_FIRST && simple);
  WString out(firstNameFirst ? firstName : name);
  if (simple) out += u' ';
  out += firstNameFirst ? name : firstName;
  if (out.size() > kJoinedNameChars) out.resize(kJoinedNameChars);
  return out;
}

// ---------------------------------------------------------------------------
// CPhonebookEntry

void CPhonebookEntry::SetGeneralNumber(const char16_t* t) { Assign(m_general, t); }
void CPhonebookEntry::SetMobileNumber(const char16_t* t) { Assign(m_mobile, t); }
void CPhonebookEntry::SetWorkNumber(const char16_t* t) { Assign(m_work, t); }
void CPhonebookEntry::SetFaxNumber(const char16_t* t) { Assign(m_fax, t); }
void CPhonebookEntry::SetHomeNumber(const char16_t* t) { Assign(m_home, t); }
void CPhonebookEntry::SetNote(const char16_t* t) { Assign(m_note, t); }
void CPhonebookEntry::SetAddress(const char16_t* t) { Assign(m_address, t); }
void CPhonebookEntry::SetEmail(const char16_t* t) { Assign(m_email, t); }
void CPhonebookEntry::SetExtraText(const char16_t* t) { Assign(m_extraText, t); }
void CPhonebookEntry::SetLuid(const char16_t* t) {
  Assign(m_luid, t);
  KeyChanged();
}
void CPhonebookEntry::SetName(const char16_t* t) {
  Assign(m_name, t);
  NameChanged();
}
void CPhonebookEntry::SetFirstName(const char16_t* t) {
  Assign(m_firstName, t);
  NameChanged();
}
void CPhonebookEntry::SetCompany(const char16_t* t) { Assign(m_company, t); }
void CPhonebookEntry::SetTitle(const char16_t* t) { Assign(m_title, t); }

void CPhonebookEntry::SetExtraBlock(const uint8_t* block) {
  if (!block) {
    m_extraBlock.reset();
    return;
  }
  m_extraBlock.emplace();
  std::memcpy(m_extraBlock->data(), block, kExtraBlockBytes);
}

void CPhonebookEntry::SetBlob(const uint8_t* bytes, int32_t length) {
  if (!bytes || length < 1) {
    m_blob.reset();
    return;
  }
  m_blob.emplace(bytes, bytes + length);
}

const char16_t* CPhonebookEntry::GetGeneralNumber() const { return TextOrNull(m_general); }
const char16_t* CPhonebookEntry::GetMobileNumber() const { return TextOrNull(m_mobile); }
const char16_t* CPhonebookEntry::GetWorkNumber() const { return TextOrNull(m_work); }
const char16_t* CPhonebookEntry::GetFaxNumber() const { return TextOrNull(m_fax); }
const char16_t* CPhonebookEntry::GetHomeNumber() const { return TextOrNull(m_home); }
const char16_t* CPhonebookEntry::GetNote() const { return TextOrNull(m_note); }
const char16_t* CPhonebookEntry::GetAddress() const { return TextOrNull(m_address); }
const char16_t* CPhonebookEntry::GetEmail() const { return TextOrNull(m_email); }
const char16_t* CPhonebookEntry::GetExtraText() const { return TextOrNull(m_extraText); }
const uint8_t* CPhonebookEntry::GetExtraBlock() const { return m_extraBlock ? m_extraBlock->data() : nullptr; }
const char16_t* CPhonebookEntry::GetLuid() const { return TextOrNull(m_luid); }
const char16_t* CPhonebookEntry::GetName() const { return TextOrNull(m_name); }
const char16_t* CPhonebookEntry::GetFirstName() const { return TextOrNull(m_firstName); }
const char16_t* CPhonebookEntry::GetCompany() const { return TextOrNull(m_company); }
const char16_t* CPhonebookEntry::GetTitle() const { return TextOrNull(m_title); }

const uint8_t* CPhonebookEntry::GetBlob(int32_t* length) const {
  if (length) *length = m_blob ? static_cast<int32_t>(m_blob->size()) : 0;
  return m_blob ? m_blob->data() : nullptr;
}

void CPhonebookEntry::SetMemory(int32_t memory) {
  m_nMemory = memory;
  KeyChanged();
}

void CPhonebookEntry::SetLocation(int32_t location) {
  m_nLocation = location;
  KeyChanged();
}

class CPhonebookEntry::KeyNoticeBatch {
 public:
  explicit KeyNoticeBatch(CPhonebookEntry& entry) : m_entry(entry), m_bOuter(!entry.m_bHoldKeyNotice) {
    entry.m_bHoldKeyNotice = true;
  }
  ~KeyNoticeBatch() {
    if (!m_bOuter) return;
    m_entry.m_bHoldKeyNotice = false;
    m_entry.KeyChanged();
  }
  KeyNoticeBatch(const KeyNoticeBatch&) = delete;
  KeyNoticeBatch& operator=(const KeyNoticeBatch&) = delete;

 private:
  CPhonebookEntry& m_entry;
  bool m_bOuter;
};
int32_t CPhonebookEntry::GetMemory() const { return m_nMemory; }

void CPhonebookEntry::Clear() {
  KeyNoticeBatch batch(*this);
  for (WString* s : {&m_luid, &m_general, &m_mobile, &m_work, &m_fax, &m_home, &m_note, &m_address, &m_email,
                     &m_extraText, &m_firstName, &m_name, &m_company, &m_title, &m_unreadName})
    s->clear();
  NameChanged();
  m_extraBlock.reset();
  m_blob.reset();
  m_nGroup = 0;
  m_nLocation = -1;
  std::memset(m_phoneBlock, 0, sizeof m_phoneBlock);
  m_nReservedNumber = 0;
  m_nOutlookOid = -1;
  m_nMemory = MEMORY_SIM;
}

void CPhonebookEntry::CopyFrom(const CPhonebookEntry& o) {
  if (&o == this) return;
  KeyNoticeBatch batch(*this);
  Clear();
  SetFirstName(o.GetFirstName());
  SetName(o.GetName());
  SetMemory(o.GetMemory());
  m_nPreferredKind = o.m_nPreferredKind;
  m_nGroup = o.m_nGroup;
  m_nLocation = o.m_nLocation;
  std::memcpy(m_phoneBlock, o.m_phoneBlock, sizeof m_phoneBlock);
  SetGeneralNumber(o.GetGeneralNumber());
  SetMobileNumber(o.GetMobileNumber());
  SetWorkNumber(o.GetWorkNumber());
  SetFaxNumber(o.GetFaxNumber());
  SetHomeNumber(o.GetHomeNumber());
  SetNote(o.GetNote());
  SetAddress(o.GetAddress());
  SetEmail(o.GetEmail());
  SetExtraText(o.GetExtraText());
  SetExtraBlock(o.GetExtraBlock());
  m_nReservedNumber = o.m_nReservedNumber;
  m_nOutlookOid = o.m_nOutlookOid;
  SetLuid(o.GetLuid());
  m_nReservedFlag = o.m_nReservedFlag;
  SetCompany(o.GetCompany());
  SetTitle(o.GetTitle());
  int32_t length = 0;
  const uint8_t* blob = o.GetBlob(&length);
  SetBlob(blob, length);
  SetUnreadName(o.GetUnreadName());
}

int CPhonebookEntry::Compare(const CPhonebookEntry& o) const {
  if (int d = Sign(int64_t{GetMemory()} - o.GetMemory())) return d;
  if (int d = Sign(int64_t{m_nLocation} - o.m_nLocation)) return d;
  if (int d = Sign(int64_t{m_nGroup} - o.m_nGroup)) return d;
  if (int d = Sign(int64_t{m_nReservedNumber} - o.m_nReservedNumber)) return d;
  const std::pair<const char16_t*, const char16_t*> texts[] = {
      {GetName(), o.GetName()},           {GetFirstName(), o.GetFirstName()},
      {GetGeneralNumber(), o.GetGeneralNumber()}, {GetMobileNumber(), o.GetMobileNumber()},
      {GetWorkNumber(), o.GetWorkNumber()}, {GetFaxNumber(), o.GetFaxNumber()},
      {GetHomeNumber(), o.GetHomeNumber()}, {GetNote(), o.GetNote()},
      {GetAddress(), o.GetAddress()},     {GetEmail(), o.GetEmail()},
      {GetCompany(), o.GetCompany()},     {GetTitle(), o.GetTitle()},
  };
  for (const auto& [a, b] : texts)
    if (int d = CompareTexts(a, b)) return d;
  // Byte for byte: it is what the phone sent, not a name.
  if (!GetName() && !o.GetName())
    if (int d = m_unreadName.compare(o.m_unreadName)) return Sign(d);
  int32_t la = 0, lb = 0;
  const uint8_t* a = GetBlob(&la);
  const uint8_t* b = o.GetBlob(&lb);
  if (a && !b) return 1;
  if (!a && b) return -1;
  if (!a) return 0;
  // Over the shorter block only, so a shorter other block is never read past.
  if (int d = std::memcmp(a, b, static_cast<size_t>(std::min(la, lb)))) return Sign(d);
  return Sign(int64_t{la} - lb);
}

// ---------------------------------------------------------------------------
// CPhonebookEntryEx

const char16_t* NumberOfKind(const CPhonebookEntry& e, int32_t kind) {
  switch (kind) {
    case NUMBER_GENERAL: return e.GetGeneralNumber();
    case NUMBER_WORK: return e.GetWorkNumber();
    case NUMBER_HOME: return e.GetHomeNumber();
    case NUMBER_FAX: return e.GetFaxNumber();
    case NUMBER_MOBILE: return e.GetMobileNumber();
    default: return nullptr;
  }
}

bool SetNumberOfKind(CPhonebookEntry& e, int32_t kind, const char16_t* number) {
  switch (kind) {
    case NUMBER_GENERAL: e.SetGeneralNumber(number); return true;
    case NUMBER_WORK: e.SetWorkNumber(number); return true;
    case NUMBER_HOME: e.SetHomeNumber(number); return true;
    case NUMBER_FAX: e.SetFaxNumber(number); return true;
    case NUMBER_MOBILE: e.SetMobileNumber(number); return true;
    default: return false;
  }
}

const char16_t* CPhonebookEntryEx::GetDisplayName(int32_t order) {
  if (order == NAME_ORDER_CURRENT) order = g_nNameOrder;
  const char16_t* name = GetName();
  if (GetMemory() != MEMORY_CONTACT_LIST) {
    Assign(m_displayName, name);
  } else {
    const char16_t* first = GetFirstName();
    if (first && name)
      m_displayName = JoinNames(first, name, order);
    else if (first || name)
      Assign(m_displayName, first ? first : name);
  }
  return TextOrNull(m_displayName);
}

void CPhonebookEntryEx::MergeNames(int32_t order) {
  if (GetMemory() == MEMORY_CONTACT_LIST) return;
  if (order == NAME_ORDER_CURRENT) order = g_nNameOrder;
  const char16_t* first = GetFirstName();
  const char16_t* name = GetName();
  if (first && name) {
    WString joined = JoinNames(first, name, order);
    SetName(joined.c_str());
  } else if (first) {
    WString f(first);
    SetName(f.c_str());
  }
  SetFirstName(nullptr);
}
