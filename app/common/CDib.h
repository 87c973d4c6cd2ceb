#pragma once
// Owner of one device-independent bitmap: loaded from a BMP file or created
// empty at a size and depth. The logo canvas keeps its work bitmap in one,
// the dialer's skins their button and mask bitmaps.
#include <cstdint>
#include <memory>

#include "platform/core/Text.h"
#include "platform/gdi/Bitmap.h"
#include "platform/media/BmpFile.h"

class CDib {
 public:
  CDib() = default;
  ~CDib() { Free(); }
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Device path. False, with a bitmap held before kept, for a file that
  // cannot be read or whose headers do not match its content.
  bool LoadBmpFile(platform::WStringView path);
  // Frees first; 1-bit black and white, 2-bit black, white, (96, 96, 96),
  // (192, 192, 192).
  bool Create(int width, int height, int bitsPerPixel);
  void Free();

  uint8_t* GetBits() { return m_pBitmap ? m_pBitmap->Bits() : nullptr; }
  gdi::Bitmap* GetBitmap() { return m_pBitmap.get(); }
  // Height negative for a top-down bitmap, as its header says.
  int GetSize(int* width, int* height, int* bitsPerPixel) const;

  static uint32_t PaletteSize(const platform::BmpInfoHeader& header);
  static uint32_t ImageSize(const platform::BmpInfoHeader& header);

 private:
  std::unique_ptr<gdi::Bitmap> m_pBitmap;
  uint8_t* m_pBits = nullptr;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_bitsPerPixel = 0;
};
