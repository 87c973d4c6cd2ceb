#pragma once
// The GSM 03.38 default alphabet and its extension table, and the tests that
// decide between that alphabet and UCS-2. Every output is bounded by the
// capacity the caller gives (in units or bytes, terminator included).
#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kGsmEscape = 0x1B;

// GSM codes (count < 0: up to a NUL) to UTF-16; an escape takes the next code
// (escape + LF gives LF, escape + escape a blank). Returns the units written;
// a terminator follows when there is room.
int GsmToUcs2(const uint8_t* codes, int count, char16_t* out, size_t outUnits);
// UTF-16 (up to its terminator) to GSM codes, extension characters as escape
// pairs; characters without a code are left out. A pair is never split at
// the end of the output. Returns the bytes written; a terminator follows.
int Ucs2ToGsm(const char16_t* text, uint8_t* out, size_t outBytes);
// The GSM code of an 8-bit Latin-1 character; 63 ("?") when there is none.
uint8_t Latin1ToGsm(uint8_t latin1);
// Latin-1 character of a default-alphabet code ("?" when it has none).
uint8_t GsmToLatin1(uint8_t code);
// True for null and for texts whose every character has a GSM code.
bool IsGsmEncodable(const char16_t* text);
// True when no character is above U+2000 and none is U+0001.
bool IsSimpleText(const char16_t* text);
// Hex pairs of GSM codes to UTF-16; false for an odd count, a non-hex digit
// or a code of 0x80 and above.
bool HexGsmToUcs2(const char* hex, size_t count, char16_t* out, size_t outUnits);
