#pragma once
// The ten phone logo kinds: size, colour depth and label text.
#include <array>
#include <cstdint>

struct LogoKind {
  int32_t width;
  int32_t height;
  uint32_t textId;
  const char16_t* label;  // the built-in English text of textId
};

constexpr int kLogoKindCount = 10;
// Kind 7's label names 76 x 23, but phones of that kind take 73 x 26; the
// size columns are what every computation uses.
inline constexpr std::array<LogoKind, kLogoKindCount> LogoKindTable{{
    {72, 14, 65200, u"Nokia operator logo(72x14)"},
    {72, 28, 65201, u"Nokia Picture message(72x28)"},
    {84, 48, 65202, u"Nokia Start up logo(84x48)"},
    {78, 21, 65203, u"Nokia 7110/6210 logo(78x21)"},
    {97, 26, 65205, u"Siemens S25(97x26)"},
    {99, 43, 65206, u"Siemens S35(99x43)"},
    {101, 46, 65207, u"Siemens S45(101x46)"},
    {73, 26, 65279, u"Ericsson T39 (76x23)"},
    {101, 80, 65277, u"Ericsson T68 (101x80)"},
    {112, 112, 65278, u"Philips 820(112x112)"},
}};

// Kind 7 two bits, the smaller kinds one bit, the rest true colour.
constexpr int LogoKindBitsPerPixel(int kind) { return kind == 7 ? 2 : kind < 7 ? 1 : 24; }
