#pragma once
// The picture buffer of the logo side: one picture as a true-colour bitmap
// with its file, logo kind and size and the operator's network code. Reads
// and writes picture files, picks the best-fitting kind, draws itself,
// renders itself from the canvas at the kind's depth, and converts to and
// from the LogoRecord pictures travel to and from the phone in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driverapi/DriverTypes.h"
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
  // Path, size and kind from the file's header, without its pixels: how a
  // list holds a file's picture until one is to be edited or sent.
  bool LoadInfo(platform::WStringView path);
  // Loads the whole file of a picture that LoadInfo read; whether the
  // picture's pixels are there.
  bool EnsureLoaded();
  bool IsLoaded() const { return m_pBitmap != nullptr; }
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

  // A picture without its pixels draws its thumbnail, when it has one.
  void Draw(gdi::DC& dc, const gdi::Rect& area, bool allowStretch) const;
  void DrawScaledToFit(gdi::DC& dc, const gdi::Rect& area, bool allowStretch) const;

  // The file's picture as Draw with stretching shows it in an area of that
  // size, decoded no larger than needed; null when the file does not load.
  // Touches no picture object, so runs on any thread.
  static std::unique_ptr<gdi::Bitmap> MakeThumbnail(const std::string& hostPath, int imageWidth, int imageHeight,
                                                    int areaWidth, int areaHeight);
  void SetThumbnail(std::unique_ptr<gdi::Bitmap> thumbnail) { m_pThumbnail = std::move(thumbnail); }
  bool HasThumbnail() const { return m_pThumbnail != nullptr; }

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
  gdi::RGBQuad FileColor(size_t index) const;

  platform::WString m_path;
  // The loaded file's colour table; its pixels are not kept.
  std::vector<gdi::RGBQuad> m_filePalette;
  std::unique_ptr<gdi::Bitmap> m_pBitmap;
  std::unique_ptr<gdi::Bitmap> m_pThumbnail;
  uint32_t m_logoWidth = 0;
  uint32_t m_logoHeight = 0;
  int32_t m_imageWidth = 0;
  int32_t m_imageHeight = 0;
  int32_t m_kind = 0;
  char m_networkCode[kNetworkCodeBytes] = {};
  int32_t m_operatorLogo = 1;
  int32_t m_loadedFromGifOrJpeg = 0;
};
