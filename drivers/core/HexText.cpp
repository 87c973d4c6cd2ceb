#include "drivers/core/HexText.h"

namespace {
const char kHexDigits[] = "0123456789ABCDEF";
}

bool IsHexDigit(char c) { return HexValue(c) >= 0; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

size_t TextToHex(const uint8_t* bytes, size_t count, char* out, size_t outSize) {
  if (outSize == 0) return 0;
  size_t n = 0;
  for (size_t i = 0; i < count && n + 2 < outSize; ++i) {
    out[n++] = kHexDigits[bytes[i] >> 4];
    out[n++] = kHexDigits[bytes[i] & 0xF];
  }
  out[n] = 0;
  return n;
}

size_t HexToBytes(const char* hex, size_t count, uint8_t* out, size_t outSize) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < count && n < outSize; i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    out[n++] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return n;
}

size_t Ucs2ToHex(const char16_t* text, char* out, size_t outSize) {
  if (outSize == 0) return 0;
  size_t n = 0;
  for (; text && *text && n + 4 < outSize; ++text) {
    char16_t u = *text;
    for (int shift = 12; shift >= 0; shift -= 4) out[n++] = kHexDigits[(u >> shift) & 0xF];
  }
  out[n] = 0;
  return n;
}

bool HexToUcs2(const char* hex, size_t count, char16_t* out, size_t outUnits) {
  if (count % 4 != 0 || outUnits == 0) return false;
  for (size_t i = 0; i < count; ++i)
    if (!IsHexDigit(hex[i])) return false;
  size_t n = 0;
  for (size_t i = 0; i < count && n + 1 < outUnits; i += 4) {
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 4 | static_cast<unsigned>(HexValue(hex[i + k]));
    out[n++] = static_cast<char16_t>(v);
  }
  out[n] = 0;
  return true;
}

void SwapBytes(uint8_t* buffer, size_t count) {
  for (size_t i = 0; i + 1 < count; i += 2) {
    uint8_t t = buffer[i];
    buffer[i] = buffer[i + 1];
    buffer[i + 1] = t;
  }
}

int ParseDecimal(const char* text, const char** end) {
  long v = 0;
  const char* p = text;
  while (*p >= '0' && *p <= '9') {
    if (v < 100000000) v = v * 10 + (*p - '0');
    ++p;
  }
  if (end) *end = p;
  return static_cast<int>(v);
}

const char* GetQuotedField(const char* text, char* out, size_t outSize) {
  if (out && outSize) out[0] = 0;
  const char* open = text;
  while (*open && *open != '"') ++open;
  if (!*open) return nullptr;
  const char* close = open + 1;
  while (*close && *close != '"') ++close;
  if (!*close) return open + 1;
  if (out && outSize) {
    size_t n = 0;
    for (const char* p = open + 1; p < close && n + 1 < outSize; ++p) out[n++] = *p;
    out[n] = 0;
  }
  return close + 1;
}
