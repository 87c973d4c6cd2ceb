#include "drivers/core/OtaBitmap.h"

#include <cstdlib>
#include <cstring>

namespace {

void ReleaseBuffers(LogoRecord& r) {
  std::free(r.data);
  std::free(r.header);
  r.data = r.header = nullptr;
  r.dataLength = r.headerLength = 0;
}

}  // namespace

bool PictureToOtaBitmap(LogoRecord& r) {
  const size_t w = r.width, h = r.height;
  const size_t bits = w * h;
  const size_t rowSize = (w + 31) / 32 * 4;  // as a DIB pads its rows
  std::memset(r.packedBitmap, 0, sizeof r.packedBitmap);
  r.packedLength = 0;
  bool ok = r.data && (bits + 7) / 8 <= kLogoBitmapBytes && r.dataLength >= 0 &&
            static_cast<size_t>(r.dataLength) >= rowSize * h;
  if (ok) {
    size_t bit = 0;
    for (size_t y = 0; y < h; ++y) {
      const uint8_t* row = r.data + (h - 1 - y) * rowSize;
      for (size_t x = 0; x < w; ++x, ++bit) {
        bool white = row[x / 8] & (0x80 >> (x % 8));
        if (!white) r.packedBitmap[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
      }
    }
    r.packedLength = static_cast<uint16_t>(r.logoType == LOGO_OPERATOR ? (bits + 7) / 8 : w / 8 * h);
  }
  ReleaseBuffers(r);
  return ok;
}
