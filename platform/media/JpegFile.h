#pragma once
// JPEG pictures through libjpeg-turbo, read and written as 24-bit colour.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"

namespace platform {

std::optional<gdi::Bitmap> DecodeJpeg(std::span<const uint8_t> data, std::string* error = nullptr);
std::vector<uint8_t> EncodeJpeg(const gdi::Bitmap& bitmap, int quality = 90);

}  // namespace platform
