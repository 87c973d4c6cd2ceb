#include "platform/media/PngFile.h"

#include <png.h>

#include "platform/media/BmpFile.h"

namespace platform {

std::vector<uint8_t> BitmapToRgbRows(const gdi::Bitmap& b) {
  std::vector<uint8_t> rgb(static_cast<size_t>(b.Width()) * b.Height() * 3);
  size_t i = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      gdi::Color c = b.GetPixel(x, y);
      rgb[i++] = gdi::RedOf(c);
      rgb[i++] = gdi::GreenOf(c);
      rgb[i++] = gdi::BlueOf(c);
    }
  return rgb;
}

gdi::Bitmap RgbRowsToBitmap(const uint8_t* rgb, int width, int height) {
  gdi::Bitmap b(width, height, 24);
  if (b.IsEmpty()) return b;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.Row(y);
    const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      row[x * 3] = src[x * 3 + 2];
      row[x * 3 + 1] = src[x * 3 + 1];
      row[x * 3 + 2] = src[x * 3];
    }
  }
  return b;
}

std::optional<gdi::Bitmap> DecodePng(std::span<const uint8_t> data, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  auto fail = [&](const char* why) -> std::optional<gdi::Bitmap> {
    if (error) *error = image.warning_or_error ? image.message : why;
    png_image_free(&image);
    return std::nullopt;
  };
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return fail("not a PNG file");
  if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide || image.height > kMaxPictureSide)
    return fail("picture too large");
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) return fail("damaged PNG file");
  gdi::Bitmap b = RgbRowsToBitmap(rgb.data(), static_cast<int>(image.width), static_cast<int>(image.height));
  png_image_free(&image);
  if (b.IsEmpty()) return fail("picture too large");
  return b;
}

bool ReadPngSize(std::span<const uint8_t> data, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const bool read = png_image_begin_read_from_memory(&image, data.data(), data.size()) != 0;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  png_image_free(&image);
  return read && image.width > 0 && image.height > 0 && image.width <= kMaxPictureSide &&
         image.height <= kMaxPictureSide;
}

std::vector<uint8_t> EncodePng(const gdi::Bitmap& b) {
  if (b.IsEmpty()) return {};
  std::vector<uint8_t> rgb = BitmapToRgbRows(b);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(b.Width());
  image.height = static_cast<png_uint_32>(b.Height());
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

}  // namespace platform
