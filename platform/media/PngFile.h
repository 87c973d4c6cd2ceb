#pragma once
// PNG pictures through libpng: read as 24-bit (transparent parts on white),
// written as 8-bit RGB.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"

namespace platform {

std::optional<gdi::Bitmap> DecodePng(std::span<const uint8_t> data, std::string* error = nullptr);
std::vector<uint8_t> EncodePng(const gdi::Bitmap& bitmap);
// The size from the chunks before the picture data; false for a picture
// DecodePng refuses there.
bool ReadPngSize(std::span<const uint8_t> data, int* width, int* height);

// Rows top-down as red, green, blue bytes, and back; shared by the codecs
// that speak RGB.
std::vector<uint8_t> BitmapToRgbRows(const gdi::Bitmap& bitmap);
gdi::Bitmap RgbRowsToBitmap(const uint8_t* rgb, int width, int height);

}  // namespace platform
