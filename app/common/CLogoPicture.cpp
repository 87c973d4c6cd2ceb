#include "app/common/CLogoPicture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/common/LogoKindTable.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/gdi/DC.h"
#include "platform/media/BmpFile.h"

namespace {

constexpr gdi::Color kWhite = gdi::Rgb(255, 255, 255);
constexpr gdi::RGBQuad kOneBit[] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
constexpr gdi::RGBQuad kTwoBit[] = {{0, 0, 0, 0}, {96, 96, 96, 0}, {192, 192, 192, 0}, {255, 255, 255, 0}};
constexpr size_t kBmpHeaderBytes = 62;

bool EndsWithNoCase(platform::WStringView s, std::u16string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char16_t c = s[s.size() - tail.size() + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != tail[i]) return false;
  }
  return true;
}

int Luminance(gdi::RGBQuad q) { return 30 * q.red + 59 * q.green + 11 * q.blue; }

}  // namespace

int CLogoPicture::BestFitKind(int width, int height) {
  int best = -1;
  int64_t bestExcess = 0;
  for (int k = 0; k < kLogoKindCount; ++k) {
    const LogoKind& row = LogoKindTable[static_cast<size_t>(k)];
    if (row.width < width || row.height < height) continue;
    int64_t excess = int64_t{row.width} * row.height - int64_t{width} * height;
    if (best < 0 || excess < bestExcess) {
      best = k;
      bestExcess = excess;
    }
  }
  return best < 0 ? 9 : best;
}

std::unique_ptr<gdi::Bitmap> CLogoPicture::CreateDib(int width, int height, int bpp, const gdi::RGBQuad* palette) {
  std::span<const gdi::RGBQuad> table;
  if (bpp <= 8) {
    const size_t entries = size_t{1} << bpp;
    if (palette) table = std::span(palette, entries);
    else if (bpp == 1) table = kOneBit;
    else if (bpp == 2) table = kTwoBit;
  }
  auto b = std::make_unique<gdi::Bitmap>();
  if (!b->Create(width, height, bpp, table)) return nullptr;
  return b;
}

void CLogoPicture::SetKind(int kind, int logoType, const char* networkCode) {
  if (kind < 0 || kind >= kLogoKindCount) kind = 0;
  m_kind = kind;
  m_logoWidth = static_cast<uint32_t>(LogoKindTable[static_cast<size_t>(kind)].width);
  m_logoHeight = static_cast<uint32_t>(LogoKindTable[static_cast<size_t>(kind)].height);
  std::memset(m_networkCode, 0, sizeof m_networkCode);
  if (logoType == LOGO_OPERATOR) {
    m_operatorLogo = 1;
    if (networkCode) std::strncpy(m_networkCode, networkCode, sizeof m_networkCode - 1);
  } else {
    m_operatorLogo = 0;
  }
}

bool CLogoPicture::NewBlank(int kind) {
  if (!m_pBitmap) {
    m_pBitmap = CreateDib(200, 120, 24, nullptr);
    if (!m_pBitmap) return false;
  }
  m_pBitmap->Fill(kWhite);
  m_imageWidth = 72;
  m_imageHeight = 14;
  SetKind(kind, LOGO_OPERATOR, nullptr);
  return true;
}

bool CLogoPicture::AdoptLoaded(const gdi::Bitmap& loaded, bool mapTwoColours) {
  auto bitmap = CreateDib(loaded.Width(), loaded.Height(), 24, nullptr);
  if (!bitmap) return false;
  bitmap->Fill(kWhite);
  if (mapTwoColours && loaded.BitsPerPixel() == 1) {
    // Whatever the file's two colours, the lighter shows white.
    const auto& p = loaded.Palette();
    const bool oneIsLighter = Luminance(p[1]) > Luminance(p[0]);
    const bool zeroIsLighter = Luminance(p[0]) > Luminance(p[1]);
    for (int y = 0; y < loaded.Height(); ++y)
      for (int x = 0; x < loaded.Width(); ++x) {
        const bool one = loaded.GetValue(x, y) != 0;
        const bool white = one ? oneIsLighter : zeroIsLighter;
        bitmap->SetPixel(x, y, white ? kWhite : 0);
      }
  } else {
    gdi::DC dc(bitmap.get());
    dc.BitBlt(0, 0, loaded.Width(), loaded.Height(), loaded, 0, 0, gdi::SRCCOPY);
  }
  m_pBitmap = std::move(bitmap);
  return true;
}

