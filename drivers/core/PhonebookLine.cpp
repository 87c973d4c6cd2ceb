#include "drivers/core/PhonebookLine.h"

#include <cstdio>
#include <cstring>

#include "driverapi/DriverTypes.h"
#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/HexText.h"
#include "drivers/core/SmsPdu.h"
#include "drivers/core/dFieldScanner.h"
#include "platform/core/MLang.h"
#include "platform/core/Text.h"

namespace {

void CopyBounded(char* field, size_t size, const char* text, size_t length) {
  size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(field, text, n);
  field[n] = 0;
}

// End of a quoted field that starts at start: the first quote followed,
// after blanks, by a "," or the end; length when there is none.
size_t ClosingQuote(const char* text, size_t start, size_t length) {
  for (size_t p = start; p < length; ++p) {
    if (text[p] != '"') continue;
    size_t q = p + 1;
    while (q < length && text[q] == ' ') ++q;
    if (q == length || text[q] == ',') return p;
  }
  return length;
}

// Blanks, then a "," or the end: the field before is over.
bool FieldEnds(dFieldScanner& s) {
  s.skipBlanks();
  return s.atEnd() || s.peek(',');
}

// False when the bytes are no name in the set. *lacking: the name came in
// a set without every letter (GSM, IRA, 8859-1, GSM codes as hex).
bool DecodeName(const char* bytes, size_t length, const CpbrCoding& coding, char16_t* name, bool* lacking) {
  name[0] = 0;
  *lacking = coding.charset != PCS_UCS2 && coding.charset != PCS_UTF8;
  if (coding.charset == PCS_GSM) {
    GsmToUcs2(reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(length), name, kPbNameUnits);
    return true;
  }
  if (length == 0) return true;
  if (coding.charset == PCS_IRA || coding.charset == PCS_8859_1) {
    size_t n = 0;
    for (; n < length && n + 1 < kPbNameUnits; ++n) {
      uint8_t b = static_cast<uint8_t>(bytes[n]);
      if (b < 0x20 || (coding.charset == PCS_IRA && b > 0x7E)) return (name[0] = 0, false);
      name[n] = b;
    }
    name[n] = 0;
    return true;
  }
  if ((coding.hexGsmNames || coding.charset == PCS_HEX) && HexGsmToUcs2(bytes, length, name, kPbNameUnits))
    return (*lacking = true);
  if (coding.charset == PCS_HEX) return (name[0] = 0, false);
  if (HexToUcs2(bytes, length, name, kPbNameUnits)) {
    // An embedded 0000 would cut the name short without a word.
    size_t units = length / 4 < kPbNameUnits - 1 ? length / 4 : kPbNameUnits - 1;
    if (platform::TextLength(name, kPbNameUnits) == units) return true;
    name[0] = 0;
    return false;
  }
  name[0] = 0;
  if (coding.charset == PCS_UTF8) {
    int n = MLang::GetInstance()->ToUnicode(65001, bytes, static_cast<int>(length), name, kPbNameUnits);
    if (n < 0) n = 0;
    if (n > static_cast<int>(kPbNameUnits - 1)) n = kPbNameUnits - 1;
    name[n] = 0;
    return n > 0;
  }
  return false;
}

void DecodeNumber(const char* bytes, size_t length, const CpbrCoding& coding, char* number, size_t size) {
  // With "UCS2" selected many phones send the number hex-encoded too (gammu
  // names the Sagem myX-7), some do not: take the hex form only when it
  // decodes to a dial string.
  if (coding.charset == PCS_UCS2 && length >= 4 && length % 4 == 0 && length / 4 < size) {
    char16_t units[kPbNumberBytes];
    char text[kPbNumberBytes];
    if (HexToUcs2(bytes, length, units, kPbNumberBytes)) {
      size_t n = 0;
      for (; units[n] && units[n] < 0x80; ++n) text[n] = static_cast<char>(units[n]);
      text[n] = 0;
      if (n == length / 4 && IsDialString(text, "*#pwPW", kPbNumberBytes)) {
        CopyBounded(number, size, text, n);
        return;
      }
    }
  }
  CopyBounded(number, size, bytes, length);
}

bool ParseEntry(dFieldScanner& s, const CpbrCoding& coding, PhonebookRecord& rec) {
  if (!s.getNumber(&rec.location) || rec.location < 0) return false;
  if (!s.accept(',')) return false;
  s.skipBlanks();
  // Some phones put an empty field before the number (none named; 27.007
  // has <index>,<number>).
  if (s.accept(',')) s.skipBlanks();
  if (!s.accept('"')) return false;
  size_t start = s.position();
  size_t close = s.find('"');
  if (close >= s.length()) return false;
  s.seek(close + 1);
  // A quote inside the number leaves its fields not to be told apart.
  if (!FieldEnds(s)) return false;
  DecodeNumber(s.text() + start, close - start, coding, rec.number, sizeof rec.number);
  int type = 0;
  if (s.accept(',')) {
    s.skipBlanks();
    if (!s.peek(',') && !s.atEnd() && !s.getNumber(&type)) return false;
    if (!FieldEnds(s)) return false;
  }
  if (type == 145) MakeInternational(rec.number, sizeof rec.number);
  rec.numberType = type > 0 && type < 256 ? static_cast<uint8_t>(type) : 0;
  if (!s.accept(',')) return true;
  s.skipBlanks();
  // The name is the fourth field; further fields (hidden flag, group,
  // second number, e-mail, time) may follow it. Names may hold quotes, so
  // it ends at the first quote that a "," or the line's end follows.
  size_t nameStart = s.position();
  size_t nameEnd = s.length();
  if (s.accept('"')) {
    nameStart = s.position();
    nameEnd = ClosingQuote(s.text(), nameStart, s.length());
    if (nameEnd >= s.length()) return false;
  } else {
    nameEnd = s.find(',');
  }
  bool lacking = false;
  if (!DecodeName(s.text() + nameStart, nameEnd - nameStart, coding, rec.name, &lacking)) {
    rec.nameUnread = 1;
    CopyBounded(rec.rawName, sizeof rec.rawName, s.text() + nameStart, nameEnd - nameStart);
  } else if (lacking && std::u16string_view(rec.name).find(u'?') != std::u16string_view::npos) {
    // Phones send a letter the set lacks as "?": such a name may not be
    // the one the phone holds.
    rec.nameReplaced = 1;
  }
  return true;
}

}  // namespace

