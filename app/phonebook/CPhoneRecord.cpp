#include "app/phonebook/CPhoneRecord.h"

#include <cstring>
#include <functional>
#include <vector>

#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/CPhonebookItem.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneGlobals.h"
#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/PhonebookText.h"

using platform::WString;
using platform::WStringView;

namespace {

// The number fields in the order they become sub-fields, with their
// sub-field subtype and NumberKind.
struct NumberField {
  int32_t subtype;
  int32_t kind;
};
constexpr NumberField kNumberFields[] = {
    {PBN_GENERAL, NUMBER_GENERAL}, {PBN_MOBILE, NUMBER_MOBILE}, {PBN_WORK, NUMBER_WORK},
    {PBN_FAX, NUMBER_FAX},         {PBN_HOME, NUMBER_HOME},
};

int32_t KindOfSubtype(int32_t subtype) {
  switch (subtype) {
    case PBN_HOME: return NUMBER_HOME;
    case PBN_MOBILE: return NUMBER_MOBILE;
    case PBN_FAX: return NUMBER_FAX;
    case PBN_WORK: return NUMBER_WORK;
    default: return NUMBER_GENERAL;
  }
}

void SetNumberOfKind(CPhonebookEntry* e, int32_t kind, const char16_t* text) {
  switch (kind) {
    case NUMBER_WORK: e->SetWorkNumber(text); break;
    case NUMBER_HOME: e->SetHomeNumber(text); break;
    case NUMBER_FAX: e->SetFaxNumber(text); break;
    case NUMBER_MOBILE: e->SetMobileNumber(text); break;
    default: e->SetGeneralNumber(text); break;
  }
}

// The low byte of each character, as the phone's 8-bit fields take them.
void Narrow(const char16_t* text, char* out, size_t capacity) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < capacity; ++n) out[n] = static_cast<char>(text[n] & 0xFF);
  out[n] = 0;
}

WString Widen(const char* text, size_t capacity) {
  WString out;
  for (size_t i = 0; i < capacity && text[i]; ++i) out += static_cast<char16_t>(static_cast<uint8_t>(text[i]));
  return out;
}

WString Field(const char16_t* text, size_t capacity) { return WString(text, platform::TextLength(text, capacity)); }

const char16_t* OrNull(const WString& s) { return s.empty() ? nullptr : s.c_str(); }

// The number the phone's single number field holds: the preferred kind's,
// else the first number present, so an entry never goes out without the
// number it has.
int32_t MainNumberKind(const CPhonebookEntry& e) {
  if (NumberOfKind(e, e.m_nPreferredKind)) return e.m_nPreferredKind;
  for (const NumberField& f : kNumberFields)
    if (NumberOfKind(e, f.kind)) return f.kind;
  return NUMBER_NONE;
}

// A phone text that is exactly the handheld's text as the phone cuts it is
// no change; any other difference (a name that grew or shrank) is.
void MergeText(CPhonebookEntry* e, const char16_t* (CPhonebookEntry::*get)() const,
               void (CPhonebookEntry::*set)(const char16_t*), const WString& phone,
               const std::function<WString(WStringView)>& cut) {
  const char16_t* mine = (e->*get)();
  if (mine && !phone.empty() && cut(mine) == phone) return;
  (e->*set)(OrNull(phone));
}

bool IsNumberSeparator(char16_t c) { return c == ' ' || c == '-' || c == '.' || c == '/' || c == '(' || c == ')'; }

// Numbers that differ only in the grouping a phone shows are the same.
bool SameDialNumber(const char16_t* a, const char16_t* b) {
  if (!a || !b) return a == b;
  for (;;) {
    while (*a && IsNumberSeparator(*a)) ++a;
    while (*b && IsNumberSeparator(*b)) ++b;
    if (*a != *b) return false;
    if (!*a) return true;
    ++a, ++b;
  }
}

void MergeNumber(CPhonebookEntry* e, int32_t kind, const char16_t* number) {
  if (number && SameDialNumber(NumberOfKind(*e, kind), number)) return;
  SetNumberOfKind(e, kind, number);
}

}  // namespace

