#include "app/phonebook/CVCardItem.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/CVCardFieldSettings.h"
#include "drivers/core/GsmAlphabet.h"
#include "platform/core/Debug.h"
#include "vcard/VCard.h"
#include "vcard/VersitParser.h"

namespace {

constexpr int kResting = 1252;

// Where the LUID line lies in a card text.
struct LuidLine {
  size_t start = std::string::npos;  // first byte of the line
  size_t value = 0;                  // first byte of the value
  size_t valueEnd = 0;               // the line end (CR or LF) or the text's end
  size_t end = 0;                    // after the line end
};

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = text[at + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != word[i]) return false;
  }
  return true;
}

LuidLine FindLuidLine(std::string_view text) {
  LuidLine line;
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    size_t next = eol == std::string::npos ? text.size() : eol + 1;
    size_t contentEnd = eol == std::string::npos ? text.size() : (eol > at && text[eol - 1] == '\r' ? eol - 1 : eol);
    constexpr std::string_view kName = "X-IRMC-LUID";
    if (StartsWithNoCase(text, at, kName) && at + kName.size() < contentEnd &&
        (text[at + kName.size()] == ':' || text[at + kName.size()] == ';')) {
      size_t colon = text.find(':', at + kName.size());
      if (colon != std::string::npos && colon < contentEnd) {
        line.start = at;
        line.value = colon + 1;
        line.valueEnd = contentEnd;
        line.end = next;
        return line;
      }
    }
    at = next;
  }
  return line;
}

platform::WString Cut(const char16_t* text, int32_t maxLength) {
  platform::WString s = text ? text : u"";
  if (maxLength >= 0 && s.size() > static_cast<size_t>(maxLength)) {
    size_t n = static_cast<size_t>(maxLength);
    if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;  // never half a pair
    s.resize(n);
  }
  return s;
}

bool Present(const char16_t* text) { return text && text[0]; }

// Adds to the card in the card code page while a text is not simple text,
// and back on the resting page after.
template <class Add>
void WithCharset(VObj& card, bool simple, Add add) {
  card.useCodePage(simple ? kResting : VCardFieldSettings().CodePage());
  add();
  card.useCodePage(kResting);
}

// Text that needs no charset. Any other letter goes in the card code page,
// so that a phone storing UTF-8 (or UCS-2) gets it in that form, labelled.
bool Simple(const char16_t* text) {
  if (!text) return true;
  if (!IsSimpleText(text)) return false;
  for (const char16_t* p = text; *p; ++p)
    if (*p >= 0x80) return false;
  return true;
}
bool Simple(const char16_t* a, const char16_t* b) { return Simple(a) && Simple(b); }

// One property of a card text as the phone wrote it: its physical lines,
// folded, quoted-printable and base64 continuations included.
struct RawProperty {
  std::string name;  // upper case, without group prefix and parameters
  std::vector<std::string> lines;
  bool base64 = false;
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::vector<RawProperty> SplitProperties(std::string_view text) {
  std::vector<RawProperty> out;
  bool quotedOpen = false;  // the last line ended in a quoted-printable soft break
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    size_t next = eol == std::string::npos ? text.size() : eol + 1;
    std::string_view line = text.substr(at, (eol == std::string::npos ? text.size() : eol) - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = next;
    RawProperty* last = out.empty() ? nullptr : &out.back();
    bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    bool inBase64 = last && last->base64 && !last->lines.back().empty() && line.find(':') == std::string::npos;
    if (last && (folded || quotedOpen || inBase64)) {
      last->lines.emplace_back(line);
      quotedOpen = quotedOpen && !line.empty() && line.back() == '=';
      continue;
    }
    quotedOpen = false;
    if (line.empty()) continue;
    size_t colon = line.find(':');
    std::string head = Upper(line.substr(0, colon));
    std::string name = head.substr(0, head.find(';'));
    if (size_t dot = name.find('.'); dot != std::string::npos) name.erase(0, dot + 1);
    if (name == "END") break;
    RawProperty property;
    property.name = name;
    property.lines.emplace_back(line);
    property.base64 = head.find("BASE64") != std::string::npos || head.find("ENCODING=B;") != std::string::npos ||
                      (head.size() >= 11 && head.compare(head.size() - 11, 11, "ENCODING=B") == 0);
    quotedOpen = head.find("QUOTED-PRINTABLE") != std::string::npos && line.back() == '=';
    out.push_back(std::move(property));
  }
  return out;
}

// Properties an entry field writes under the present field settings; the
// phone's own are all others.
bool Modelled(const std::string& name) {
  using G = CVCardFieldSettings;
  const G& settings = VCardFieldSettings();
  static const char* const kAlways[] = {"BEGIN", "END", "VERSION", "N", "TEL", "X-IRMC-LUID"};
  for (const char* p : kAlways)
    if (name == p) return true;
  if (name == "EMAIL") return settings.Included(G::GROUP_EMAIL);
  if (name == "NOTE") return settings.Included(G::GROUP_NOTE);
  if (name == "ORG") return settings.Included(G::GROUP_ORGANISATION);
  if (name == "TITLE") return settings.Included(G::GROUP_TITLE);
  const VCardFieldGroup& address = settings.m_groups[G::GROUP_ADDRESS];
  if (name == (address.propertyName[0] ? Upper(address.propertyName) : std::string("ADR")))
    return settings.Included(G::GROUP_ADDRESS);
  return false;
}

}  // namespace

