#pragma once
// The GSM 03.38 default alphabet and its extension table, and the tests that
// decide between that alphabet and UCS-2. Every output is bounded by the
// capacity the caller gives (in units or bytes, terminator included).
#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kGsmEscape = 0x1B;

// National language identifiers of the shift elements: 0 the default
// alphabet and extension table, 1 Turkish, 2 Spanish, 3 Portuguese, 4 to 13
// the languages of India and Urdu.
inline constexpr int kGsmLanguages = 14;
// The tables a 7-bit text is read with: its locking shift's language (the
// alphabet) and its single shift's (what follows an escape).
struct GsmTables {
  uint8_t locking = 0;
  uint8_t single = 0;
};
// 128 characters each; an unknown language gives the default table. A
// single shift table holds 0 where the locking table's character stands.
const char16_t* GsmLockingTable(int language);
const char16_t* GsmSingleShiftTable(int language);

// GSM codes (count < 0: up to a NUL) to UTF-16 through the tables; an escape
// takes the next code (escape + escape gives a blank, escape + 0x0A the page
// break U+000C). Returns the units written; a terminator follows when there
// is room.
int GsmToUcs2(const uint8_t* codes, int count, char16_t* out, size_t outUnits, GsmTables tables = {});
// UTF-16 (up to its terminator) to GSM codes of the default tables,
// extension characters as escape pairs; characters without a code are left
// out (IsGsmEncodable tells whether there are any). A pair is never split at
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
