#pragma once
// The message page's bitmaps, drawn once and registered as resources:
// folder images (132), row images (228), header sort arrows (159) and the
// command bar's buttons (176).
#include <cstdint>

constexpr uint32_t kFolderImagesBitmap = 132;
constexpr uint32_t kRowImagesBitmap = 228;
constexpr uint32_t kHeaderImagesBitmap = 159;
constexpr uint32_t kSmsToolbarBitmap = 176;

void RegisterSmsBitmaps();