namespace {

// The parser tells each line it leaves out through one process-wide
// handler; the count belongs to the thread that parses.
thread_local int t_unreadLines = 0;

void CountUnreadLine(const char* message) {
  ++t_unreadLines;
  platform::DebugOutput("vCard of the phone: " + std::string(message) + ", the line is left out\n");
}

}  // namespace

bool CVCardItem::Parses(std::string_view text, int* unreadLines) {
  if (unreadLines) *unreadLines = 0;
  if (text.empty()) return false;
  t_unreadLines = 0;
  registerMimeErrorHandler(CountUnreadLine);
  bool parsed;
  {
    VCard card;
    parsed = card.Parse_MIME(text.data(), static_cast<unsigned long>(text.size())) == 1;
  }
  registerMimeErrorHandler(nullptr);
  if (unreadLines) *unreadLines = t_unreadLines;
  return parsed;
}

platform::WString CVCardItem::LuidText() {
  const LuidKey* key = GetLuid();
  return key ? key->text : platform::WString();
}

template <class Fn>
void CVCardItem::ChangingKey(Fn change) {
  if (!m_pKeyChanges) return change();
  platform::WString before = LuidText();
  change();
  if (LuidText() != before) ++*m_pKeyChanges;
}

void CVCardItem::CopyFrom(CLocalItem* item) {
  if (!item) return;
  ChangingKey([&] { TakeFrom(item); });
}

void CVCardItem::TakeFrom(CLocalItem* item) {
  CPhonebookEntryEx scratch;
  item->ToEntry(&scratch);
  LuidKey own;
  if (const LuidKey* key = GetLuid()) own = *key;
  // The LUID names this phone object: one without LUID stays a new object,
  // whatever LUID the local entry carries.
  if (own.text.empty()) own.text = kNewObjectLuid;
  std::string before = std::move(m_text);
  WriteEntry(&scratch);
  if (m_bPhoneCard) KeepPhoneProperties(before);
  WriteLuid(&own);
}

int CVCardItem::Compare(CSyncItem* other) {
  if (!other) return 1;
  CPhonebookEntryEx mine, theirs;
  ToEntry(&mine);
  other->ToEntry(&theirs);
  return mine.Compare(theirs);
}

void CVCardItem::FromEntry(const CPhonebookEntry* e) {
  ChangingKey([&] { WriteEntry(e); });
}

