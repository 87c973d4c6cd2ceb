#pragma once
// The media pictures of the phonebook's lists: a strip of 20 x 10 cells,
// key colour 0xFEFFFF; cell 0 and 2 the phone, 5 the SIM card, 6 all media,
// 7 the contact list. (The handheld kept them under the number the page
// icons have here, so they get a number of their own.)
#include <cstdint>

#include "platform/gdi/Types.h"

constexpr uint32_t kMediaIconsBitmap = 1157;
constexpr int kMediaIconWidth = 20;
constexpr gdi::Color kMediaIconKey = 0xFEFFFF;

// Registered once; a picture the program already has under the number stays.
void RegisterMediaIcons();