namespace {

bool IsCompressedPath(platform::WStringView path) {
  return EndsWithNoCase(path, u".gif") || EndsWithNoCase(path, u".jpg") || EndsWithNoCase(path, u".jpeg") ||
         EndsWithNoCase(path, u".png");
}

}  // namespace

bool CLogoPicture::LoadFile(platform::WStringView path) {
  m_loadedFromGifOrJpeg = IsCompressedPath(path) ? 1 : 0;
  m_filePalette.clear();
  // Held only while it is copied: the picture keeps one bitmap of the file.
  platform::CImageFile file;
  file.Init();
  if (!file.LoadImageW(path)) return false;
  const gdi::Bitmap* loaded = file.GetBitmapHandle();
  if (!loaded || !AdoptLoaded(*loaded, true)) return false;
  m_filePalette.assign(loaded->Palette().begin(), loaded->Palette().end());
  // The whole picture draws itself now.
  m_pThumbnail.reset();
  m_imageWidth = loaded->Width();
  m_imageHeight = loaded->Height();
  m_logoWidth = static_cast<uint32_t>(m_imageWidth);
  m_logoHeight = static_cast<uint32_t>(m_imageHeight);
  m_path = platform::WString(path);
  SetKind(BestFitKind(m_imageWidth, m_imageHeight), LOGO_OPERATOR, nullptr);
  return true;
}

bool CLogoPicture::LoadInfo(platform::WStringView path) {
  auto host = platform::ResolveDevicePath(path);
  int width = 0, height = 0;
  if (!host || !platform::ReadPictureFileSize(*host, &width, &height)) return false;
  m_loadedFromGifOrJpeg = IsCompressedPath(path) ? 1 : 0;
  m_filePalette.clear();
  m_pBitmap.reset();
  m_pThumbnail.reset();
  m_imageWidth = width;
  m_imageHeight = height;
  m_logoWidth = static_cast<uint32_t>(width);
  m_logoHeight = static_cast<uint32_t>(height);
  m_path = platform::WString(path);
  SetKind(BestFitKind(width, height), LOGO_OPERATOR, nullptr);
  return true;
}

bool CLogoPicture::EnsureLoaded() {
  if (m_pBitmap || m_path.empty()) return m_pBitmap != nullptr;
  const platform::WString path = m_path;
  return LoadFile(path);
}

bool CLogoPicture::SaveFile(platform::WStringView path) {
  m_filePalette.clear();
  platform::CImageFile file;
  file.Init();
  return file.SaveImageFile(m_pBitmap.get(), path) != 0;
}

int CLogoPicture::GetImageSize(int* width, int* height) const {
  if (width) *width = m_imageWidth;
  if (height) *height = m_imageHeight;
  return 1;
}

int CLogoPicture::GetLogoSize(int* width, int* height) const {
  if (width) *width = static_cast<int>(m_logoWidth);
  if (height) *height = static_cast<int>(m_logoHeight);
  return 1;
}

gdi::RGBQuad CLogoPicture::FileColor(size_t index) const {
  return index < m_filePalette.size() ? m_filePalette[index] : gdi::RGBQuad{};
}

gdi::RGBQuad* CLogoPicture::GetPalette4(gdi::RGBQuad* out, int bitsPerPixel) const {
  // A true-colour file has no colour table to take colours from.
  if (bitsPerPixel != 2 || m_filePalette.size() < 4) return nullptr;
  for (size_t i = 0; i < 4; ++i) out[i] = FileColor(i);
  return out;
}