void CVCardItem::WriteEntry(const CPhonebookEntry* e) {
  if (!e) return;
  const CVCardFieldSettings& settings = VCardFieldSettings();
  using G = CVCardFieldSettings;
  VCard card;
  // vCard 2.1 requires the version; phones refuse cards without it.
  WithCharset(card, true, [&] { card.addProperty("VERSION", u"2.1"); });
  // The name group's length holds for the whole name, as the phone keeps
  // it: the family name first, the given name in the room that is left.
  const int nameRoom = settings.MaxLength(G::GROUP_NAME);
  const platform::WString family = Cut(e->GetName(), nameRoom);
  const platform::WString given =
      Cut(e->GetFirstName(), nameRoom < 0 ? -1 : std::max(0, nameRoom - static_cast<int>(family.size())));
  const char16_t* familyText = e->GetName() ? family.c_str() : nullptr;
  const char16_t* givenText = e->GetFirstName() ? given.c_str() : nullptr;
  WithCharset(card, Simple(familyText, givenText),
              [&] { card.addName(familyText, givenText, nullptr, nullptr, nullptr); });
  WithCharset(card, true, [&] {
    card.addTelephone(e->GetGeneralNumber());
    card.addHomeTelephone(e->GetHomeNumber());
    card.addWorkTelephone(e->GetWorkNumber());
    card.addMobilTelephone(e->GetMobileNumber());
    card.addFaxTelephone(e->GetFaxNumber());
  });
  if (settings.Included(G::GROUP_EMAIL) && Present(e->GetEmail())) {
    platform::WString email = Cut(e->GetEmail(), settings.MaxLength(G::GROUP_EMAIL));
    WithCharset(card, Simple(email.c_str()), [&] { card.addEmail(email.c_str()); });
  }
  if (settings.Included(G::GROUP_ADDRESS) && Present(e->GetAddress())) {
    const VCardFieldGroup& group = settings.m_groups[G::GROUP_ADDRESS];
    if (group.propertyName[0]) {
      platform::WString address = Cut(e->GetAddress(), group.pairs[0].maxLength);
      WithCharset(card, Simple(address.c_str()), [&] { card.addProperty(group.propertyName, address.c_str()); });
    } else {
      for (int k = 0; k < 7; ++k) {
        if (!group.pairs[k].flag) continue;
        platform::WString address = Cut(e->GetAddress(), group.pairs[k].maxLength);
        const char16_t* parts[7] = {};
        parts[k] = address.c_str();
        WithCharset(card, Simple(address.c_str()),
                    [&] { card.addAddress(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]); });
        break;
      }
    }
  }
  auto addText = [&](G::Group group, const char16_t* text, auto add) {
    if (!settings.Included(group) || !Present(text)) return;
    platform::WString cut = Cut(text, settings.MaxLength(group));
    WithCharset(card, Simple(cut.c_str()), [&] { add(cut.c_str()); });
  };
  addText(G::GROUP_NOTE, e->GetNote(), [&](const char16_t* t) { card.addNote(t); });
  addText(G::GROUP_ORGANISATION, e->GetCompany(), [&](const char16_t* t) { card.addOrganization(t, nullptr); });
  addText(G::GROUP_TITLE, e->GetTitle(), [&](const char16_t* t) { card.addTitle(t); });
  WithCharset(card, true, [&] { card.addIrMCLUID(Present(e->GetLuid()) ? e->GetLuid() : kNewObjectLuid); });

  int length = 0;
  char* buffer = card.getBuffer(&length);
  if (!buffer) return;
  std::string text(buffer, static_cast<size_t>(length));
  std::free(buffer);
  if (text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0) text.resize(text.size() - 2);
  m_text = std::move(text);
}