CPhoneRecord::CPhoneRecord() { std::memset(&m_record, 0, sizeof m_record); }

CPhoneRecord::CPhoneRecord(const PhonebookRecord& record) {
  std::memcpy(&m_record, &record, sizeof m_record);
  m_record.next = nullptr;
}

int32_t CPhoneRecord::GetId() { return MakeLocationId(m_record.location, m_record.memory); }

void CPhoneRecord::SetId(int32_t id) {
  m_record.location = id & 0xFFFF;
  uint32_t u = static_cast<uint32_t>(id);
  if (u - kPhoneLocationBit <= 0xFFFF)
    m_record.memory = MEMORY_PHONE;
  else if (u - kSimLocationBit <= 0xFFFF)
    m_record.memory = MEMORY_SIM;
}

bool CPhoneRecord::MultiNumberMode() const {
  return m_record.memory == MEMORY_PHONE && HasProfileCapability(g_pProfile, CAP_MULTI_FIELD_ENTRIES);
}

void CPhoneRecord::CopyFrom(CLocalItem* item) {
  if (!item) return;
  CPhonebookEntryEx scratch;
  item->ToEntry(&scratch);
  int32_t location = m_record.location;
  FromEntry(&scratch);
  m_record.location = location;
}

void CPhoneRecord::FromEntry(const CPhonebookEntry* e) {
  if (!e) return;
  PhonebookRecord& r = m_record;
  platform::CopyText(r.luid, kPbLuidUnits, e->GetLuid() ? WStringView(e->GetLuid()) : WStringView());
  r.location = e->GetLocation();
  static_assert(sizeof r.phoneBlock == kPhoneBlockBytes);
  std::memcpy(r.phoneBlock, e->m_phoneBlock.data(), sizeof r.phoneBlock);
  r.deleted = 0;
  r.group = e->m_nGroup;
  platform::CopyText(r.name, kPbNameUnits, e->GetName() ? WStringView(e->GetName()) : WStringView());
  m_entryName = e->GetName() ? e->GetName() : u"";
  // The phone's unread name stays unread until the entry brings a name: an
  // entry without one never empties it, whether read in this run or kept
  // with the entry from an earlier one.
  if (r.name[0]) {
    r.nameUnread = 0;
    r.rawName[0] = 0;
  } else if (const char16_t* raw = e->GetUnreadName()) {
    r.nameUnread = 1;
    Narrow(raw, r.rawName, sizeof r.rawName);
  }

  r.itemCount = 0;
  std::memset(r.items, 0, sizeof r.items);
  if (MultiNumberMode()) {
    for (const NumberField& f : kNumberFields) {
      const char16_t* number = NumberOfKind(*e, f.kind);
      if (!number || r.itemCount >= static_cast<int32_t>(kPbItemCount)) continue;
      PhonebookRecordItem& item = r.items[r.itemCount++];
      item.kind = PBI_NUMBER;
      item.subtype = f.subtype;
      Narrow(number, item.text, sizeof item.text);
    }
    const std::pair<int32_t, const char16_t*> texts[] = {
        {PBI_TEXT9, e->GetAddress()}, {PBI_EMAIL, e->GetEmail()}, {PBI_TEXT10, e->GetNote()}};
    for (const auto& [kind, text] : texts) {
      if (!text || r.itemCount >= static_cast<int32_t>(kPbItemCount)) continue;
      PhonebookRecordItem& item = r.items[r.itemCount++];
      item.kind = kind;
      item.subtype = PBN_GENERAL;
      platform::CopyText(item.wtext, kPbItemMaxChars16 + 1, text);
    }
  }
  // A number cleared on the handheld is cleared on the phone too.
  Narrow(NumberOfKind(*e, MainNumberKind(*e)), r.number, sizeof r.number);
}

