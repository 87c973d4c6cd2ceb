#include "drivers/core/PhonebookText.h"

#include <cstring>

#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/HexText.h"
#include "platform/core/Text.h"

namespace {

struct NamedCharset {
  const char* name;
  const char* argument;
  uint32_t charset;
};
constexpr NamedCharset kCharsets[] = {
    {"GSM", "=\"GSM\"", PCS_GSM},   {"IRA", "=\"IRA\"", PCS_IRA},    {"8859-1", "=\"8859-1\"", PCS_8859_1},
    {"HEX", "=\"HEX\"", PCS_HEX},   {"UCS2", "=\"UCS2\"", PCS_UCS2}, {"UTF-8", "=\"UTF-8\"", PCS_UTF8},
};

bool IsSurrogateHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsSurrogateLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The GSM codes of a text (extension characters as escape pairs).
std::string GsmCodes(std::u16string_view text) {
  std::u16string copy(text);
  std::string codes(copy.size() * 2 + 1, '\0');
  int n = Ucs2ToGsm(copy.c_str(), reinterpret_cast<uint8_t*>(codes.data()), codes.size());
  codes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return codes;
}

// Whether the set carries one character (a surrogate pair is one). In GSM
// a printable code always goes; one below 0x20 (or DEL) only when raw
// control bytes are allowed.
bool Carries(uint32_t charset, std::u16string_view ch, bool rawControls) {
  char16_t c = ch[0];
  bool pair = ch.size() == 2;
  switch (charset) {
    case PCS_GSM: {
      if (pair) return false;
      std::string codes = GsmCodes(ch);
      if (codes.size() != 1) return false;
      uint8_t code = static_cast<uint8_t>(codes[0]);
      return IsCommandLineSafe(code) && (rawControls || (code >= 0x20 && code != 0x7F));
    }
    case PCS_IRA: return !pair && c >= 0x20 && c < 0x7F && c != u'"';
    case PCS_8859_1: return !pair && ((c >= 0x20 && c < 0x7F && c != u'"') || (c >= 0xA0 && c <= 0xFF));
    case PCS_HEX: return !pair && !GsmCodes(ch).empty();
    case PCS_UCS2: return c >= 0x20 && c != 0x7F && !IsSurrogateLow(c) && (!IsSurrogateHigh(c) || pair);
    case PCS_UTF8: return c >= 0x20 && c != 0x7F && c != u'"' && !IsSurrogateLow(c) && (!IsSurrogateHigh(c) || pair);
    default: return false;
  }
}

// Whether the phone keeps a text whole in its text length. What it keeps of
// a GSM name is counted in septets; a name with other characters it keeps
// as UCS2, half the length less one; UTF-8 in bytes, less one.
bool Fits(uint32_t charset, std::u16string_view text, int limit) {
  if (limit <= 0) return true;
  if (charset == PCS_UTF8) {
    int room = limit - 1 > 0 ? limit - 1 : 1;
    return platform::Utf16ToUtf8(text).size() <= static_cast<size_t>(room);
  }
  if (charset != PCS_UCS2) {
    std::u16string copy(text);
    if (IsGsmEncodable(copy.c_str())) return GsmCodes(text).size() <= static_cast<size_t>(limit);
  }
  int units = limit / 2 - 1 > 0 ? limit / 2 - 1 : 1;
  return text.size() <= static_cast<size_t>(units);
}

// What the phone keeps of the name in the set: the characters it carries,
// up to the text length, cut between whole characters.
std::u16string KeptIn(uint32_t charset, bool rawControls, bool latin1Read, std::u16string_view name, int limit) {
  std::u16string kept;
  for (size_t i = 0; i < name.size();) {
    size_t n = IsSurrogateHigh(name[i]) && i + 1 < name.size() && IsSurrogateLow(name[i + 1]) ? 2 : 1;
    std::u16string_view ch = name.substr(i, n);
    i += n;
    // A letter the read would bring back as another is not kept either.
    if (!Carries(charset, ch, rawControls) || (latin1Read && (n == 2 || ch[0] > 0xFF))) continue;
    std::u16string longer = kept + std::u16string(ch);
    if (!Fits(charset, longer, limit)) break;
    kept = std::move(longer);
  }
  return kept;
}

std::string TextIn(uint32_t charset, const std::u16string& kept) {
  std::string out;
  switch (charset) {
    case PCS_GSM: return GsmCodes(kept);
    case PCS_IRA:
    case PCS_8859_1:
      for (char16_t c : kept) out += static_cast<char>(c);
      return out;
    case PCS_HEX: {
      std::string codes = GsmCodes(kept);
      out.resize(codes.size() * 2 + 1);
      out.resize(TextToHex(reinterpret_cast<const uint8_t*>(codes.data()), codes.size(), out.data(), out.size()));
      return out;
    }
    case PCS_UCS2:
      out.resize(kept.size() * 4 + 1);
      out.resize(Ucs2ToHex(kept.c_str(), out.data(), out.size()));
      return out;
    case PCS_UTF8: return platform::Utf16ToUtf8(kept);
    default: return out;
  }
}

bool SameName(const char* a, size_t length, const char* b) {
  if (std::strlen(b) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

uint32_t CharsetOfName(std::string_view name) {
  for (const NamedCharset& c : kCharsets)
    if (SameName(name.data(), name.size(), c.name)) return c.charset;
  // Phones name the same sets in other spellings (none named; 27.007's
  // names are above).
  if (SameName(name.data(), name.size(), "ISO8859-1") || SameName(name.data(), name.size(), "8859_1")) return PCS_8859_1;
  if (SameName(name.data(), name.size(), "UTF8")) return PCS_UTF8;
  // IRA is the international reference version of ASCII.
  if (SameName(name.data(), name.size(), "ASCII")) return PCS_IRA;
  return 0;
}

bool IsCharsetList(const char* text, size_t length) {
  std::string_view answer(text, length);
  size_t first = answer.find_first_not_of(' ');
  return first != std::string_view::npos && (answer[first] == '(' || answer.find(',') != std::string_view::npos);
}

uint32_t ParseCharsetList(const char* text, size_t length) {
  uint32_t sets = 0;
  size_t i = 0;
  while (i < length) {
    if (text[i] != '"') {
      ++i;
      continue;
    }
    size_t start = ++i;
    while (i < length && text[i] != '"') ++i;
    if (i >= length) break;
    sets |= CharsetOfName(std::string_view(text + start, i - start));
    ++i;
  }
  return sets;
}

const char* CharsetArgument(uint32_t charset) {
  for (const NamedCharset& c : kCharsets)
    if (c.charset == charset) return c.argument;
  return nullptr;
}

bool IsCommandLineSafe(uint8_t byte) {
  return byte != 0x00 && byte != '\r' && byte != '\n' && byte != 0x08 && byte != 0x1A && byte != kGsmEscape &&
         byte != '"';
}

PhonebookNameText EncodePhonebookName(std::u16string_view name, uint32_t offered, int nameLimit) {
  // GSM's codes below 0x20 go raw only where no other set holds the name
  // whole: a phone that follows V.250 strictly drops control characters
  // even inside quotes, and takes DEL as a backspace.
  struct Choice {
    uint32_t charset;
    bool rawControls;
  };
  static constexpr Choice kOrder[] = {{PCS_GSM, false}, {PCS_IRA, false},  {PCS_8859_1, false},
                                      {PCS_HEX, false}, {PCS_UCS2, false}, {PCS_UTF8, false},
                                      {PCS_GSM, true}};
  PhonebookNameText best;
  for (const Choice& c : kOrder) {
    if (!(offered & c.charset)) continue;
    std::u16string kept = KeptIn(c.charset, c.rawControls, (offered & PCS_READ_8859_1) != 0, name, nameLimit);
    if (kept.empty() && !name.empty()) continue;
    bool whole = kept == name;
    if (best.charset == 0 || whole || kept.size() > best.kept.size()) {
      best.charset = c.charset;
      best.kept = std::move(kept);
      if (whole) break;
    }
  }
  if (best.charset) best.text = TextIn(best.charset, best.kept);
  return best;
}