size_t ServicePrefixLength(const char* number) {
  auto mark = [](char c) { return c == '*' || c == '#'; };
  size_t i = 0;
  while (i < 2 && mark(number[i])) ++i;
  if (i == 0) return 0;
  size_t digits = i;
  while (number[i] >= '0' && number[i] <= '9') ++i;
  if (i == digits || i - digits > 3 || !mark(number[i])) return 0;
  return i + 1;
}

bool IsInternationalNumber(const char* number) {
  return number[0] == '+' || (number[0] && number[ServicePrefixLength(number)] == '+');
}

void MakeInternational(char* number, size_t size) {
  if (number[0] == 0 || IsInternationalNumber(number)) return;
  const size_t at = ServicePrefixLength(number);
  size_t len = strnlen(number, size - 1);
  if (len + 2 > size) len = size - 2;
  std::memmove(number + at + 1, number + at, len - at);
  number[at] = '+';
  number[len + 1] = 0;
}

CpbrLine ParseCpbrLine(const char* text, size_t length, const CpbrCoding& coding, PhonebookRecord* record) {
  *record = PhonebookRecord{};
  dFieldScanner s(text, length);
  s.skipBlanks();
  const size_t start = s.position();
  if (ParseEntry(s, coding, *record)) return CpbrLine::Entry;
  // A line that names its location but nothing readable after it still
  // says the location is taken: it must never count as empty.
  *record = PhonebookRecord{};
  s.seek(start);
  if (!s.getNumber(&record->location) || record->location < 0 || !s.accept(',')) {
    *record = PhonebookRecord{};
    return CpbrLine::NotEntry;
  }
  record->unreadable = 1;
  CopyBounded(record->rawName, sizeof record->rawName, s.text() + s.position(), s.length() - s.position());
  return CpbrLine::Unreadable;
}

PhonebookCommand BuildCpbwCommand(int location, const char* number, int type, std::u16string_view name,
                                  uint32_t offered, int nameLimit) {
  PhonebookCommand command;
  PhonebookNameText text = EncodePhonebookName(name, offered, nameLimit);
  if (!text.charset) return command;
  char head[80];
  if (IsInternationalNumber(number)) type = 145;
  else if (type < 128 || type > 255 || type == 145) type = 129;
  std::snprintf(head, sizeof head, "=%03d,\"%s\",%d,\"", location, number, type);
  command.charset = text.charset;
  command.argument = head + text.text + "\"";
  command.kept = std::move(text.kept);
  return command;
}