void CPhoneRecord::ToEntry(CPhonebookEntry* e) {
  if (!e) return;
  const PhonebookRecord& r = m_record;
  e->SetMemory(r.memory);
  WString luid = Field(r.luid, kPbLuidUnits);
  e->SetLuid(OrNull(luid));
  e->SetLocation(r.location);
  e->m_phoneBlock.Assign(r.phoneBlock);
  e->m_nGroup = r.group;
  WString name = Field(r.name, kPbNameUnits);
  e->SetName(OrNull(name));
  e->SetUnreadName(r.nameUnread ? OrNull(Widen(r.rawName, sizeof r.rawName)) : nullptr);
  WString main = Widen(r.number, sizeof r.number);

  bool numberItem = false;
  if (MultiNumberMode()) {
    int32_t count = r.itemCount < 0 ? 0 : r.itemCount > int32_t(kPbItemCount) ? int32_t(kPbItemCount) : r.itemCount;
    for (int32_t i = 0; i < count; ++i) {
      const PhonebookRecordItem& item = r.items[i];
      if (item.kind == PBI_NUMBER) {
        WString number = Widen(item.text, sizeof item.text);
        int32_t kind = KindOfSubtype(item.subtype);
        SetNumberOfKind(e, kind, OrNull(number));
        numberItem = true;
        if (!number.empty() && number == main) e->m_nPreferredKind = kind;
        continue;
      }
      WString text = Field(item.wtext, kPbItemTextBytes / 2);
      if (item.kind == PBI_EMAIL) e->SetEmail(OrNull(text));
      else if (item.kind == PBI_TEXT9) e->SetAddress(OrNull(text));
      else if (item.kind == PBI_TEXT10) e->SetNote(OrNull(text));
    }
  }
  // A phone memory entry that came back without number fields (the model
  // reads only the main number) still has its number.
  if (!numberItem) {
    e->SetGeneralNumber(OrNull(main));
    e->m_nPreferredKind = NUMBER_GENERAL;
  }
}

void CPhoneRecord::MergeInto(CPhonebookEntry* e) {
  if (!e) return;
  CPhonebookEntryEx phone;
  ToEntry(&phone);
  e->m_nGroup = phone.m_nGroup;
  e->m_phoneBlock = phone.m_phoneBlock;
  if (phone.GetLuid()) e->SetLuid(phone.GetLuid());
  const int32_t limit = m_nNameLimit;
  const uint32_t charsets = m_nCharsets;
  if (m_record.nameUnread) {
    // A name the phone sent but the driver could not read: a name the
    // handheld had in step stands for it. Where the handheld knows the
    // phone's name only as unread, the phone holds that unread name (or a
    // newer one), and not a name typed over it since.
    if (!e->GetName() || e->GetUnreadName()) {
      e->SetName(nullptr);
      e->SetUnreadName(OrNull(Widen(m_record.rawName, sizeof m_record.rawName)));
    }
  } else {
    const WString read = Field(m_record.name, kPbNameUnits);
    // A name read with the phone's "?" for letters it could not send is no
    // change of a whole name it stands for.
    if (!m_record.nameReplaced || !e->GetName() || !MayStandFor(read, e->GetName(), limit, charsets))
      MergeText(e, &CPhonebookEntry::GetName, &CPhonebookEntry::SetName, read, [limit, charsets](WStringView mine) {
        return PhoneCut(mine.substr(0, kPbNameUnits - 1), limit, charsets);
      });
    e->SetUnreadName(nullptr);
  }

  int32_t count = m_record.itemCount < 0 ? 0 : m_record.itemCount > int32_t(kPbItemCount) ? int32_t(kPbItemCount) : m_record.itemCount;
  bool numberItems = false;
  bool textItems[3] = {false, false, false};  // address, e-mail, note
  if (MultiNumberMode())
    for (int32_t i = 0; i < count; ++i) {
      int32_t kind = m_record.items[i].kind;
      numberItems |= kind == PBI_NUMBER;
      if (kind == PBI_TEXT9) textItems[0] = true;
      if (kind == PBI_EMAIL) textItems[1] = true;
      if (kind == PBI_TEXT10) textItems[2] = true;
    }

  if (numberItems) {
    // Every number the phone lists; one it lacks was cleared there, unless
    // the sub-fields ran out before it.
    bool complete = count < static_cast<int32_t>(kPbItemCount);
    for (const NumberField& f : kNumberFields) {
      const char16_t* number = NumberOfKind(phone, f.kind);
      if (number || complete) MergeNumber(e, f.kind, number);
    }
    if (phone.m_nPreferredKind != NUMBER_NONE) e->m_nPreferredKind = phone.m_nPreferredKind;
  } else {
    // One number: it stays in the field it came from on the handheld.
    int32_t kind = MainNumberKind(*e);
    const char16_t* number = phone.GetGeneralNumber();
    if (kind == NUMBER_NONE) {
      if (number) {
        e->SetGeneralNumber(number);
        e->m_nPreferredKind = NUMBER_GENERAL;
      }
    } else {
      MergeNumber(e, kind, number);
    }
  }
  // Texts only where the phone sent them; a 30-character cut is no change.
  WString texts[3];
  if (const char16_t* t = phone.GetAddress()) texts[0] = t;
  if (const char16_t* t = phone.GetEmail()) texts[1] = t;
  if (const char16_t* t = phone.GetNote()) texts[2] = t;
  auto cut30 = [](WStringView mine) { return WString(mine.substr(0, kPbItemMaxChars16)); };
  if (textItems[0]) MergeText(e, &CPhonebookEntry::GetAddress, &CPhonebookEntry::SetAddress, texts[0], cut30);
  if (textItems[1]) MergeText(e, &CPhonebookEntry::GetEmail, &CPhonebookEntry::SetEmail, texts[1], cut30);
  if (textItems[2]) MergeText(e, &CPhonebookEntry::GetNote, &CPhonebookEntry::SetNote, texts[2], cut30);
}

