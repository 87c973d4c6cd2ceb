#pragma once
// A device-independent bitmap: rows padded to four bytes, stored bottom-up
// (positive height, as bitmap files keep them) or top-down (negative
// height), at 1, 2, 4, 8, 24 or 32 bits per pixel, with a colour table for
// the depths up to 8. Pixel values: colour-table indexes, or blue, green,
// red (and an unused fourth byte at 32 bits).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/Types.h"

namespace gdi {

class Bitmap {
 public:
  Bitmap() = default;
  // Empty bitmap when the arguments are refused (see Create).
  Bitmap(int width, int height, int bitsPerPixel, std::span<const RGBQuad> palette = {});

  static bool IsValidDepth(int bitsPerPixel);
  // Bytes of one row: ((width x bits + 31) / 32) x 4.
  static int RowBytes(int width, int bitsPerPixel);

  // Replaces the content. height < 0 makes a top-down bitmap. The colour
  // table has 2^bits entries for depths up to 8: the given palette first,
  // the rest black; a 1-bit bitmap without palette is black and white.
  // Pixels start at 0. False (and an empty bitmap) for a zero size, an
  // unknown depth, a palette longer than 2^bits or more than 64 MB of rows.
  bool Create(int width, int height, int bitsPerPixel, std::span<const RGBQuad> palette = {});
  void Free();

  bool IsEmpty() const { return width_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }  // always positive
  bool TopDown() const { return topDown_; }
  int BitsPerPixel() const { return bpp_; }
  int Stride() const { return stride_; }
  size_t ImageSize() const { return bits_.size(); }
  Rect Bounds() const { return {0, 0, width_, height_}; }

  // The pixel rows in storage order (bottom row first unless top-down).
  uint8_t* Bits() { return bits_.data(); }
  const uint8_t* Bits() const { return bits_.data(); }
  // Row y counted from the top of the picture.
  uint8_t* Row(int y) { return bits_.data() + static_cast<size_t>(StorageRow(y)) * stride_; }
  const uint8_t* Row(int y) const { return bits_.data() + static_cast<size_t>(StorageRow(y)) * stride_; }

  const std::vector<RGBQuad>& Palette() const { return palette_; }
  bool SetPaletteEntry(int index, RGBQuad entry);
  void SetPalette(std::span<const RGBQuad> palette);  // cut to 2^bits, rest kept

  // Raw pixel value (index or packed blue-green-red); 0 outside.
  uint32_t GetValue(int x, int y) const;
  void SetValue(int x, int y, uint32_t value);
  // Colour of a raw value, and the raw value that shows a colour best: the
  // first nearest colour-table entry (squared RGB distance) for indexed
  // depths, the colour itself above 8 bits.
  Color ColorOfValue(uint32_t value) const;
  uint32_t ValueOfColor(Color color) const;

  // kNoColor outside the bitmap.
  Color GetPixel(int x, int y) const;
  // Sets the nearest available colour; returns it (kNoColor outside).
  Color SetPixel(int x, int y, Color color);
  void Fill(Color color);

  // A copy of the area converted to 32 bits top-down; empty when the
  // area lies outside.
  Bitmap Crop(const Rect& area) const;

  // Pictures from image file data (PNG, BMP, JPEG, GIF as the toolkit reads
  // them), as 24-bit bitmaps; transparent pixels are put on white.
  static std::optional<Bitmap> FromImageData(std::span<const uint8_t> data);
  // Writes the bitmap as a PNG file (host path). False on failure.
  bool SavePng(const std::string& hostPath) const;

  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  int StorageRow(int y) const { return topDown_ ? y : height_ - 1 - y; }

  int width_ = 0, height_ = 0, bpp_ = 0, stride_ = 0;
  bool topDown_ = false;
  std::vector<RGBQuad> palette_;
  std::vector<uint8_t> bits_;
};

}  // namespace gdi
