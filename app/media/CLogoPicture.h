#pragma once
// The picture buffer of the logo side: one picture as a true-colour bitmap
// with its file, logo kind and size and the operator's network code. Reads
// and writes picture files, picks the best-fitting kind, draws itself,
// renders itself from the canvas at the kind's depth, and converts to and
// from the LogoRecord pictures travel to and from the phone in.
#include <cstdint>
#include <memory>

#include "drivers/core/DriverTypes.h"
#include "platform/core/Text.h"
#include "platform/gdi/Bitmap.h"
#include "platform/media/CImageFile.h"

namespace gdi {
class DC;
}

class CLogoPicture {
 public:
  static constexpr size_t kNetworkCodeBytes = 10;

  CLogoPicture() = default;
  CLogoPicture(const CLogoPicture&) = delete;
  CLogoPicture& operator=(const CLogoPicture&) = delete;

  bool NewBlank(int kind);
  bool LoadFile(platform::WStringView path);
  bool SaveFile(platform::WStringView path);
  // Logo type 2 makes an operator logo, any other a caller-group logo.
  void SetKind(int kind, int logoType, const char* networkCode);
  int GetKind() const { return m_kind; }
  gdi::Bitmap* GetBitmap() { return m_pBitmap.get(); }
  int GetImageSize(int* width, int* height) const;
  int GetLogoSize(int* width, int* height) const;
  const char* GetNetworkCode() const { return m_networkCode; }
  bool IsOperatorLogo() const { return m_operatorLogo != 0; }
  const platform::WString& GetPath() const { return m_path; }

  static int BestFitKind(int width, int height);
  // Bottom-up; colour table: the palette given, else black, white at 1 bit
  // and black, (96), (192), white at 2 bits. Null when refused.
  static std::unique_ptr<gdi::Bitmap> CreateDib(int width, int height, int bitsPerPixel,
                                                const gdi::RGBQuad* palette);

  // Takes the logo-size area of the source at a depth, nearest colours.
  int Render(const gdi::DC& source, int bitsPerPixel);
  // The loaded file's first four colours, for 2 bits only; null otherwise
  // or when the file has no such colour table.
  gdi::RGBQuad* GetPalette4(gdi::RGBQuad* out, int bitsPerPixel) const;
  // Whether the loaded file's colour table uses only entries 0 and 1.
  bool GetTwoColors(gdi::Color* color0, gdi::Color* color1) const;

  void Draw(gdi::DC& dc, const gdi::Rect& area, bool allowStretch) const;
  void DrawScaledToFit(gdi::DC& dc, const gdi::Rect& area, bool allowStretch) const;

  // Download side; frees the record's data and header buffers.
  bool FromLogoRecord(LogoRecord& record);
  // Upload and SMS side; the record comes zero-filled.
  bool ToLogoRecord(LogoRecord& record);

  // malloc'ed, zero-filled; the LogoRecord that receives them owns them.
  static uint8_t* BuildBmpHeader(const gdi::Bitmap& bitmap, uint32_t* length);
  static uint8_t* CopyBits(const gdi::Bitmap& bitmap, uint32_t* length);

 private:
  // Makes a white true-colour bitmap of the loaded picture's size and copies
  // it in (1-bit pictures as black and white by luminance).
  bool AdoptLoaded(const gdi::Bitmap& loaded, bool mapTwoColours);
  void DrawFitted(gdi::DC& dc, const gdi::Rect& area, bool allowStretch, int fw, int fh, int x, int y) const;

  platform::WString m_path;
  std::unique_ptr<platform::CImageFile> m_pImageFile;
  std::unique_ptr<gdi::Bitmap> m_pBitmap;
  uint32_t m_logoWidth = 0;
  uint32_t m_logoHeight = 0;
  int32_t m_imageWidth = 0;
  int32_t m_imageHeight = 0;
  int32_t m_kind = 0;
  char m_networkCode[kNetworkCodeBytes] = {};
  int32_t m_operatorLogo = 1;
  int32_t m_loadedFromGifOrJpeg = 0;
};
