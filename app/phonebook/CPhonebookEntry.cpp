/*
 * Implements the phonebook record together with the rules for joining, ordering and copying it.
 * Setters store texts, the extra block and the blob, and getters hand back pointers into that
 * storage or null. Fields that few entries use sit behind one pointer that is made on first need,
 * so reading them never allocates. Changes to the LUID, memory, location or names are reported to
 * the entry's watcher after the new value is in place. The display name and the merged name both
 * go through one joining rule, which falls back on the program-wide order when asked for the
 * current one.
 */
#include "app/phonebook/CPhonebookEntry.h"

#include <algorithm>
#include <cstring>

#include "drivers/core/GsmAlphabet.h"

using platform::WString;
using platform::WStringView;

// 0 is neither 7 nor 8, so until an order is set JoinNames decides by whether the texts are
// simple.
std::atomic<int32_t> g_nNameOrder{0};

namespace {

// Goes through a WString because IsSimpleText takes a bare pointer and a view need not end in a
// null.
bool IsSimple(WStringView text) {
  WString t(text);
  return IsSimpleText(t.c_str());
}

// Takes 64 bits so that the difference of two 32-bit values cannot overflow: 2147483647 - (-1) is
// 2147483648 and gives 1, where 32 bits would not hold it.
int Sign(int64_t d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Present-before-absent, then without case.
int CompareTexts(const char16_t* a, const char16_t* b) {
  // A text only on the left gives 1, so in ascending order the entry without the text comes first.
  if (a && !b) return 1;
  if (!a && b) return -1;
  if (!a) return 0;
  return Sign(platform::CompareNoCase(a, b));
}

}  // namespace

// Both texts must be simple to get the blank. "Ann" and "Lee" give "Ann Lee" for order 7 or 0 and
// "Lee Ann" for order 8. If either text is not simple, order 0 puts the name first and adds no
// blank.
WString JoinNames(WStringView firstName, WStringView name, int32_t order) {
  bool simple = IsSimple(firstName) && IsSimple(name);
  bool firstNameFirst = order == NAME_ORDER_FIRST_NAME_FIRST || (order != NAME_ORDER_NAME_FIRST && simple);
  WString out(firstNameFirst ? firstName : name);
  if (simple) out += u' ';
  out += firstNameFirst ? name : firstName;
  // The cut falls on the joined text, so the second part loses its end first: 200 + 1 + 100
  // characters become 255, keeping 54 of the last 100.
  if (out.size() > kJoinedNameChars) out.resize(kJoinedNameChars);
  return out;
}

// ---------------------------------------------------------------------------
// CPhoneBlock

const uint8_t* CPhoneBlock::data() const {
  // One zero block serves all entries that hold none, so a caller can read 32 bytes without a null
  // check.
  static const uint8_t kNone[kPhoneBlockBytes] = {};
  return m_bytes ? m_bytes->data() : kNone;
}

void CPhoneBlock::Assign(const uint8_t* bytes) {
  if (!bytes || std::all_of(bytes, bytes + kPhoneBlockBytes, [](uint8_t b) { return b == 0; })) {
    m_bytes.reset();
    return;
  }
  // Filled before m_bytes is replaced, because bytes may point into the block held now.
  auto copy = std::make_unique<std::array<uint8_t, kPhoneBlockBytes>>();
  std::memcpy(copy->data(), bytes, kPhoneBlockBytes);
  m_bytes = std::move(copy);
}

// ---------------------------------------------------------------------------
// CPhonebookEntry

void CPhonebookEntry::SetGeneralNumber(const char16_t* t) { Assign(m_general, t); }
void CPhonebookEntry::SetMobileNumber(const char16_t* t) { Assign(m_mobile, t); }
void CPhonebookEntry::SetWorkNumber(const char16_t* t) { Assign(m_work, t); }
void CPhonebookEntry::SetFaxNumber(const char16_t* t) { Assign(m_fax, t); }
void CPhonebookEntry::SetHomeNumber(const char16_t* t) { Assign(m_home, t); }
void CPhonebookEntry::SetNote(const char16_t* t) { AssignRare(&RareFields::note, t); }
void CPhonebookEntry::SetAddress(const char16_t* t) { AssignRare(&RareFields::address, t); }
void CPhonebookEntry::SetEmail(const char16_t* t) { AssignRare(&RareFields::email, t); }
void CPhonebookEntry::SetExtraText(const char16_t* t) { AssignRare(&RareFields::extraText, t); }
// The notice follows the assignment so that the watcher reads the new LUID. It is sent even when
// the text is the same as before.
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
void CPhonebookEntry::SetCompany(const char16_t* t) { AssignRare(&RareFields::company, t); }
void CPhonebookEntry::SetTitle(const char16_t* t) { AssignRare(&RareFields::title, t); }

void CPhonebookEntry::SetUnreadName(const char16_t* t) { AssignRare(&RareFields::unreadName, t); }

// Call only when there is something to store, since it allocates. Readers test m_rare instead.
CPhonebookEntry::RareFields& CPhonebookEntry::Rare() {
  if (!m_rare) m_rare = std::make_unique<RareFields>();
  return *m_rare;
}

// Clearing a text leaves the RareFields in place even if nothing else is in it; Clear and CopyFrom
// are what drop it.
void CPhonebookEntry::AssignRare(platform::SharedText RareFields::*field, const char16_t* text) {
  if (!text || !*text) {
    if (m_rare) ((*m_rare).*field).Clear();
    return;
  }
  (Rare().*field).Assign(text);
}

void CPhonebookEntry::SetExtraBlock(const uint8_t* block) {
  if (!block) {
    if (m_rare) m_rare->extraBlock.reset();
    return;
  }
  // Copied before the old block goes: block may be this entry's own.
  std::array<uint8_t, kExtraBlockBytes> copy;
  std::memcpy(copy.data(), block, kExtraBlockBytes);
  Rare().extraBlock = copy;
}

void CPhonebookEntry::SetBlob(const uint8_t* bytes, int32_t length) {
  if (!bytes || length < 1) {
    if (m_rare) m_rare->blob.reset();
    return;
  }
  // The copy is complete before the old blob is released, so bytes may be what GetBlob returned
  // for this same entry.
  std::vector<uint8_t> copy(bytes, bytes + length);
  Rare().blob = std::move(copy);
}

const char16_t* CPhonebookEntry::GetGeneralNumber() const { return TextOrNull(m_general); }
const char16_t* CPhonebookEntry::GetMobileNumber() const { return TextOrNull(m_mobile); }
const char16_t* CPhonebookEntry::GetWorkNumber() const { return TextOrNull(m_work); }
const char16_t* CPhonebookEntry::GetFaxNumber() const { return TextOrNull(m_fax); }
const char16_t* CPhonebookEntry::GetHomeNumber() const { return TextOrNull(m_home); }
const char16_t* CPhonebookEntry::GetNote() const { return RareText(&RareFields::note); }
const char16_t* CPhonebookEntry::GetAddress() const { return RareText(&RareFields::address); }
const char16_t* CPhonebookEntry::GetEmail() const { return RareText(&RareFields::email); }
const char16_t* CPhonebookEntry::GetExtraText() const { return RareText(&RareFields::extraText); }
const uint8_t* CPhonebookEntry::GetExtraBlock() const {
  // The pointer leads into the entry and ends with the block: removing it, Clear or CopyFrom makes
  // it stale.
  return m_rare && m_rare->extraBlock ? m_rare->extraBlock->data() : nullptr;
}
const char16_t* CPhonebookEntry::GetLuid() const { return TextOrNull(m_luid); }
const char16_t* CPhonebookEntry::GetName() const { return TextOrNull(m_name); }
const char16_t* CPhonebookEntry::GetFirstName() const { return TextOrNull(m_firstName); }
const char16_t* CPhonebookEntry::GetCompany() const { return RareText(&RareFields::company); }
const char16_t* CPhonebookEntry::GetTitle() const { return RareText(&RareFields::title); }

const uint8_t* CPhonebookEntry::GetBlob(int32_t* length) const {
  const bool has = m_rare && m_rare->blob;
  if (length) *length = has ? static_cast<int32_t>(m_rare->blob->size()) : 0;
  return has ? m_rare->blob->data() : nullptr;
}

void CPhonebookEntry::SetMemory(int32_t memory) {
  m_nMemory = memory;
  KeyChanged();
}

void CPhonebookEntry::SetLocation(int32_t location) {
  m_nLocation = location;
  KeyChanged();
}

// A new inline text must be added here and to the array's size, or Clear would leave it standing
// and CopyFrom would not carry it.
platform::SharedText CPhonebookEntry::*const CPhonebookEntry::kInlineTexts[8] = {
    &CPhonebookEntry::m_luid, &CPhonebookEntry::m_general, &CPhonebookEntry::m_mobile,    &CPhonebookEntry::m_work,
    &CPhonebookEntry::m_fax,  &CPhonebookEntry::m_home,    &CPhonebookEntry::m_firstName, &CPhonebookEntry::m_name};

// Holds back key notices while several key fields change, then sends one, so the watcher does not
// refile the entry under a half-changed key.
class CPhonebookEntry::KeyNoticeBatch {
 public:
  // Only the batch that found the flag down is the outer one. A nested batch neither lowers the
  // flag nor sends a notice.
  explicit KeyNoticeBatch(CPhonebookEntry& entry) : m_entry(entry), m_bOuter(!entry.m_bHoldKeyNotice) {
    entry.m_bHoldKeyNotice = true;
  }
  ~KeyNoticeBatch() {
    if (!m_bOuter) return;
    // Lowered first, since KeyChanged stays silent while the flag is up.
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
  // The fields below are written directly, not through SetMemory or SetLocation, so the batch's
  // closing notice is what tells the watcher of them.
  KeyNoticeBatch batch(*this);
  for (platform::SharedText CPhonebookEntry::*text : kInlineTexts) (this->*text).Clear();
  // Name notices are not held by the batch: this one goes out at once, with the names already
  // empty but the memory and location still the old ones.
  NameChanged();
  m_rare.reset();
  m_nGroup = 0;
  m_nLocation = -1;
  m_phoneBlock.Clear();
  m_nReservedNumber = 0;
  m_nOutlookOid = -1;
  m_nMemory = MEMORY_SIM;
}

void CPhonebookEntry::CopyFrom(const CPhonebookEntry& o) {
  if (&o == this) return;
  KeyNoticeBatch batch(*this);
  // The texts are shared, not copied.
  for (platform::SharedText CPhonebookEntry::*text : kInlineTexts) this->*text = o.*text;
  // Each entry owns its RareFields, so setting a rare field in one does not change the other.
  m_rare = o.m_rare ? std::make_unique<RareFields>(*o.m_rare) : nullptr;
  m_nMemory = o.m_nMemory;
  m_nLocation = o.m_nLocation;
  m_nPreferredKind = o.m_nPreferredKind;
  m_nGroup = o.m_nGroup;
  m_phoneBlock = o.m_phoneBlock;
  m_nReservedNumber = o.m_nReservedNumber;
  m_nOutlookOid = o.m_nOutlookOid;
  m_nReservedFlag = o.m_nReservedFlag;
  // Sent when all fields are in place; the key notice follows as the batch ends.
  NameChanged();
}

// The first difference decides: location 3 against 5 gives -1 whatever the names are. Texts are
// compared without case, so 0 does not mean that they are identical.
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
    if (int d = WStringView(GetUnreadName() ? GetUnreadName() : u"").compare(o.GetUnreadName() ? o.GetUnreadName() : u""))
      return Sign(d);
  int32_t la = 0, lb = 0;
  const uint8_t* a = GetBlob(&la);
  const uint8_t* b = o.GetBlob(&lb);
  if (a && !b) return 1;
  if (!a && b) return -1;
  if (!a) return 0;
  // Over the shorter block only, so a shorter other block is never read past.
  if (int d = std::memcmp(a, b, static_cast<size_t>(std::min(la, lb)))) return Sign(d);
  // Equal up to the shorter length, the longer blob is the greater: {1, 2} against {1, 2, 3}
  // compares two bytes as equal, then 2 - 3 gives -1.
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

// True says that the kind is known, not that a number is now there: a null number clears the field
// and still gives true. Keep the cases in step with NumberOfKind.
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

// The result points into m_displayName, so the next call or SetDisplayName may make it stale.
// Outside the contact list the first name is ignored.
const char16_t* CPhonebookEntryEx::GetDisplayName(int32_t order) {
  if (order == NAME_ORDER_CURRENT) order = g_nNameOrder;
  // A name shown as it stands is the name's own text, shared.
  if (GetMemory() != MEMORY_CONTACT_LIST) {
    m_displayName = NameText();
  } else {
    const char16_t* first = GetFirstName();
    const char16_t* name = GetName();
    if (first && name)
      m_displayName.Assign(JoinNames(first, name, order));
    else if (first || name)
      m_displayName = first ? FirstNameText() : NameText();
  }
  return TextOrNull(m_displayName);
}

// Folds the first name into the name for memories that keep only one: "Ann" and "Lee" with order 7
// leave the name "Ann Lee" and no first name. A second call finds no first name and keeps the name
// as it is.
void CPhonebookEntryEx::MergeNames(int32_t order) {
  if (GetMemory() == MEMORY_CONTACT_LIST) return;
  if (order == NAME_ORDER_CURRENT) order = g_nNameOrder;
  const char16_t* first = GetFirstName();
  const char16_t* name = GetName();
  if (first && name) {
    // Joined into a string of its own first, because name points into the text that SetName
    // replaces.
    WString joined = JoinNames(first, name, order);
    SetName(joined.c_str());
  } else if (first) {
    SetNameText(FirstNameText());
  }
  // Must come last, as first points into this text. Left standing, the first name would be joined
  // in again by the next merge.
  SetFirstName(nullptr);
}
