#include "platform/media/BmpFile.h"

#include <cstring>

#include "platform/core/ByteOrder.h"

namespace platform {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

BmpInfoHeader BmpInfoHeader::Read(const uint8_t* p) {
  BmpInfoHeader h;
  h.size = GetLE32(p);
  h.width = static_cast<int32_t>(GetLE32(p + 4));
  h.height = static_cast<int32_t>(GetLE32(p + 8));
  h.planes = GetLE16(p + 12);
  h.bitCount = GetLE16(p + 14);
  h.compression = GetLE32(p + 16);
  h.sizeImage = GetLE32(p + 20);
  h.xPelsPerMeter = static_cast<int32_t>(GetLE32(p + 24));
  h.yPelsPerMeter = static_cast<int32_t>(GetLE32(p + 28));
  h.clrUsed = GetLE32(p + 32);
  h.clrImportant = GetLE32(p + 36);
  return h;
}

void BmpInfoHeader::Write(uint8_t* p) const {
  PutLE32(p, size);
  PutLE32(p + 4, static_cast<uint32_t>(width));
  PutLE32(p + 8, static_cast<uint32_t>(height));
  PutLE16(p + 12, planes);
  PutLE16(p + 14, bitCount);
  PutLE32(p + 16, compression);
  PutLE32(p + 20, sizeImage);
  PutLE32(p + 24, static_cast<uint32_t>(xPelsPerMeter));
  PutLE32(p + 28, static_cast<uint32_t>(yPelsPerMeter));
  PutLE32(p + 32, clrUsed);
  PutLE32(p + 36, clrImportant);
}

BmpInfoHeader BmpInfoHeader::For(const gdi::Bitmap& b) {
  BmpInfoHeader h;
  h.width = b.Width();
  h.height = b.TopDown() ? -b.Height() : b.Height();
  h.bitCount = static_cast<uint16_t>(b.BitsPerPixel());
  h.sizeImage = static_cast<uint32_t>(b.ImageSize());
  return h;
}

std::optional<gdi::Bitmap> DecodeBmp(std::span<const uint8_t> data, std::string* error) {
  const size_t n = data.size();
  if (n < kBmpFileHeaderBytes + kBmpInfoHeaderBytes || data[0] != 'B' || data[1] != 'M') {
    Fail(error, "not a bitmap file");
    return std::nullopt;
  }
  const uint32_t bitsOffset = GetLE32(data.data() + 10);
  BmpInfoHeader h = BmpInfoHeader::Read(data.data() + kBmpFileHeaderBytes);
  const int bpp = h.bitCount;
  if (h.size < kBmpInfoHeaderBytes || h.size > n - kBmpFileHeaderBytes) {
    Fail(error, "bad information header size");
    return std::nullopt;
  }
  // INT32_MIN has no positive height.
  if (h.width <= 0 || h.width > kMaxPictureSide || h.height == 0 || h.height < -kMaxPictureSide ||
      h.height > kMaxPictureSide || h.planes != 1 || !gdi::Bitmap::IsValidDepth(bpp)) {
    Fail(error, "bad picture size or depth");
    return std::nullopt;
  }
  size_t tableOffset = kBmpFileHeaderBytes + h.size;
  if (h.compression == kBiBitfields && bpp == 32) {
    // Masks follow a 40-byte header, or sit inside a longer one.
    const size_t maskAt = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
    if (maskAt + 12 > n || GetLE32(data.data() + maskAt) != 0x00FF0000 ||
        GetLE32(data.data() + maskAt + 4) != 0x0000FF00 || GetLE32(data.data() + maskAt + 8) != 0x000000FF) {
      Fail(error, "unsupported bit-field masks");
      return std::nullopt;
    }
    if (h.size == kBmpInfoHeaderBytes) tableOffset += 12;
  } else if (h.compression != kBiRgb) {
    Fail(error, "compressed bitmap files are not supported");
    return std::nullopt;
  }
  const size_t maxColours = bpp <= 8 ? (size_t{1} << bpp) : 0;
  size_t colours = maxColours;
  if (bpp <= 8 && h.clrUsed != 0) {
    if (h.clrUsed > maxColours) {
      Fail(error, "colour table longer than the depth allows");
      return std::nullopt;
    }
    colours = h.clrUsed;
  }
  if (tableOffset + colours * 4 > n) {
    Fail(error, "colour table past the end of the file");
    return std::nullopt;
  }
  std::vector<gdi::RGBQuad> palette(colours);
  for (size_t i = 0; i < colours; ++i) {
    const uint8_t* e = data.data() + tableOffset + i * 4;
    palette[i] = {e[0], e[1], e[2], 0};
  }
  const int rows = h.height < 0 ? -h.height : h.height;
  const size_t stride = static_cast<size_t>(gdi::Bitmap::RowBytes(h.width, bpp));
  const size_t imageBytes = stride * static_cast<size_t>(rows);
  if (bitsOffset < tableOffset || bitsOffset > n || n - bitsOffset < imageBytes) {
    Fail(error, "pixel rows past the end of the file");
    return std::nullopt;
  }
  gdi::Bitmap bitmap;
  if (!bitmap.Create(h.width, h.height, bpp, palette)) {
    Fail(error, "picture too large");
    return std::nullopt;
  }
  std::memcpy(bitmap.Bits(), data.data() + bitsOffset, imageBytes);
  return bitmap;
}

std::vector<uint8_t> EncodeBmp(const gdi::Bitmap& b) {
  if (b.IsEmpty()) return {};
  const size_t colours = b.BitsPerPixel() <= 8 ? (size_t{1} << b.BitsPerPixel()) : 0;
  const size_t bitsOffset = kBmpFileHeaderBytes + kBmpInfoHeaderBytes + colours * 4;
  std::vector<uint8_t> out(bitsOffset + b.ImageSize());
  out[0] = 'B';
  out[1] = 'M';
  PutLE32(out.data() + 2, static_cast<uint32_t>(out.size()));
  PutLE32(out.data() + 10, static_cast<uint32_t>(bitsOffset));
  BmpInfoHeader::For(b).Write(out.data() + kBmpFileHeaderBytes);
  for (size_t i = 0; i < colours; ++i) {
    gdi::RGBQuad q = i < b.Palette().size() ? b.Palette()[i] : gdi::RGBQuad{};
    uint8_t* e = out.data() + kBmpFileHeaderBytes + kBmpInfoHeaderBytes + i * 4;
    e[0] = q.blue;
    e[1] = q.green;
    e[2] = q.red;
    e[3] = 0;
  }
  std::memcpy(out.data() + bitsOffset, b.Bits(), b.ImageSize());
  return out;
}

}  // namespace platform