bool CLogoPicture::GetTwoColors(gdi::Color* color0, gdi::Color* color1) const {
  if (m_filePalette.size() < 2) return false;
  for (size_t i = 2; i < 256; ++i) {
    gdi::RGBQuad q = FileColor(i);
    if (q.red || q.green || q.blue) return false;
  }
  if (color0) *color0 = FileColor(0).ToColor();
  if (color1) *color1 = FileColor(1).ToColor();
  return true;
}

int CLogoPicture::Render(const gdi::DC& source, int bitsPerPixel) {
  m_pBitmap.reset();
  m_imageWidth = static_cast<int32_t>(m_logoWidth);
  m_imageHeight = static_cast<int32_t>(m_logoHeight);
  gdi::RGBQuad four[4];
  const gdi::RGBQuad* palette = GetPalette4(four, bitsPerPixel);
  m_pBitmap = CreateDib(m_imageWidth, m_imageHeight, bitsPerPixel, palette);
  if (!m_pBitmap) return 1;
  gdi::DC dc(m_pBitmap.get());
  dc.BitBlt(0, 0, m_imageWidth, m_imageHeight, source, 0, 0, gdi::SRCCOPY);
  return 1;
}

namespace {

// iw x ih: the picture's size; sw x sh: the part of the bitmap that holds
// it, smaller when the picture was shrunk while it was decoded.
void DrawBitmapFitted(gdi::DC& dc, const gdi::Rect& area, bool allowStretch, int fw, int fh, int x, int y,
                      const gdi::Bitmap& bitmap, int iw, int ih, int sw, int sh) {
  const int aw = area.Width(), ah = area.Height();
  if (allowStretch && (std::abs(aw - iw) > 4 || std::abs(ah - ih) > 4)) {
    dc.StretchBlt(x, y, fw, fh, bitmap, 0, 0, sw, sh, gdi::SRCCOPY);
  } else {
    dc.BitBlt(area.left, area.top, std::min(aw, iw), std::min(ah, ih), bitmap, 0, 0, gdi::SRCCOPY);
  }
}

// The shrunk size of Draw: never larger than the image.
void ShrinkToArea(int iw, int ih, int aw, int ah, int& fw, int& fh) {
  fw = iw;
  fh = ih;
  if ((iw <= aw && ih <= ah) || aw <= 0 || ah <= 0 || iw <= 0 || ih <= 0) return;
  const int p = iw * 100 / aw, q = ih * 100 / ah;
  const bool byWidth = iw > aw && (ih <= ah || p > q);
  if (byWidth) {
    fh = aw * ih / iw;
    fw = aw;
  } else {
    fw = iw * ah / ih;
    fh = ah;
  }
}

}  // namespace

void CLogoPicture::DrawFitted(gdi::DC& dc, const gdi::Rect& area, bool allowStretch, int fw, int fh, int x,
                              int y) const {
  if (!m_pBitmap) return;
  DrawBitmapFitted(dc, area, allowStretch, fw, fh, x, y, *m_pBitmap, m_imageWidth, m_imageHeight, m_imageWidth,
                   m_imageHeight);
}

void CLogoPicture::Draw(gdi::DC& dc, const gdi::Rect& area, bool allowStretch) const {
  dc.FillSolidRect(area, kWhite);
  if (!m_pBitmap && m_pThumbnail) {
    const gdi::Bitmap& t = *m_pThumbnail;
    if (t.Width() == area.Width() && t.Height() == area.Height())
      dc.BitBlt(area.left, area.top, t.Width(), t.Height(), t, 0, 0, gdi::SRCCOPY);
    else
      dc.StretchBlt(area.left, area.top, area.Width(), area.Height(), t, 0, 0, t.Width(), t.Height(), gdi::SRCCOPY);
    return;
  }
  int fw, fh;
  ShrinkToArea(m_imageWidth, m_imageHeight, area.Width(), area.Height(), fw, fh);
  DrawFitted(dc, area, allowStretch, fw, fh, area.left, area.top);
}

