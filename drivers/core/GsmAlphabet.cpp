// GSM 03.38 default alphabet and extension table.
#include "drivers/core/GsmAlphabet.h"

#include "drivers/core/HexText.h"

namespace {

struct Extension {
  uint8_t code;
  char16_t ch;
};
const Extension kExtensions[] = {
    {0x0A, 0x000C}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'}, {0x3C, u'['},
    {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, 0x20AC},
};

// U+0080 has no code: it makes a text UCS-2 like any such character.
const char16_t kEncodableSingles[] = {
    0x000A, 0x000C, 0x000D, 0x00A1, 0x00A7, 0x00BF, 0x00C9, 0x00D1, 0x00D6,
    0x00D8, 0x00DC, 0x00DF, 0x00E0, 0x00E4, 0x00E5, 0x00E6, 0x00E8, 0x00E9,
    0x00EC, 0x00F1, 0x00F2, 0x00F6, 0x00F8, 0x00F9, 0x00FC, 0x0393, 0x0394,
    0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A6, 0x03A8, 0x03A9, 0x20AC,
};

bool IsGsmEncodableChar(char16_t c) {
  if ((c >= 0x20 && c <= 0x5F) || (c >= 0x61 && c <= 0x7E) || (c >= 0xA3 && c <= 0xA5) ||
      (c >= 0xC4 && c <= 0xC7))
    return true;
  for (char16_t s : kEncodableSingles)
    if (s == c) return true;
  return false;
}

int ExtensionCodeOf(char16_t c) {
  for (const Extension& e : kExtensions)
    if (e.ch == c) return e.code;
  return -1;
}

int DefaultCodeOf(char16_t c) {
  const char16_t* table = GsmLockingTable(0);
  for (int i = 0; i < 128; ++i)
    if (table[i] == c) return i;
  return -1;
}

}  // namespace

int GsmToUcs2(const uint8_t* codes, int count, char16_t* out, size_t outUnits, GsmTables tables) {
  if (outUnits == 0) return 0;
  const char16_t* locking = GsmLockingTable(tables.locking);
  const char16_t* single = GsmSingleShiftTable(tables.single);
  size_t n = 0;
  for (int i = 0; (count < 0 ? codes[i] != 0 : i < count) && n + 1 < outUnits; ++i) {
    uint8_t c = codes[i] & 0x7F;
    if (c == kGsmEscape) {
      bool more = count < 0 ? codes[i + 1] != 0 : i + 1 < count;
      if (!more) break;
      c = codes[++i] & 0x7F;
      char16_t shifted = single[c];
      // A code the single shift table lacks reads as the alphabet's.
      out[n++] = shifted == kGsmEscape ? u' ' : shifted ? shifted : locking[c];
    } else {
      out[n++] = locking[c];
    }
  }
  out[n] = 0;
  return static_cast<int>(n);
}

int Ucs2ToGsm(const char16_t* text, uint8_t* out, size_t outBytes) {
  if (outBytes == 0) return 0;
  size_t n = 0;
  for (; text && *text; ++text) {
    int ext = ExtensionCodeOf(*text);
    if (ext >= 0) {
      if (n + 2 >= outBytes) break;
      out[n++] = kGsmEscape;
      out[n++] = static_cast<uint8_t>(ext);
      continue;
    }
    int code = DefaultCodeOf(*text);
    if (code < 0 || code == kGsmEscape) continue;
    if (n + 1 >= outBytes) break;
    out[n++] = static_cast<uint8_t>(code);
  }
  out[n] = 0;
  return static_cast<int>(n);
}

uint8_t GsmToLatin1(uint8_t code) {
  char16_t c = GsmLockingTable(0)[code & 0x7F];
  return c <= 0xFF ? static_cast<uint8_t>(c) : '?';
}

uint8_t Latin1ToGsm(uint8_t latin1) {
  if (latin1 == '?') return 63;
  int code = DefaultCodeOf(latin1);
  return code < 0 ? 63 : static_cast<uint8_t>(code);
}

bool IsGsmEncodable(const char16_t* text) {
  for (; text && *text; ++text)
    if (!IsGsmEncodableChar(*text)) return false;
  return true;
}

bool IsSimpleText(const char16_t* text) {
  for (; text && *text; ++text)
    if (*text > 0x2000 || *text == 0x0001) return false;
  return true;
}

bool HexGsmToUcs2(const char* hex, size_t count, char16_t* out, size_t outUnits) {
  if (count % 2 != 0) return false;
  uint8_t codes[1024];
  if (count / 2 > sizeof codes) return false;
  for (size_t i = 0; i < count; i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0 || hi >= 8) return false;
    codes[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
  }
  GsmToUcs2(codes, static_cast<int>(count / 2), out, outUnits);
  return true;
}
