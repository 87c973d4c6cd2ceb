#pragma once
// Text as the phone keeps and sends it: the GSM 03.38 default alphabet with
// its extension table, septet packing, hex, and the +CSCS character sets.
#include <optional>
#include <string>
#include <string_view>

#include "tools/phonesim/Session.h"

namespace phonesim {

// Unicode to GSM default-alphabet codes (0..127, extension characters as
// ESC pairs). Characters outside the alphabet become '?' and make it false.
bool UnicodeToGsm(std::u16string_view text, std::string& codes);
std::u16string GsmToUnicode(std::string_view codes);
bool IsGsmText(std::u16string_view text);
// Septets the text takes in the default alphabet.
size_t GsmSeptets(std::u16string_view text);

// Septets packed into octets, starting after fillBits bits (user data after
// a header starts on a septet boundary).
std::string PackSeptets(std::string_view codes, int fillBits = 0);
std::string UnpackSeptets(std::string_view octets, size_t septets, int fillBits = 0);

std::string ToHex(std::string_view bytes);  // upper case
std::optional<std::string> FromHex(std::string_view hex);

std::u16string Utf8ToText(std::string_view utf8);
std::string TextToUtf8(std::u16string_view text);

// +CSCS names ("GSM", "IRA", "UCS2", "UTF-8", "HEX", "8859-1") and the conversions of
// every text the phone answers with or takes.
std::optional<Charset> CharsetByName(std::string_view name);
const char* CharsetName(Charset charset);
std::string EncodeCharset(Charset charset, std::u16string_view text);
std::optional<std::u16string> DecodeCharset(Charset charset, std::string_view bytes);

}  // namespace phonesim