std::unique_ptr<gdi::Bitmap> CLogoPicture::MakeThumbnail(const std::string& hostPath, int iw, int ih, int aw,
                                                         int ah) {
  int fw, fh;
  ShrinkToArea(iw, ih, aw, ah, fw, fh);
  auto decoded = platform::DecodePictureFileAtLeast(hostPath, fw, fh);
  if (!decoded) return nullptr;
  const gdi::Bitmap* source = &*decoded;
  CLogoPicture mapped;
  if (decoded->BitsPerPixel() == 1) {
    if (!mapped.AdoptLoaded(*decoded, true)) return nullptr;
    source = mapped.m_pBitmap.get();
  }
  auto thumbnail = CreateDib(aw, ah, 24, nullptr);
  if (!thumbnail) return nullptr;
  thumbnail->Fill(kWhite);
  gdi::DC dc(thumbnail.get());
  DrawBitmapFitted(dc, gdi::Rect{0, 0, aw, ah}, true, fw, fh, 0, 0, *source, iw, ih, source->Width(),
                   source->Height());
  return thumbnail;
}

void CLogoPicture::DrawScaledToFit(gdi::DC& dc, const gdi::Rect& area, bool allowStretch) const {
  dc.FillSolidRect(area, kWhite);
  const int aw = area.Width(), ah = area.Height(), iw = m_imageWidth, ih = m_imageHeight;
  int fw, fh;
  ShrinkToArea(iw, ih, aw, ah, fw, fh);
  if (iw > 0 && ih > 0 && iw <= aw && ih <= ah) {
    const int pw = aw * 100 / iw, ph = ah * 100 / ih;
    if (pw < ph) {
      fw = aw;
      fh = aw * ih / iw;
    } else {
      fh = ah;
      fw = iw * ah / ih;
    }
  }
  const int x = fw < aw ? (aw - fw) / 2 : 0, y = fh < ah ? (ah - fh) / 2 : 0;
  DrawFitted(dc, area, allowStretch, fw, fh, x, y);
}

uint8_t* CLogoPicture::BuildBmpHeader(const gdi::Bitmap& bitmap, uint32_t* length) {
  auto* h = static_cast<uint8_t*>(std::calloc(kBmpHeaderBytes, 1));
  if (!h) return nullptr;
  h[0] = 'B';
  h[1] = 'M';
  platform::PutLE32(h + 10, kBmpHeaderBytes);
  platform::BmpInfoHeader::For(bitmap).Write(h + platform::kBmpFileHeaderBytes);
  // Colour 0 black, colour 1 white.
  h[58] = h[59] = h[60] = 0xFF;
  if (length) *length = kBmpHeaderBytes;
  return h;
}

uint8_t* CLogoPicture::CopyBits(const gdi::Bitmap& bitmap, uint32_t* length) {
  const size_t n = bitmap.ImageSize();
  auto* bits = static_cast<uint8_t*>(std::calloc(n ? n : 1, 1));
  if (!bits) return nullptr;
  std::memcpy(bits, bitmap.Bits(), n);
  if (length) *length = static_cast<uint32_t>(n);
  return bits;
}