void CVCardItem::ToEntry(CPhonebookEntry* e) {
  if (!e) return;
  e->Clear();
  e->m_nPreferredKind = NUMBER_NONE;
  e->SetMemory(MEMORY_CONTACT_LIST);
  e->SetLocation(m_nId);
  VCard card;
  if (m_text.empty() || card.Parse_MIME(m_text.data(), static_cast<unsigned long>(m_text.size())) != 1) return;

  constexpr int kUnits = VObj::kTextUnits;
  char16_t a[kUnits], b[kUnits], c[kUnits], d[kUnits], f[kUnits], g[kUnits], h[kUnits];
  a[0] = b[0] = 0;
  if (card.getName(a, b, c, d, f) == 1) {
    e->SetName(a);
    e->SetFirstName(b);
  }

  // Field by slot: general, work, home, mobile; fax apart.
  static const int32_t kKinds[4] = {NUMBER_GENERAL, NUMBER_WORK, NUMBER_HOME, NUMBER_MOBILE};
  static const char16_t* const kConflicts[4] = {u"Conflict Genaral number!\n", u"Conflict Work number!\n",
                                                u"Conflict Home number!\n", u"Conflict Mobile number!\n"};
  platform::WString slots[4], fax;
  struct Spare {
    platform::WString number;
    bool preferred;
  } spares[4];
  int spareCount = 0;
  int32_t preferred = NUMBER_NONE;
  int type = 0;
  for (int i = 0; card.getTelephoneEx(i, a, &type); ++i) {
    int kind = type & 0x0F;
    bool pref = (type & 0x10) != 0;
    if (!a[0]) continue;
    if (kind == 4) {
      fax = a;  // a later fax replaces an earlier one
      if (pref) preferred = NUMBER_FAX;
      continue;
    }
    int slot = kind == 1 ? 1 : kind == 2 ? 2 : kind == 3 ? 3 : 0;
    if (slots[slot].empty()) {
      slots[slot] = a;
      if (pref) preferred = kKinds[slot];
      continue;
    }
    platform::DebugOutput(platform::WStringView(kConflicts[slot]));
    if (spareCount < 4) spares[spareCount++] = {a, pref};
  }
  for (int i = 0; i < spareCount; ++i) {
    int32_t kind = NUMBER_FAX;
    for (int slot = 0; slot < 4; ++slot)
      if (slots[slot].empty()) {
        slots[slot] = spares[i].number;
        kind = kKinds[slot];
        break;
      }
    if (kind == NUMBER_FAX) fax = spares[i].number;
    if (spares[i].preferred) preferred = kind;
  }
  if (!slots[0].empty()) e->SetGeneralNumber(slots[0].c_str());
  if (!slots[1].empty()) e->SetWorkNumber(slots[1].c_str());
  if (!slots[2].empty()) e->SetHomeNumber(slots[2].c_str());
  if (!slots[3].empty()) e->SetMobileNumber(slots[3].c_str());
  if (!fax.empty()) e->SetFaxNumber(fax.c_str());
  if (preferred == NUMBER_NONE) {
    preferred = !slots[1].empty()   ? NUMBER_WORK
                : !slots[2].empty() ? NUMBER_HOME
                : !slots[3].empty() ? NUMBER_MOBILE
                : !fax.empty()      ? NUMBER_FAX
                                    : NUMBER_GENERAL;
  }
  e->m_nPreferredKind = preferred;

  if (card.getEmail(a) == 1 && a[0]) e->SetEmail(a);
  if (card.getOrganization(a, b) == 1 && a[0]) e->SetCompany(a);
  const VCardFieldGroup& address = VCardFieldSettings().m_groups[CVCardFieldSettings::GROUP_ADDRESS];
  if (address.propertyName[0]) {
    if (card.getProperty(address.propertyName, a) == 1 && a[0]) e->SetAddress(a);
  } else {
    char16_t* parts[7] = {a, b, c, d, f, g, h};
    for (char16_t* p : parts) p[0] = 0;
    // The first component that holds text: a phone that files the address
    // under the street (or we did, for such a model) keeps it.
    if (card.getAddress(a, b, c, d, f, g, h) == 1)
      for (char16_t* p : parts)
        if (p[0]) {
          e->SetAddress(p);
          break;
        }
  }
  if (card.getTitle(a) == 1 && a[0]) e->SetTitle(a);
  if (card.getNote(a) == 1 && a[0]) e->SetNote(a);
  if (const LuidKey* luid = GetLuid()) e->SetLuid(luid->text.c_str());
}

void CVCardItem::SetFlag(int32_t flag, ItemFlagValue value) {
  switch (flag) {
    case ITEM_TOUCHED: m_bTouched = value != 0; break;
    case ITEM_DELETED: m_bDeleted = value != 0; break;
    case ITEM_PARTNER: m_partner = value; break;
    default: break;
  }
}

