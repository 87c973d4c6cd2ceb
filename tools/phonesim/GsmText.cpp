#include "tools/phonesim/GsmText.h"

#include <array>
#include <cstdint>

#include "platform/core/Text.h"

namespace phonesim {
namespace {

constexpr char kEscape = 0x1B;

// GSM 03.38 default alphabet, code to Unicode.
constexpr std::array<char16_t, 128> kDefault = {
    u'@',    u'\u00A3', u'$',     u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC',
    u'\u00F2', u'\u00C7', u'\n',  u'\u00D8', u'\u00F8', u'\r',    u'\u00C5', u'\u00E5',
    u'\u0394', u'_',    u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8',
    u'\u03A3', u'\u0398', u'\u039E', u'\u00A0', u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9',
    u' ',    u'!',    u'"',    u'#',    u'\u00A4', u'%',    u'&',    u'\'',
    u'(',    u')',    u'*',    u'+',    u',',    u'-',    u'.',    u'/',
    u'0',    u'1',    u'2',    u'3',    u'4',    u'5',    u'6',    u'7',
    u'8',    u'9',    u':',    u';',    u'<',    u'=',    u'>',    u'?',
    u'\u00A1', u'A',    u'B',    u'C',    u'D',    u'E',    u'F',    u'G',
    u'H',    u'I',    u'J',    u'K',    u'L',    u'M',    u'N',    u'O',
    u'P',    u'Q',    u'R',    u'S',    u'T',    u'U',    u'V',    u'W',
    u'X',    u'Y',    u'Z',    u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7',
    u'\u00BF', u'a',    u'b',    u'c',    u'd',    u'e',    u'f',    u'g',
    u'h',    u'i',    u'j',    u'k',    u'l',    u'm',    u'n',    u'o',
    u'p',    u'q',    u'r',    u's',    u't',    u'u',    u'v',    u'w',
    u'x',    u'y',    u'z',    u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0',
};

struct Extension {
  char code;
  char16_t unicode;
};
constexpr std::array<Extension, 10> kExtension = {{
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},  {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'\u20AC'},
}};

// One GSM code sequence for a character: 1 or 2 codes, 0 when none.
int Encode(char16_t c, char out[2]) {
  if (c == u'\u00A0') return 0;  // code 0x1B is the escape, not a character
  for (size_t i = 0; i < kDefault.size(); ++i) {
    if (kDefault[i] == c) {
      out[0] = static_cast<char>(i);
      return 1;
    }
  }
  for (const auto& e : kExtension) {
    if (e.unicode == c) {
      out[0] = kEscape;
      out[1] = e.code;
      return 2;
    }
  }
  return 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool UnicodeToGsm(std::u16string_view text, std::string& codes) {
  bool all = true;
  for (char16_t c : text) {
    char seq[2];
    int n = Encode(c, seq);
    if (n == 0) {
      codes += '?';
      all = false;
    } else {
      codes.append(seq, static_cast<size_t>(n));
    }
  }
  return all;
}

std::u16string GsmToUnicode(std::string_view codes) {
  std::u16string text;
  for (size_t i = 0; i < codes.size(); ++i) {
    auto code = static_cast<uint8_t>(codes[i]) & 0x7F;
    if (code == kEscape) {
      if (i + 1 >= codes.size()) {
        text += u' ';
        break;
      }
      auto next = static_cast<uint8_t>(codes[++i]) & 0x7F;
      char16_t found = 0;
      for (const auto& e : kExtension)
        if (static_cast<uint8_t>(e.code) == next) found = e.unicode;
      // An unknown extension shows as the default table's character.
      text += found ? found : kDefault[next];
    } else {
      text += kDefault[code];
    }
  }
  return text;
}

bool IsGsmText(std::u16string_view text) {
  char seq[2];
  for (char16_t c : text)
    if (Encode(c, seq) == 0) return false;
  return true;
}

size_t GsmSeptets(std::u16string_view text) {
  size_t n = 0;
  char seq[2];
  for (char16_t c : text) {
    int k = Encode(c, seq);
    n += k ? static_cast<size_t>(k) : 1;
  }
  return n;
}

std::string PackSeptets(std::string_view codes, int fillBits) {
  std::string out;
  uint32_t acc = 0;
  int bits = fillBits;
  for (char c : codes) {
    acc |= static_cast<uint32_t>(static_cast<uint8_t>(c) & 0x7F) << bits;
    bits += 7;
    while (bits >= 8) {
      out += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out += static_cast<char>(acc & 0xFF);
  return out;
}

std::string UnpackSeptets(std::string_view octets, size_t septets, int fillBits) {
  std::string codes;
  for (size_t k = 0; k < septets; ++k) {
    size_t bit = static_cast<size_t>(fillBits) + k * 7;
    size_t byte = bit / 8;
    if (byte >= octets.size()) break;
    uint32_t v = static_cast<uint8_t>(octets[byte]);
    if (byte + 1 < octets.size()) v |= static_cast<uint32_t>(static_cast<uint8_t>(octets[byte + 1])) << 8;
    codes += static_cast<char>((v >> (bit % 8)) & 0x7F);
  }
  return codes;
}

std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char b : bytes) {
    hex += digits[(static_cast<uint8_t>(b) >> 4) & 15];
    hex += digits[static_cast<uint8_t>(b) & 15];
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

std::u16string Utf8ToText(std::string_view utf8) { return platform::Utf8ToUtf16(utf8); }
std::string TextToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

std::optional<Charset> CharsetByName(std::string_view name) {
  struct Named {
    const char* name;
    Charset charset;
  };
  static const Named kNames[] = {{"GSM", Charset::Gsm}, {"IRA", Charset::Ira}, {"UCS2", Charset::Ucs2},
                                 {"UTF-8", Charset::Utf8}, {"HEX", Charset::Hex},
                                 {"8859-1", Charset::Latin1}};
  for (const auto& n : kNames) {
    std::string_view candidate(n.name);
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = (name[i] >= 'a' && name[i] <= 'z' ? name[i] - 32 : name[i]) == candidate[i];
    if (same) return n.charset;
  }
  return std::nullopt;
}

const char* CharsetName(Charset charset) {
  switch (charset) {
    case Charset::Gsm: return "GSM";
    case Charset::Ira: return "IRA";
    case Charset::Ucs2: return "UCS2";
    case Charset::Utf8: return "UTF-8";
    case Charset::Hex: return "HEX";
    case Charset::Latin1: return "8859-1";
  }
  return "GSM";
}

std::string EncodeCharset(Charset charset, std::u16string_view text) {
  std::string out;
  switch (charset) {
    case Charset::Gsm:
      UnicodeToGsm(text, out);
      return out;
    case Charset::Hex: {
      std::string codes;
      UnicodeToGsm(text, codes);
      return ToHex(codes);
    }
    case Charset::Ira:
      for (char16_t c : text) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
      return out;
    case Charset::Latin1:
      for (char16_t c : text) out += c < 0x100 ? static_cast<char>(c) : '?';
      return out;
    case Charset::Utf8:
      return TextToUtf8(text);
    case Charset::Ucs2: {
      std::string be;
      for (char16_t c : text) {
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
      }
      return ToHex(be);
    }
  }
  return out;
}

std::optional<std::u16string> DecodeCharset(Charset charset, std::string_view bytes) {
  switch (charset) {
    case Charset::Gsm:
      for (char b : bytes)
        if (static_cast<uint8_t>(b) > 0x7F) return std::nullopt;
      return GsmToUnicode(bytes);
    case Charset::Hex: {
      auto codes = FromHex(bytes);
      if (!codes) return std::nullopt;
      for (char b : *codes)
        if (static_cast<uint8_t>(b) > 0x7F) return std::nullopt;
      return GsmToUnicode(*codes);
    }
    case Charset::Ira: {
      std::u16string text;
      for (char b : bytes) {
        if (static_cast<uint8_t>(b) > 0x7F) return std::nullopt;
        text += static_cast<char16_t>(b);
      }
      return text;
    }
    case Charset::Latin1: {
      std::u16string text;
      for (char b : bytes) text += static_cast<char16_t>(static_cast<uint8_t>(b));
      return text;
    }
    case Charset::Utf8: {
      std::u16string text = Utf8ToText(bytes);
      // The converter marks bad sequences with U+FFFD; a real one in the
      // input is EF BF BD.
      if (text.find(u'\uFFFD') != std::u16string::npos && bytes.find("\xEF\xBF\xBD") == std::string_view::npos)
        return std::nullopt;
      return text;
    }
    case Charset::Ucs2: {
      if (bytes.size() % 4) return std::nullopt;
      auto be = FromHex(bytes);
      if (!be) return std::nullopt;
      std::u16string text;
      for (size_t i = 0; i + 1 < be->size(); i += 2)
        text += static_cast<char16_t>((static_cast<uint8_t>((*be)[i]) << 8) | static_cast<uint8_t>((*be)[i + 1]));
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace phonesim
