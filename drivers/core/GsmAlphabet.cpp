// GSM 03.38 default alphabet and extension table.
#include "drivers/core/GsmAlphabet.h"

#include "drivers/core/HexText.h"

namespace {

const char16_t kGsmToUcs2[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,  // 00
    0x00F2, 0x00C7, 0x000A, 0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5,  // 08
    0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,  // 10
    0x03A3, 0x0398, 0x039E, 0xFFFF, 0x00C6, 0x00E6, 0x00DF, 0x00C9,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x00A1, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,  // 58
    0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,  // 78
};

struct Extension {
  uint8_t code;
  char16_t ch;
};
const Extension kExtensions[] = {
    {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'}, {0x3C, u'['},
    {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, 0x20AC},
};

const char16_t kEncodableSingles[] = {
    0x000A, 0x000D, 0x0080, 0x00A1, 0x00A7, 0x00BF, 0x00C9, 0x00D1, 0x00D6,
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
  for (int i = 0; i < 128; ++i)
    if (kGsmToUcs2[i] == c) return i;
  return -1;
}

char16_t ExtensionChar(uint8_t code) {
  if (code == 0x0A) return u'\n';     // phones send it for a line break
  if (code == kGsmEscape) return u' ';
  for (const Extension& e : kExtensions)
    if (e.code == code) return e.ch;
  return kGsmToUcs2[code & 0x7F];
}

}  // namespace

int GsmToUcs2(const uint8_t* codes, int count, char16_t* out, size_t outUnits) {
  if (outUnits == 0) return 0;
  size_t n = 0;
  for (int i = 0; (count < 0 ? codes[i] != 0 : i < count) && n + 1 < outUnits; ++i) {
    uint8_t c = codes[i] & 0x7F;
    if (c == kGsmEscape) {
      bool more = count < 0 ? codes[i + 1] != 0 : i + 1 < count;
      if (!more) break;
      out[n++] = ExtensionChar(codes[++i] & 0x7F);
    } else {
      out[n++] = kGsmToUcs2[c];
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
  char16_t c = kGsmToUcs2[code & 0x7F];
  return c <= 0xFF ? static_cast<uint8_t>(c) : '?';
}

uint8_t Latin1ToGsm(uint8_t latin1) {
  if (latin1 == '?') return 63;
  for (int i = 0; i < 128; ++i)
    if (kGsmToUcs2[i] == latin1) return static_cast<uint8_t>(i);
  return 63;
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
