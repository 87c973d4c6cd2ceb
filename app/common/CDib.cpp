#include "app/common/CDib.h"

#include <cstdlib>
#include <vector>

#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/media/CImageFile.h"

bool CDib::LoadBmpFile(platform::WStringView path) {
  auto host = platform::ResolveDevicePath(path);
  std::vector<uint8_t> data;
  if (!host || !platform::ReadWholeFile(*host, data, platform::kMaxPictureFileBytes)) return false;
  auto bitmap = platform::DecodeBmp(data);
  if (!bitmap) return false;
  m_pBitmap = std::make_unique<gdi::Bitmap>(std::move(*bitmap));
  m_pBits = m_pBitmap->Bits();
  m_width = m_pBitmap->Width();
  m_height = m_pBitmap->TopDown() ? -m_pBitmap->Height() : m_pBitmap->Height();
  m_bitsPerPixel = m_pBitmap->BitsPerPixel();
  return true;
}

bool CDib::Create(int width, int height, int bitsPerPixel) {
  Free();
  static const gdi::RGBQuad kTable[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {96, 96, 96, 0}, {192, 192, 192, 0}};
  std::span<const gdi::RGBQuad> palette;
  if (bitsPerPixel <= 8) palette = std::span(kTable, bitsPerPixel == 1 ? 2 : 4);
  auto bitmap = std::make_unique<gdi::Bitmap>();
  if (!bitmap->Create(width, height, bitsPerPixel, palette)) return false;
  m_pBitmap = std::move(bitmap);
  m_width = width;
  m_height = height;
  m_bitsPerPixel = bitsPerPixel;
  return true;
}

void CDib::Free() { m_pBitmap.reset(); }

int CDib::GetSize(int* width, int* height, int* bitsPerPixel) const {
  const gdi::Bitmap* b = m_pBitmap.get();
  if (width) *width = b ? b->Width() : 0;
  if (height) *height = b ? (b->TopDown() ? -b->Height() : b->Height()) : 0;
  if (bitsPerPixel) *bitsPerPixel = b ? b->BitsPerPixel() : 0;
  return 1;
}

uint32_t CDib::PaletteSize(const platform::BmpInfoHeader& h) {
  if (h.clrUsed) return h.clrUsed * 4;
  const uint32_t depth = static_cast<uint32_t>(h.bitCount) * h.planes;
  return depth <= 8 ? (1u << depth) * 4 : 0;
}

uint32_t CDib::ImageSize(const platform::BmpInfoHeader& h) {
  if (h.compression != 0) return 0;
  const uint64_t rowBits = static_cast<uint64_t>(h.width < 0 ? 0 : h.width) * h.bitCount * h.planes;
  const uint64_t rows = static_cast<uint64_t>(h.height < 0 ? -static_cast<int64_t>(h.height) : h.height);
  const uint64_t bytes = (rowBits + 31) / 32 * 4 * rows;
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}
