#pragma once
// Hex text of the AT command set (PDUs, UCS-2 names) and small field helpers.
// Every output is bounded by the capacity the caller gives.
#include <cstddef>
#include <cstdint>

// Two upper-case digits a byte, terminated. Returns the digits written
// (stops when outSize would be exceeded).
size_t TextToHex(const uint8_t* bytes, size_t count, char* out, size_t outSize);
// One byte per pair of hex digits (either case); an odd last digit is
// ignored. Stops at the first non-hex pair. Returns the bytes written.
size_t HexToBytes(const char* hex, size_t count, uint8_t* out, size_t outSize);
// Four digits a UTF-16 unit, high byte first, up to the terminator.
size_t Ucs2ToHex(const char16_t* text, char* out, size_t outSize);
// False when count is not a multiple of 4 or a digit is not hex; else the
// units (cut to outUnits - 1) in host order, terminated.
bool HexToUcs2(const char* hex, size_t count, char16_t* out, size_t outUnits);
bool IsHexDigit(char c);
int HexValue(char c);  // -1 for a non-hex character
// Exchanges the bytes of every 16-bit unit (big-endian UCS-2 <-> host).
void SwapBytes(uint8_t* buffer, size_t count);
// Decimal digits from the start; *end (when given) is set after them.
int ParseDecimal(const char* text, const char** end = nullptr);
// Copies the text between the next two quotes (cut to outSize - 1) and
// returns the position after the closing quote; null without an opening
// quote; without a closing one, the position after the opening quote (and
// nothing copied).
const char* GetQuotedField(const char* text, char* out, size_t outSize);