WString CPhoneRecord::PhoneCut(WStringView name, int32_t limit, uint32_t charsets) {
  if (charsets) return EncodePhonebookName(name, charsets, limit).kept;
  WString text(name);
  if (limit <= 0) return text;
  if (!IsGsmEncodable(text.c_str())) {
    // As UCS2 the driver keeps half the text length less one.
    size_t keep = limit / 2 > 1 ? static_cast<size_t>(limit / 2 - 1) : 1;
    return text.substr(0, keep);
  }
  // Septets: an extension character takes two.
  std::vector<uint8_t> gsm(text.size() * 2 + 1);
  for (size_t n = text.size(); n > 0; --n) {
    WString head = text.substr(0, n);
    if (Ucs2ToGsm(head.c_str(), gsm.data(), gsm.size()) <= limit) return head;
  }
  return WString();
}

bool CPhoneRecord::MayStandFor(WStringView read, WStringView name, int32_t limit, uint32_t charsets) {
  const bool latin1 = (charsets & PCS_READ_8859_1) != 0;
  auto lacked = [latin1](char16_t c) {
    const char16_t one[2] = {c, 0};
    return latin1 ? c > 0xFF : !IsGsmEncodable(one);
  };
  // Cut: the phone holds no more than its text length.
  if (read.size() > name.size() || (read.size() < name.size() && (limit <= 0 || read.size() < size_t(limit))))
    return false;
  for (size_t i = 0; i < read.size(); ++i)
    if (read[i] != name[i] && (read[i] != u'?' || !lacked(name[i]))) return false;
  return true;
}

void CPhoneRecord::SetFlag(int32_t flag, ItemFlagValue value) {
  if (flag == ITEM_TOUCHED) m_bTouched = value ? 1 : 0;
  else if (flag == ITEM_DELETED) m_bDeleted = value ? 1 : 0;
}

ItemFlagValue CPhoneRecord::GetFlag(int32_t flag) {
  if (flag == ITEM_TOUCHED) return m_bTouched;
  if (flag == ITEM_DELETED) return m_bDeleted;
  return 0;
}

const LuidKey* CPhoneRecord::GetLuid() {
  static LuidKey holder;
  holder.index = -1;
  holder.text = Field(m_record.luid, kPbLuidUnits);
  return holder.text.empty() ? nullptr : &holder;
}

void CPhoneRecord::SetLuid(const LuidKey* key) {
  platform::CopyText(m_record.luid, kPbLuidUnits, key ? WStringView(key->text) : WStringView());
}
