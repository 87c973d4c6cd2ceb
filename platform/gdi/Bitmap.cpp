/*
 * Builds and edits bitmaps held in memory at depths from 1 to 32 bits. Create checks its arguments
 * before it sets size, stride, colour table and zeroed rows, so a refusal leaves the empty state
 * that Free made. Pixel access has two layers: GetValue and SetValue pack raw values into row
 * bytes, while ColorOfValue and ValueOfColor translate between those values and colours. GetPixel,
 * SetPixel, Fill and Crop combine the two.
 */
#include "platform/gdi/Bitmap.h"

#include <cstring>

namespace gdi {
namespace {

constexpr size_t kMaxImageBytes = 64u << 20;

}  // namespace

Bitmap::Bitmap(int width, int height, int bitsPerPixel, std::span<const RGBQuad> palette) {
  Create(width, height, bitsPerPixel, palette);
}

bool Bitmap::IsValidDepth(int bpp) {
  return bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32;
}

int Bitmap::RowBytes(int width, int bpp) {
  // The product is taken in 64 bits so that a large width cannot overflow it. Width 10 at 24 bits
  // is 240 bits: (240 + 31) / 32 = 8 words, so 32 bytes, two of them padding.
  return static_cast<int>(((static_cast<int64_t>(width) * bpp + 31) / 32) * 4);
}

bool Bitmap::Create(int width, int height, int bpp, std::span<const RGBQuad> palette) {
  Free();
  bool topDown = height < 0;
  // Widened before the sign change, because negating the smallest int would overflow.
  int64_t h = topDown ? -static_cast<int64_t>(height) : height;
  if (width <= 0 || h <= 0 || width > 65535 || h > 65535 || !IsValidDepth(bpp)) return false;
  size_t entries = bpp <= 8 ? (size_t{1} << bpp) : 0;
  if (palette.size() > entries) return false;
  int64_t stride = RowBytes(width, bpp);
  if (static_cast<uint64_t>(stride * h) > kMaxImageBytes) return false;
  width_ = width;
  height_ = static_cast<int>(h);
  bpp_ = bpp;
  stride_ = static_cast<int>(stride);
  topDown_ = topDown;
  palette_.assign(entries, RGBQuad{});
  if (bpp == 1 && palette.empty()) palette_[1] = RGBQuad{255, 255, 255, 0};
  std::copy(palette.begin(), palette.end(), palette_.begin());
  bits_.assign(static_cast<size_t>(stride * h), 0);
  return true;
}

void Bitmap::Free() {
  width_ = height_ = bpp_ = stride_ = 0;
  topDown_ = false;
  palette_.clear();
  bits_.clear();
}

bool Bitmap::SetPaletteEntry(int index, RGBQuad entry) {
  if (index < 0 || index >= static_cast<int>(palette_.size())) return false;
  palette_[index] = entry;
  return true;
}

void Bitmap::SetPalette(std::span<const RGBQuad> palette) {
  for (size_t i = 0; i < palette.size() && i < palette_.size(); ++i) palette_[i] = palette[i];
}

uint32_t Bitmap::GetValue(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* row = Row(y);
  switch (bpp_) {
    // The leftmost pixel sits in the highest bits: x = 10 is byte 1, shifted right by 7 - 2 = 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8: return row[x];
    case 24: {
      const uint8_t* p = row + 3 * x;
      return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    case 32: {
      const uint8_t* p = row + 4 * x;
      return p[0] | (p[1] << 8) | (p[2] << 16);
    }
  }
  return 0;
}

// Below 8 bits a pixel shares its byte with neighbours, so only its own bits are masked out and
// replaced. Values too large for the depth lose their upper bits, and points outside are ignored.
void Bitmap::SetValue(int x, int y, uint32_t v) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* row = Row(y);
  switch (bpp_) {
    case 1: {
      uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~mask) | ((v & 1) ? mask : 0));
      break;
    }
    case 2: {
      int shift = 6 - 2 * (x & 3);
      row[x >> 2] = static_cast<uint8_t>((row[x >> 2] & ~(3 << shift)) | ((v & 3) << shift));
      break;
    }
    case 4: {
      int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << shift)) | ((v & 15) << shift));
      break;
    }
    case 8: row[x] = static_cast<uint8_t>(v); break;
    case 24: {
      uint8_t* p = row + 3 * x;
      p[0] = v & 0xFF;
      p[1] = (v >> 8) & 0xFF;
      p[2] = (v >> 16) & 0xFF;
      break;
    }
    case 32: {
      uint8_t* p = row + 4 * x;
      p[0] = v & 0xFF;
      p[1] = (v >> 8) & 0xFF;
      p[2] = (v >> 16) & 0xFF;
      // The unused byte stays zero as Create left it; operator== compares the raw rows, so a stray
      // value here would make equal pictures differ.
      p[3] = 0;
      break;
    }
  }
}

// Raw values above 8 bits are blue in the low byte; colours are red there.
Color Bitmap::ColorOfValue(uint32_t v) const {
  if (bpp_ <= 8) {
    if (v >= palette_.size()) return Rgb(0, 0, 0);
    return palette_[v].ToColor();
  }
  return Rgb(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
}

uint32_t Bitmap::ValueOfColor(Color c) const {
  if (bpp_ > 8) return BlueOf(c) | (GreenOf(c) << 8) | (RedOf(c) << 16);
  uint32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (size_t i = 0; i < palette_.size(); ++i) {
    int dr = palette_[i].red - RedOf(c), dg = palette_[i].green - GreenOf(c), db = palette_[i].blue - BlueOf(c);
    // Grey 128 against a black and white table: 3 x 128 x 128 = 49152 to black, 3 x 127 x 127 =
    // 48387 to white, so index 1 wins.
    int64_t d = static_cast<int64_t>(dr) * dr + static_cast<int64_t>(dg) * dg + static_cast<int64_t>(db) * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint32_t>(i);
      if (d == 0) break;
    }
  }
  return best;
}

Color Bitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kNoColor;
  return ColorOfValue(GetValue(x, y));
}

Color Bitmap::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kNoColor;
  uint32_t v = ValueOfColor(c);
  SetValue(x, y, v);
  return ColorOfValue(v);
}

void Bitmap::Fill(Color c) {
  if (IsEmpty()) return;
  uint32_t v = ValueOfColor(c);
  for (int x = 0; x < width_; ++x) SetValue(x, 0, v);
  const uint8_t* first = Row(0);
  // Works at every depth, because a pixel's column picks the same bits in each row. The whole
  // stride is copied, padding included.
  for (int y = 1; y < height_; ++y) std::memcpy(Row(y), first, stride_);
}

Bitmap Bitmap::Crop(const Rect& area) const {
  Rect r = area.Intersect(Bounds());
  Bitmap out;
  // The negative height asks for top-down rows. A refused size returns the empty bitmap, as an
  // empty intersection does.
  if (r.IsEmpty() || !out.Create(r.Width(), -r.Height(), 32)) return out;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      Color c = ColorOfValue(GetValue(r.left + x, r.top + y));
      out.SetValue(x, y, BlueOf(c) | (GreenOf(c) << 8) | (RedOf(c) << 16));
    }
  return out;
}

}  // namespace gdi