ItemFlagValue CVCardItem::GetFlag(int32_t flag) {
  switch (flag) {
    case ITEM_TOUCHED: return m_bTouched;
    case ITEM_DELETED: return m_bDeleted;
    case ITEM_PARTNER: return m_partner;
    default: return 0;
  }
}

const LuidKey* CVCardItem::GetLuid() {
  static LuidKey holder;
  LuidLine line = FindLuidLine(m_text);
  if (line.start == std::string::npos) return nullptr;
  std::string_view value = std::string_view(m_text).substr(line.value, line.valueEnd - line.value);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // A card that still carries the new-object marker has no LUID yet.
  if (value.empty() || value.front() == '?') return nullptr;
  holder.index = -1;
  holder.text.assign(value.begin(), value.end());
  return &holder;
}

void CVCardItem::SetLuid(const LuidKey* key) {
  ChangingKey([&] { WriteLuid(key); });
}

void CVCardItem::WriteLuid(const LuidKey* key) {
  LuidLine line = FindLuidLine(m_text);
  if (!key) {
    if (line.start != std::string::npos) m_text.erase(line.start, line.end - line.start);
    return;
  }
  std::string value;
  for (char16_t ch : key->text) value += static_cast<char>(ch & 0xFF);
  if (line.start != std::string::npos) {
    m_text.replace(line.value, line.valueEnd - line.value, value);
    return;
  }
  std::string added = "X-IRMC-LUID:" + value + "\r\n";
  size_t end = m_text.rfind("END:VCARD");
  if (end != std::string::npos && (end == 0 || m_text[end - 1] == '\n'))
    m_text.insert(end, added);
  else
    m_text += added;
}

