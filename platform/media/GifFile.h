#pragma once
// GIF pictures through giflib: the first image is read as 24-bit
// (transparent pixels on white); writing reduces the colours with a small
// quantiser of our own, since giflib has none.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"

namespace platform {

std::optional<gdi::Bitmap> DecodeGif(std::span<const uint8_t> data, std::string* error = nullptr);
std::vector<uint8_t> EncodeGif(const gdi::Bitmap& bitmap);

// At most 256 colours: the picture's own when it has no more, otherwise a
// uniform 6 x 7 x 6 colour cube; each pixel gets the index of its nearest
// colour. Rows top-down.
struct QuantisedPicture {
  std::vector<gdi::RGBQuad> palette;
  std::vector<uint8_t> indexes;
};
QuantisedPicture QuantisePicture(const gdi::Bitmap& bitmap);

}  // namespace platform