bool CLogoPicture::ToLogoRecord(LogoRecord& r) {
  if (!m_pBitmap) return false;
  if (m_kind == 8 || m_kind == 9) {
    const char16_t* temp = m_kind == 9 ? u"\\_upload.jpg" : u"\\_upload.gif";
    m_filePalette.clear();
    platform::CImageFile file;
    file.Init();
    if (!file.SaveImageFile(m_pBitmap.get(), temp)) return false;
    auto host = platform::ResolveDevicePath(temp);
    std::vector<uint8_t> content;
    if (!host || !platform::ReadWholeFile(*host, content, platform::kMaxPictureFileBytes) || content.empty())
      return false;
    auto* data = static_cast<uint8_t*>(std::malloc(content.size()));
    if (!data) return false;
    std::memcpy(data, content.data(), content.size());
    r.data = data;
    r.dataLength = static_cast<int32_t>(content.size());
    const size_t slash = m_path.find_last_of(u'\\');
    platform::WStringView name = slash == platform::WString::npos ? m_path : platform::WStringView(m_path).substr(slash + 1);
    const size_t n = std::min<size_t>(name.size(), 255);
    for (size_t i = 0; i < n; ++i) r.fileName[i] = static_cast<char>(name[i] & 0xFF);
    r.fileName[n] = 0;
    return true;
  }
  auto mono = CreateDib(static_cast<int>(m_logoWidth), static_cast<int>(m_logoHeight), 1, nullptr);
  if (!mono || m_logoWidth > 255 || m_logoHeight > 255) return false;
  gdi::DC dc(mono.get());
  dc.BitBlt(0, 0, static_cast<int>(m_logoWidth), static_cast<int>(m_logoHeight), *m_pBitmap, 0, 0, gdi::SRCCOPY);
  uint32_t headerLength = 0, dataLength = 0;
  r.header = BuildBmpHeader(*mono, &headerLength);
  r.data = CopyBits(*mono, &dataLength);
  if (!r.header || !r.data) {
    std::free(r.header);
    std::free(r.data);
    r.header = r.data = nullptr;
    return false;
  }
  r.headerLength = static_cast<int32_t>(headerLength);
  r.dataLength = static_cast<int32_t>(dataLength);
  r.width = static_cast<uint8_t>(m_logoWidth);
  r.height = static_cast<uint8_t>(m_logoHeight);
  r.kind = m_kind;
  if (m_operatorLogo) {
    r.logoType = LOGO_OPERATOR;
    // The record's field is shorter than ours: the code is cut, never left
    // without its NUL.
    std::strncpy(r.networkCode, m_networkCode, sizeof r.networkCode - 1);
    r.networkCode[sizeof r.networkCode - 1] = 0;
  } else {
    r.logoType = LOGO_CALLER_GROUP;
    r.fileName[0] = r.fileName[1] = 0;
    r.group = 10;
  }
  return true;
}

bool CLogoPicture::FromLogoRecord(LogoRecord& r) {
  struct Release {
    LogoRecord& r;
    ~Release() {
      std::free(r.data);
      std::free(r.header);
      r.data = r.header = nullptr;
      r.dataLength = r.headerLength = 0;
    }
  } release{r};
  // A download always takes the record's picture: once it is built the
  // picture no longer comes from a compressed file.
  m_operatorLogo = r.logoType == LOGO_OPERATOR ? 1 : 0;
  const size_t length = r.data && r.dataLength > 0 ? static_cast<size_t>(r.dataLength) : 0;
  std::unique_ptr<gdi::Bitmap> received;
  // Kind 1 also names the picture message, whose rows the upload side puts
  // in the same field: a whole file is known by its mark.
  const bool wholeFile = r.kind == 1 && length >= 2 && r.data[0] == 'B' && r.data[1] == 'M';
  if (wholeFile) {
    // Read as a loaded file would be, colours by luminance, so that saving
    // and uploading it gives the phone's picture.
    auto file = platform::DecodeBmp(std::span<const uint8_t>(r.data, length));
    if (!file || file->Width() > 255 || file->Height() > 255) return false;
    CLogoPicture temp;
    if (!temp.AdoptLoaded(*file, true)) return false;
    received = std::move(temp.m_pBitmap);
  } else {
    if (r.width == 0 || r.height == 0) return false;
    received = CreateDib(r.width, r.height, 1, nullptr);
    if (!received || length < received->ImageSize()) return false;
    std::memcpy(received->Bits(), r.data, received->ImageSize());
  }
  m_logoWidth = static_cast<uint32_t>(received->Width());
  m_logoHeight = static_cast<uint32_t>(received->Height());
  m_imageWidth = received->Width();
  m_imageHeight = received->Height();
  m_kind = BestFitKind(m_imageWidth, m_imageHeight);
  auto bitmap = CreateDib(m_imageWidth, m_imageHeight, 24, nullptr);
  if (!bitmap) return false;
  bitmap->Fill(kWhite);
  gdi::DC dc(bitmap.get());
  dc.BitBlt(0, 0, m_imageWidth, m_imageHeight, *received, 0, 0, gdi::SRCCOPY);
  m_pBitmap = std::move(bitmap);
  m_loadedFromGifOrJpeg = 0;
  return true;
}