namespace {

using NumberSetter = void (CPhonebookEntry::*)(const char16_t*);
struct NumberSlot {
  int32_t kind;
  const char16_t* (CPhonebookEntry::*get)() const;
  NumberSetter set;
};
const NumberSlot kSlots[] = {
    {NUMBER_GENERAL, &CPhonebookEntry::GetGeneralNumber, &CPhonebookEntry::SetGeneralNumber},
    {NUMBER_MOBILE, &CPhonebookEntry::GetMobileNumber, &CPhonebookEntry::SetMobileNumber},
    {NUMBER_WORK, &CPhonebookEntry::GetWorkNumber, &CPhonebookEntry::SetWorkNumber},
    {NUMBER_HOME, &CPhonebookEntry::GetHomeNumber, &CPhonebookEntry::SetHomeNumber},
    {NUMBER_FAX, &CPhonebookEntry::GetFaxNumber, &CPhonebookEntry::SetFaxNumber},
};

// One TEL of a card: its number and the entry slot ToEntry reads it into.
struct TelLine {
  platform::WString number;
  int32_t slot = NUMBER_GENERAL;
};

bool ReadTel(const RawProperty& p, TelLine* out) {
  std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  for (const std::string& line : p.lines) card += line + "\r\n";
  card += "END:VCARD\r\n";
  VCard v;
  char16_t number[VObj::kTextUnits] = {};
  int type = 0;
  if (v.Parse_MIME(card.data(), static_cast<unsigned long>(card.size())) != 1 || !v.getTelephoneEx(0, number, &type))
    return false;
  static const int32_t kByKind[] = {NUMBER_GENERAL, NUMBER_WORK, NUMBER_HOME, NUMBER_MOBILE, NUMBER_FAX};
  out->number = number;
  out->slot = kByKind[(type & 0x0F) <= 4 ? (type & 0x0F) : 0];
  return true;
}

// The slot of an entry that holds the number; NUMBER_NONE when none does.
int32_t SlotHolding(const CPhonebookEntry& e, const platform::WString& number) {
  for (const NumberSlot& slot : kSlots) {
    const char16_t* n = (e.*slot.get)();
    if (n && number == n) return slot.kind;
  }
  return NUMBER_NONE;
}

// Writes the card's TELs again, keeping those of the phone's card that the
// entry did not change.
void KeepPhoneTels(std::string& text, const std::vector<RawProperty>& phoneProperties, const CPhonebookEntry& was,
                   const CPhonebookEntry& now) {
  // The TELs the entry wrote, taken out; they go back in one block where
  // the first one stood.
  std::map<int32_t, std::string> written;
  size_t blockAt = std::string::npos;
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    size_t next = eol == std::string::npos ? text.size() : eol + 1;
    std::string line = text.substr(at, (eol == std::string::npos ? text.size() : eol) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    TelLine tel;
    if (StartsWithNoCase(line, 0, "TEL") && line.size() > 3 && (line[3] == ';' || line[3] == ':') &&
        ReadTel(RawProperty{"TEL", {line}, false}, &tel)) {
      written.emplace(tel.slot, line + "\r\n");
      if (blockAt == std::string::npos) blockAt = at;
      text.erase(at, next - at);
      continue;
    }
    at = next;
  }
  if (blockAt == std::string::npos) blockAt = text.rfind("END:VCARD");
  if (blockAt == std::string::npos) return;
  // In the phone's order, so that the card reads back into the same slots:
  // a number the entry did not change goes back as the phone wrote it (its
  // kind may be one the entry has no slot for: a pager, a car phone), one
  // the entry did not take at all goes back whole, a changed one as the
  // entry writes it.
  std::string block;
  std::set<int32_t> placed;
  auto raw = [](const RawProperty& p) {
    std::string out;
    for (const std::string& line : p.lines) out += line + "\r\n";
    return out;
  };
  for (const RawProperty& p : phoneProperties) {
    TelLine tel;
    if (p.name != "TEL" || !ReadTel(p, &tel) || tel.number.empty()) continue;
    int32_t slot = SlotHolding(was, tel.number);
    if (slot == NUMBER_NONE) {
      if (SlotHolding(now, tel.number) == NUMBER_NONE) block += raw(p);
      continue;
    }
    if (!placed.insert(slot).second) continue;
    if (SlotHolding(now, tel.number) == slot) {
      block += raw(p);
    } else if (auto it = written.find(slot); it != written.end()) {
      block += it->second;
    }
  }
  for (const auto& [slot, line] : written)
    if (!placed.count(slot)) block += line;
  text.insert(blockAt, block);
}

}  // namespace

void CVCardItem::KeepPhoneProperties(std::string_view phoneCard) {
  m_bPhoneCard = true;
  size_t end = m_text.rfind("END:VCARD");
  if (m_text.empty() || end == std::string::npos) return;
  CVCardItem phone(phoneCard, m_nId);
  CPhonebookEntryEx was, now;
  phone.ToEntry(&was);
  ToEntry(&now);
  auto same = [](const char16_t* a, const char16_t* b) {
    return platform::WString(a ? a : u"") == platform::WString(b ? b : u"");
  };
  const bool sameName = same(was.GetName(), now.GetName()) && same(was.GetFirstName(), now.GetFirstName());
  std::string kept;
  bool hadFormatted = false;
  const std::vector<RawProperty> phoneProperties = SplitProperties(phoneCard);
  for (const RawProperty& p : phoneProperties) {
    if (p.name == "TEL") continue;  // below
    if (Modelled(p.name)) continue;
    if (p.name == "FN") {
      hadFormatted = true;
      if (!sameName) continue;
    }
    for (const std::string& line : p.lines) kept += line + "\r\n";
    // vCard 2.1 ends a base64 value with an empty line.
    if (p.base64 && !p.lines.back().empty()) kept += "\r\n";
  }
  if (hadFormatted && !sameName) {
    // The formatted name follows the new name, as the phone would show it.
    platform::WString formatted = now.GetFirstName() ? now.GetFirstName() : u"";
    if (now.GetName() && now.GetName()[0]) {
      if (!formatted.empty()) formatted += u' ';
      formatted += now.GetName();
    }
    VCard card;
    WithCharset(card, Simple(formatted.c_str()), [&] { card.addProperty("FN", formatted.c_str()); });
    int length = 0;
    if (char* buffer = card.getBuffer(&length)) {
      for (const RawProperty& p : SplitProperties(std::string_view(buffer, static_cast<size_t>(length))))
        if (p.name == "FN")
          for (const std::string& line : p.lines) kept += line + "\r\n";
      std::free(buffer);
    }
  }
  m_text.insert(end, kept);
  KeepPhoneTels(m_text, phoneProperties, was, now);
}

