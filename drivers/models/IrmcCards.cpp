/*
 * Converts a phone-memory record to a vCard and back, picks the LUID out of the reply to a PUT,
 * and turns a note list into melody text. The functions share no state: each works from its
 * arguments and a local card or string. CardToRecord and RecordToCard place the two name parts by
 * the same rule, so a change to the split in one has to be made in the other. Text copies go
 * through small helpers that end their output with a zero within the size given.
 */
#include "drivers/models/IrmcCards.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/CodePage.h"
#include "platform/core/Text.h"
#include "platform/melody/CNoteList.h"
#include "vcard/VCard.h"

namespace {

constexpr int kCodePageUtf7 = 65000;
constexpr int kCodePageWestern = 1252;
constexpr size_t kMaxMelodyNotes = 41;
constexpr size_t kMelodyLimit = 121;  // characters the melody stays below
constexpr uint8_t kQuarterTicks = 16;

// The limit is tested before text[n] is read, so a field filled to its last unit without a
// terminator is not overrun.
size_t Units(const char16_t* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// Text the card may carry in code page 1252; anything else goes as UTF-7,
// so that no letter turns into "?" on the phone.
bool FitsWestern(const char16_t* text) {
  size_t n = Units(text, VObj::kTextUnits);
  if (n == 0) return true;
  std::string bytes;
  platform::WString back;
  platform::WStringView view(text, n);
  // A conversion that succeeds is not proof enough, since it may put a similar letter in place of
  // a missing one. Only text that comes back identical counts as fitting.
  return platform::FromUnicode(kCodePageWestern, view, bytes) && platform::ToUnicode(kCodePageWestern, bytes, back) &&
         back == view;
}

// The card's values added inside the scope go as UTF-7 when utf7 is set.
class CodePageScope {
 public:
  CodePageScope(VCard& card, bool utf7) : card_(card) { card_.useCodePage(utf7 ? kCodePageUtf7 : kCodePageWestern); }
  // This sets 1252 rather than the page in force before, so scopes must not be nested: the inner
  // one would end the outer one's UTF-7 early.
  ~CodePageScope() { card_.useCodePage(kCodePageWestern); }
  CodePageScope(const CodePageScope&) = delete;
  CodePageScope& operator=(const CodePageScope&) = delete;

 private:
  VCard& card_;
};

void NarrowInto(const char16_t* text, char* out, size_t size) {
  size_t i = 0;
  // Only the low byte of each unit is kept. Digits and dialling signs survive that, but a unit
  // such as U+0142 would turn into 0x42, the letter "B".
  for (; text[i] && i + 1 < size; ++i) out[i] = static_cast<char>(text[i] & 0xFF);
  out[i] = 0;
}

void WidenInto(const char* text, size_t limit, char16_t* out, size_t size) {
  size_t i = 0;
  // Going through unsigned char avoids sign extension: byte 0xE9 becomes U+00E9 and not U+FFE9.
  for (; i < limit && text[i] && i + 1 < size; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[i] = 0;
}

// The output needs room for maxChars + 1 units, because the terminator goes after the copied text.
void CopyUnits(const char16_t* text, size_t maxChars, char16_t* out) {
  size_t n = Units(text, maxChars);
  std::memcpy(out, text, n * sizeof(char16_t));
  out[n] = 0;
}

// A slot counts as used as soon as it is handed out, so callers make sure they have a value before
// they ask. Null means the record is full.
PhonebookRecordItem* NextItem(PhonebookRecord& record) {
  if (record.itemCount >= static_cast<int32_t>(kPbItemCount)) return nullptr;
  return &record.items[record.itemCount++];
}

}  // namespace

bool CardToRecord(const char* text, size_t length, PhonebookRecord& record) {
  VCard card;
  if (!card.Parse_MIME(text, length)) return false;
  char16_t family[VObj::kTextUnits] = {}, given[VObj::kTextUnits] = {}, other[VObj::kTextUnits] = {};
  if (card.getName(family, given, other, other, other) == 1) {
    // Each part gets its half; a family name too long for its half runs
    // on, and the given name follows it. The field always ends in time.
    const size_t last = kPbNameUnits - 1;
    size_t f = Units(family, last);
    std::memcpy(record.name, family, f * sizeof(char16_t));
    // A family name of 10 units puts the given name at unit 25. One of 30 units puts it at 31, and
    // unit 30 stays the zero, left from the zeroed record, by which RecordToCard tells the parts
    // apart.
    size_t at = std::max(kPbGivenNameUnit, f + 1);
    for (size_t i = 0; given[i] && at + i < last; ++i) record.name[at + i] = given[i];
    record.name[last] = 0;
  }

  struct Kind {
    int (VCard::*get)(char16_t*);
    int32_t subtype;
  };
  static const Kind kNumbers[] = {
      {&VCard::getFaxTelephone, PBN_FAX},     {&VCard::getHomeTelephone, PBN_HOME},
      {&VCard::getWorkTelephone, PBN_WORK},   {&VCard::getMobilTelephone, PBN_MOBILE},
      {&VCard::getTelephone, PBN_GENERAL},
  };
  // The table's order decides the main number: each number found overwrites record.number, so the
  // plain telephone, tried last, wins over the others.
  for (const Kind& k : kNumbers) {
    char16_t number[VObj::kTextUnits] = {};
    if ((card.*k.get)(number) != 1 || !number[0]) continue;
    PhonebookRecordItem* item = NextItem(record);
    // With no slot left the loop ends before record.number is touched, so the main number is one
    // that also has an item.
    if (!item) break;
    item->kind = PBI_NUMBER;
    item->subtype = k.subtype;
    NarrowInto(number, item->text, sizeof item->text);
    NarrowInto(number, record.number, sizeof record.number);
  }

  struct Text {
    int32_t kind;
    int which;
  };
  for (Text t : {Text{PBI_EMAIL, 0}, Text{PBI_TEXT9, 1}, Text{PBI_TEXT10, 2}}) {
    char16_t value[VObj::kTextUnits] = {}, unit[VObj::kTextUnits] = {};
    // The organisation's unit is fetched along with its name but is not stored in the record.
    int found = t.which == 0 ? card.getEmail(value) : t.which == 1 ? card.getOrganization(value, unit) : card.getTitle(value);
    if (found != 1 || !value[0]) continue;
    PhonebookRecordItem* item = NextItem(record);
    if (!item) break;
    item->kind = t.kind;
    item->subtype = PBN_GENERAL;
    CopyUnits(value, kPbItemMaxChars16, item->wtext);
  }

  char16_t luid[VObj::kTextUnits] = {};
  if (card.getIrMCLUID(luid) == 1) CopyUnits(luid, kPbLuidUnits - 1, record.luid);
  return true;
}

std::string RecordToCard(const PhonebookRecord& record) {
  VCard card;
  // The name field's two halves; a family name that runs into the second
  // half is followed by the given name.
  char16_t family[kPbNameUnits] = {}, given[kPbNameUnits] = {};
  size_t f = Units(record.name, kPbNameUnits - 1);
  std::memcpy(family, record.name, f * sizeof(char16_t));
  size_t at = std::max(kPbGivenNameUnit, f + 1);
  // A name that fills the whole field gives f = kPbNameUnits - 1 and at = kPbNameUnits. Without
  // this test the unsigned subtraction below would wrap to a huge limit.
  if (at < kPbNameUnits - 1) {
    size_t g = Units(record.name + at, kPbNameUnits - 1 - at);
    std::memcpy(given, record.name + at, g * sizeof(char16_t));
  }
  if (family[0] || given[0]) {
    // Both parts go in with one addName call, so a single letter outside 1252 in either sends both
    // as UTF-7.
    CodePageScope scope(card, !FitsWestern(family) || !FitsWestern(given));
    card.addName(family, given, nullptr, nullptr, nullptr);
  }

  bool haveNumber = false;
  // The count comes from the caller's record; clamping it keeps the index inside items even when
  // it is negative or too large.
  const int32_t count = std::clamp<int32_t>(record.itemCount, 0, static_cast<int32_t>(kPbItemCount));
  for (int32_t i = 0; i < count; ++i) {
    const PhonebookRecordItem& item = record.items[i];
    char16_t text[kPbItemTextBytes] = {};
    if (item.kind == PBI_NUMBER) {
      WidenInto(item.text, sizeof item.text, text, kPbItemTextBytes);
      void (VCard::*add)(const char16_t*) = nullptr;
      switch (item.subtype) {
        case PBN_HOME: add = &VCard::addHomeTelephone; break;
        case PBN_MOBILE: add = &VCard::addMobilTelephone; break;
        case PBN_FAX: add = &VCard::addFaxTelephone; break;
        case PBN_WORK: add = &VCard::addWorkTelephone; break;
        case PBN_GENERAL: add = &VCard::addTelephone; break;
        default: break;
      }
      // A subtype not listed above leaves add null and its item is skipped. haveNumber then stays
      // as it was, so the main number can still go out after the loop.
      if (add && text[0]) {
        (card.*add)(text);
        haveNumber = true;
      }
    } else if (item.kind == PBI_EMAIL || item.kind == PBI_TEXT9 || item.kind == PBI_TEXT10) {
      CopyUnits(item.wtext, kPbItemTextBytes / 2 - 1, text);
      CodePageScope scope(card, !FitsWestern(text));
      if (item.kind == PBI_EMAIL)
        card.addEmail(text);
      else if (item.kind == PBI_TEXT9)
        card.addOrganization(text, nullptr);
      else
        card.addTitle(text);
    }
  }
  // A record that carries its number only in the main field keeps it.
  if (!haveNumber && record.number[0]) {
    char16_t number[kPbNumberBytes] = {};
    WidenInto(record.number, sizeof record.number, number, kPbNumberBytes);
    card.addTelephone(number);
  }
  if (record.luid[0]) {
    char16_t luid[kPbLuidUnits] = {};
    CopyUnits(record.luid, kPbLuidUnits - 1, luid);
    card.addIrMCLUID(luid);
  }

  int length = 0;
  char* text = card.getBuffer(&length);
  if (!text) return {};
  // The text is copied before its buffer is freed. A negative length is raised to 0, since the
  // cast would make it enormous.
  std::string out(text, static_cast<size_t>(std::max(length, 0)));
  std::free(text);
  if (out.size() >= 4 && out.compare(out.size() - 4, 4, "\r\n\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

bool LuidOfPutReply(const uint8_t* reply, int32_t length, char16_t* luid) {
  if (!reply || length < 3 || reply[0] != 0x4C) return false;
  // Phones are not exact about the header's own length: the tags decide,
  // within the bytes there are.
  size_t size = std::min((static_cast<size_t>(reply[1]) << 8) | reply[2], static_cast<size_t>(length));
  // Example: 4C 00 0C 01 04 30 30 30 37 02 01 35 has size 12. The LUID's four bytes start at 5,
  // the counter's tag is at 9 and its one digit at 11, which gives the LUID "0007".
  size_t at = 3;
  if (at + 2 > size || reply[at] != 1) return false;
  size_t luidLength = reply[at + 1];
  at += 2;
  if (luidLength == 0 || luidLength > kPbLuidUnits - 1 || at + luidLength > size) return false;
  const uint8_t* value = reply + at;
  at += luidLength;
  if (at + 2 > size || reply[at] != 2) return false;
  size_t counterLength = reply[at + 1];
  at += 2;
  if (counterLength == 0 || at + counterLength > size) return false;
  for (size_t i = 0; i < counterLength; ++i)
    if (reply[at + i] < '0' || reply[at + i] > '9') return false;
  // The output is written only after every check has passed, so a false result leaves the caller's
  // buffer as it was. The length check above guarantees a closing zero.
  std::memset(luid, 0, kPbLuidUnits * sizeof(char16_t));
  for (size_t i = 0; i < luidLength; ++i) luid[i] = value[i];
  return true;
}

std::string EMelodyText(CNoteList& notes) {
  static const char* const kNames[] = {"c", "(b)d", "d", "#d", "e", "f", "(b)g", "g", "#g", "a", "#a", "b"};
  std::string melody;
  notes.Rewind();
  size_t taken = 0;
  while (MelodyNote* note = notes.NextNote()) {
    if (taken == kMaxMelodyNotes) break;
    std::string text;
    if (!note->IsTone()) {
      text = "p";
    } else {
      if (note->octave >= 6) text = "+";
      // Notes count from 1 for c to 12 for b, so a tone outside that range would index past the
      // table.
      std::string name = kNames[note->note - 1];
      // A quarter or longer is written in capitals (the letter; "(b)" stays).
      if (note->duration >= kQuarterTicks) name.back() = static_cast<char>(name.back() - 'a' + 'A');
      // Note 2 in octave 6 with 16 ticks becomes "+(b)D"; with 8 ticks it stays "+(b)d".
      text += name;
    }
    // The melody is cut at the first note that does not fit, not thinned out. At 118 characters
    // "#g" still fits with 120, while "+#g" would make 121 and ends the loop.
    if (melody.size() + text.size() >= kMelodyLimit) break;
    melody += text;
    ++taken;
  }
  return melody;
}