std::string CVCardItem::TextWithoutLuid() const {
  LuidLine line = FindLuidLine(m_text);
  if (line.start == std::string::npos) return m_text;
  return m_text.substr(0, line.start) + m_text.substr(line.end);
}


void CVCardItem::MergeInto(CPhonebookEntry* e) {
  if (!e) return;
  VCard card;
  if (m_text.empty() || card.Parse_MIME(m_text.data(), static_cast<unsigned long>(m_text.size())) != 1) return;
  CPhonebookEntryEx phone;
  ToEntry(&phone);
  constexpr int kUnits = VObj::kTextUnits;
  char16_t a[kUnits], b[kUnits], c[kUnits], d[kUnits], f[kUnits], g[kUnits], h[kUnits];
  if (card.getName(a, b, c, d, f) == 1) {
    e->SetName(phone.GetName());
    e->SetFirstName(phone.GetFirstName());
  }
  const CVCardFieldSettings& settings = VCardFieldSettings();
  const VCardFieldGroup& address = settings.m_groups[CVCardFieldSettings::GROUP_ADDRESS];
  if (card.getEmail(a) == 1) e->SetEmail(phone.GetEmail());
  if (card.getOrganization(a, b) == 1) e->SetCompany(phone.GetCompany());
  if (address.propertyName[0] ? card.getProperty(address.propertyName, a) == 1
                              : card.getAddress(a, b, c, d, f, g, h) == 1)
    e->SetAddress(phone.GetAddress());
  if (card.getTitle(a) == 1) e->SetTitle(phone.GetTitle());
  if (card.getNote(a) == 1) e->SetNote(phone.GetNote());
  if (phone.GetLuid()) e->SetLuid(phone.GetLuid());

  std::vector<platform::WString> numbers;
  bool typed = false;
  int type = 0;
  for (int i = 0; card.getTelephoneEx(i, a, &type); ++i) {
    if (!a[0]) continue;
    numbers.emplace_back(a);
    typed |= (type & 0x0F) != 0;
  }
  if (typed) {
    for (const NumberSlot& s : kSlots) (e->*s.set)((phone.*s.get)());
    e->m_nPreferredKind = phone.m_nPreferredKind;
    return;
  }
  // The phone keeps numbers without kinds (and maybe fewer than the entry):
  // a number the entry holds keeps its field, one the phone did not send
  // stays; a number new on the phone takes the field of one it no longer
  // sends (the preferred first), else a free one.
  std::vector<const NumberSlot*> open;
  for (const NumberSlot& s : kSlots) {
    const char16_t* mine = (e->*s.get)();
    if (!mine) continue;
    auto it = std::find(numbers.begin(), numbers.end(), platform::WString(mine));
    if (it != numbers.end()) numbers.erase(it);
    else open.push_back(&s);
  }
  std::stable_sort(open.begin(), open.end(),
                   [&](const NumberSlot* x, const NumberSlot* y) { return x->kind == e->m_nPreferredKind && y->kind != e->m_nPreferredKind; });
  for (const NumberSlot& s : kSlots)
    if (!(e->*s.get)() && std::find(open.begin(), open.end(), &s) == open.end()) open.push_back(&s);
  for (size_t i = 0; i < numbers.size() && i < open.size(); ++i) (e->*open[i]->set)(numbers[i].c_str());
  if (!NumberOfKind(*e, e->m_nPreferredKind)) {
    e->m_nPreferredKind = NUMBER_GENERAL;
    for (const NumberSlot& s : kSlots)
      if ((e->*s.get)()) {
        e->m_nPreferredKind = s.kind;
        break;
      }
  }
}
