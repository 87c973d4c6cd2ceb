// The DIB holder, the logo kinds and the picture buffer: loading, best fit,
// drawing, rendering at a kind's depth and the records pictures travel in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/common/CDib.h"
#include "app/common/CLogoPicture.h"
#include "app/common/LogoKindTable.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Text.h"
#include "platform/gdi/DC.h"
#include "platform/media/BmpFile.h"
#include "platform/media/CImageFile.h"
#include "tests/support/TestSupport.h"

namespace {

// Exercises the bitmap holder, the choice of a logo kind and the picture buffer, through files on
// device paths and through LogoRecord structures. Many tests write a small BMP with WriteDevice,
// load it and read pixels back; drawing tests use DrawProbe, whose black area can be measured. The
// record tests send a picture out with ToLogoRecord and take it into another with FromLogoRecord.
// Record buffers are malloc memory: FromLogoRecord takes the data and leaves its pointer null,
// while a test that only reads a record frees the buffers itself.
constexpr gdi::Color kBlack = gdi::Rgb(0, 0, 0);
constexpr gdi::Color kWhite = gdi::Rgb(255, 255, 255);

// The resolved path is dereferenced unchecked, so pass only paths that ResolveDevicePath can map.
void WriteDevice(const char16_t* path, const std::vector<uint8_t>& bytes) {
  testsupport::WriteFileBytes(*platform::ResolveDevicePath(path), bytes);
}

// A one-bit file with the given two colours and pixel (x, y) set when
// (x + y) is odd.
std::vector<uint8_t> OneBitFile(int w, int h, gdi::RGBQuad c0, gdi::RGBQuad c1) {
  // RGBQuad lists blue first: {0, 0, 200, 0} is the red Rgb(200, 0, 0) that the load test expects.
  const gdi::RGBQuad table[] = {c0, c1};
  gdi::Bitmap b(w, h, 1, table);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetValue(x, y, (x + y) % 2);
  return platform::EncodeBmp(b);
}

TEST(LogoKinds, TableAndBestFit) {
  EXPECT_EQ(LogoKindTable[7].width, 73);
  EXPECT_EQ(LogoKindTable[4].textId, 65205u);  // 65204 belongs to the phonebook
  // Depth by kind index. Kind 7 alone has two bits and kinds 8 and 9 have 24, which is why the
  // render and record tests pick out these kinds.
  const int depths[] = {1, 1, 1, 1, 1, 1, 1, 2, 24, 24};
  for (int k = 0; k < kLogoKindCount; ++k) EXPECT_EQ(LogoKindBitsPerPixel(k), depths[k]) << k;
  // The sizes straddle limits between kinds. 73 x 20 still fits kind 3, which is 78 x 21, but 73 x
  // 22 is too high for it and goes to kind 7; one row more takes 101 x 46 from kind 6 to the true
  // colour kind 8.
  struct Case {
    int w, h, kind;
  } cases[] = {{72, 14, 0}, {73, 20, 3}, {73, 22, 7}, {60, 30, 2},  {72, 28, 1},
               {200, 120, 9}, {1, 1, 0}, {101, 47, 8}, {113, 1, 9}, {101, 46, 6}};
  for (const auto& c : cases) EXPECT_EQ(CLogoPicture::BestFitKind(c.w, c.h), c.kind) << c.w << " x " << c.h;
}

TEST(CDib, LoadsBmpFilesAndKeepsTheOldOneOnFailure) {
  CDib dib;
  EXPECT_EQ(dib.GetBits(), nullptr);
  WriteDevice(u"\\one.bmp", OneBitFile(5, 3, {0, 0, 200, 0}, {0, 255, 255, 0}));
  ASSERT_TRUE(dib.LoadBmpFile(u"\\one.bmp"));
  int w, h, bpp;
  dib.GetSize(&w, &h, &bpp);
  // One comparison checks three values: 5 * 100 + 3 * 10 + 1 = 531.
  EXPECT_EQ(w * 100 + h * 10 + bpp, 531);
  EXPECT_EQ(dib.GetBitmap()->GetPixel(1, 0), gdi::Rgb(255, 255, 0));  // its own colours
  EXPECT_EQ(dib.GetBitmap()->GetPixel(0, 0), gdi::Rgb(200, 0, 0));
  auto cut = OneBitFile(5, 3, {}, {});
  // A single byte missing from the pixel data must already make the load fail.
  cut.resize(cut.size() - 1);
  WriteDevice(u"\\cut.bmp", cut);
  EXPECT_FALSE(dib.LoadBmpFile(u"\\cut.bmp"));
  EXPECT_FALSE(dib.LoadBmpFile(u"\\none.bmp"));
  // Both failed loads left the 5 pixel wide bitmap in place. GetSize takes null for values the
  // caller does not want.
  dib.GetSize(&w, nullptr, nullptr);
  EXPECT_EQ(w, 5);
}

TEST(CDib, CreateAndHeaderSizes) {
  CDib dib;
  ASSERT_TRUE(dib.Create(3, 2, 24));
  EXPECT_TRUE(dib.GetBitmap()->Palette().empty());
  ASSERT_TRUE(dib.Create(3, 2, 1));
  EXPECT_EQ(dib.GetBitmap()->Palette()[1], (gdi::RGBQuad{255, 255, 255, 0}));
  ASSERT_TRUE(dib.Create(3, 2, 2));
  EXPECT_EQ(dib.GetBitmap()->Palette()[2], (gdi::RGBQuad{96, 96, 96, 0}));
  // Unlike a failed load, a failed Create does not keep the old bitmap: the 3 x 2 one made just
  // before is gone.
  EXPECT_FALSE(dib.Create(0, 2, 24));
  EXPECT_EQ(dib.GetBits(), nullptr);

  platform::BmpInfoHeader h;
  // A negative height marks a top-down bitmap, so ImageSize has to count rows by its magnitude.
  h.width = 73, h.height = -26, h.bitCount = 2;
  // With clrUsed at 0 the table is full for the depth: 4 colours of 4 bytes make 16. Setting
  // clrUsed to 3 below gives 12.
  EXPECT_EQ(CDib::PaletteSize(h), 16u);
  // Rows are padded to 32 bits: 73 pixels of 2 bits are 146 bits, which take five words or 20
  // bytes, times 26 rows.
  EXPECT_EQ(CDib::ImageSize(h), 20u * 26);
  h.clrUsed = 3;
  EXPECT_EQ(CDib::PaletteSize(h), 12u);
  h.bitCount = 24;
  h.clrUsed = 0;
  EXPECT_EQ(CDib::PaletteSize(h), 0u);
  h.width = 30000;  // wider than 16 bits of words would hold
  h.bitCount = 32;
  h.height = 1;
  EXPECT_EQ(CDib::ImageSize(h), 120000u);
  // For compressed data the size does not follow from width and depth, so the answer is 0.
  h.compression = 1;
  EXPECT_EQ(CDib::ImageSize(h), 0u);
}

TEST(CLogoPicture, NewBlankAndKinds) {
  CLogoPicture p;
  EXPECT_EQ(p.GetBitmap(), nullptr);
  ASSERT_TRUE(p.NewBlank(3));
  int w, h;
  // Three sizes differ after NewBlank(3): the image size is 72 x 14, the logo size is the kind's
  // 78 x 21, and the bitmap behind them is 200 x 120, white to its last corner.
  p.GetImageSize(&w, &h);
  EXPECT_EQ(w * 1000 + h, 72014);
  p.GetLogoSize(&w, &h);
  EXPECT_EQ(w * 1000 + h, 78021);
  EXPECT_EQ(p.GetBitmap()->Width(), 200);
  EXPECT_EQ(p.GetBitmap()->GetPixel(199, 119), kWhite);
  // The network code keeps nine characters, so "262 01 and more" ends after "an". For a caller
  // group the code is dropped even when one is passed.
  p.SetKind(0, LOGO_OPERATOR, "262 01 and more");
  EXPECT_STREQ(p.GetNetworkCode(), "262 01 an");
  p.SetKind(0, LOGO_CALLER_GROUP, "262 01");
  EXPECT_STREQ(p.GetNetworkCode(), "");
  EXPECT_FALSE(p.IsOperatorLogo());
}

TEST(CLogoPicture, LoadsOneBitFilesByLightness) {
  // OneBitFile gives (1, 0) the value 1 and (0, 0) the value 0. The darker table entry has to show
  // black and the lighter white, whichever comes first: with dark blue then yellow, value 1 shows
  // white; with the two swapped it shows black.
  struct Case {
    const char* what;
    gdi::RGBQuad c0, c1;
    gdi::Color odd;  // how pixels of value 1 show
  } cases[] = {{"white, black", {255, 255, 255, 0}, {0, 0, 0, 0}, kBlack},
               {"black, white", {0, 0, 0, 0}, {255, 255, 255, 0}, kWhite},
               {"dark blue, yellow", {100, 0, 0, 0}, {0, 255, 255, 0}, kWhite},
               {"yellow, dark blue", {0, 255, 255, 0}, {100, 0, 0, 0}, kBlack}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDevice(u"\\logo.bmp", OneBitFile(72, 14, c.c0, c.c1));
    CLogoPicture p;
    ASSERT_TRUE(p.LoadFile(u"\\logo.bmp"));
    EXPECT_EQ(p.GetKind(), 0);
    EXPECT_EQ(p.GetBitmap()->BitsPerPixel(), 24);
    EXPECT_EQ(p.GetBitmap()->GetPixel(1, 0), c.odd);
    EXPECT_EQ(p.GetBitmap()->GetPixel(0, 0), c.odd == kBlack ? kWhite : kBlack);
    gdi::Color a, b;
    // The two colours come from the file's own table, so the first can be dark blue although the
    // buffer shows that pixel black.
    ASSERT_TRUE(p.GetTwoColors(&a, &b));
    EXPECT_EQ(a, c.c0.ToColor());
  }
  CLogoPicture p;
  EXPECT_FALSE(p.LoadFile(u"\\missing.jpg"));
  gdi::Color a, b;
  EXPECT_FALSE(p.GetTwoColors(&a, &b));
}

TEST(CLogoPicture, TrueColourFilesHaveNoPaletteToRead) {
  gdi::Bitmap rgb(101, 80, 24);
  rgb.Fill(gdi::Rgb(10, 200, 30));
  WriteDevice(u"\\t68.bmp", platform::EncodeBmp(rgb));
  CLogoPicture p;
  ASSERT_TRUE(p.LoadFile(u"\\t68.bmp"));
  EXPECT_EQ(p.GetKind(), 8);
  gdi::RGBQuad four[4];
  EXPECT_EQ(p.GetPalette4(four, 2), nullptr);
  gdi::Color a, b;
  EXPECT_FALSE(p.GetTwoColors(&a, &b));
}

TEST(CLogoPicture, RendersByColourAtTheKindsDepth) {
  // The holder's 2-bit table runs black, white, dark, light; the logo's
  // black, dark, light, white: every pixel keeps its colour.
  CDib canvas;
  ASSERT_TRUE(canvas.Create(73, 26, 2));
  for (int v = 0; v < 4; ++v) canvas.GetBitmap()->SetValue(v, 0, static_cast<uint32_t>(v));
  CLogoPicture p;
  ASSERT_TRUE(p.NewBlank(7));
  gdi::DC dc(canvas.GetBitmap());
  p.Render(dc, 2);
  // Fetched after Render, so that the checks see the bitmap Render left behind.
  gdi::Bitmap* out = p.GetBitmap();
  ASSERT_EQ(out->BitsPerPixel(), 2);
  // White moves from index 1 to 3, dark from 2 to 1 and light from 3 to 2. Copying indexes instead
  // of matching colours would give 0, 1, 2, 3.
  const uint32_t expected[] = {0, 3, 1, 2};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(out->GetValue(v, 0), expected[v]) << v;
    EXPECT_EQ(out->GetPixel(v, 0), canvas.GetBitmap()->GetPixel(v, 0)) << v;
  }
}

// The target has to stay declared before dc, because members are built in declaration order and dc
// gets the target's address. The fill colour is neither black nor white, so untouched pixels
// cannot pass for drawn ones.
struct DrawProbe {
  gdi::Bitmap target;
  gdi::DC dc;
  DrawProbe(int w, int h) : target(w, h, 24), dc(&target) { target.Fill(gdi::Rgb(1, 2, 3)); }
  // Bounding box of the black pixels.
  gdi::Rect Black() const {
    // The box starts inside out, so the first black pixel sets all four edges; right and bottom
    // are exclusive. With no black pixel it stays inside out and equals none of the expected
    // boxes.
    gdi::Rect r{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < target.Height(); ++y)
      for (int x = 0; x < target.Width(); ++x)
        if (target.GetPixel(x, y) == kBlack) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    return r;
  }
};

// A picture of the given size, all black.
void BlackPicture(CLogoPicture& p, int w, int h) {
  // Both table entries are black, so the pixel values do not matter.
  gdi::Bitmap b(w, h, 1, std::vector<gdi::RGBQuad>{{0, 0, 0, 0}, {0, 0, 0, 0}});
  WriteDevice(u"\\black.bmp", platform::EncodeBmp(b));
  // ASSERT macros return without a value, so this helper must be void and gives the picture back
  // through its reference.
  ASSERT_TRUE(p.LoadFile(u"\\black.bmp"));
}

TEST(CLogoPicture, DrawsShrunkOrScaledToFit) {
  CLogoPicture wide;
  BlackPicture(wide, 120, 60);
  DrawProbe a(60, 60);
  wide.Draw(a.dc, {0, 0, 60, 60}, true);
  // Keeping proportions, 120 x 60 is halved to 60 x 30 and placed at the top; the rest of the
  // rectangle is painted white.
  EXPECT_EQ(a.Black(), (gdi::Rect{0, 0, 60, 30}));
  EXPECT_EQ(a.target.GetPixel(0, 59), kWhite);
  DrawProbe b(118, 58);
  wide.Draw(b.dc, {0, 0, 118, 58}, true);  // within 4 pixels: 1:1, clipped
  EXPECT_EQ(b.Black(), (gdi::Rect{0, 0, 118, 58}));
  DrawProbe c(60, 60);
  // With false the proportions are given up and the picture fills the whole square.
  wide.Draw(c.dc, {0, 0, 60, 60}, false);
  EXPECT_EQ(c.Black(), (gdi::Rect{0, 0, 60, 60}));

  CLogoPicture logo;
  BlackPicture(logo, 72, 14);
  DrawProbe d(144, 100);
  logo.DrawScaledToFit(d.dc, {0, 0, 144, 100}, true);
  // The width allows a factor of 2 and the height about 7, so the smaller wins: 144 x 28, centred
  // with (100 - 28) / 2 = 36 rows above it.
  EXPECT_EQ(d.Black(), (gdi::Rect{0, 36, 144, 64}));
  DrawProbe e(144, 100);
  logo.Draw(e.dc, {0, 0, 144, 100}, true);  // Draw never enlarges
  EXPECT_EQ(e.Black(), (gdi::Rect{0, 0, 72, 14}));
}

TEST(CLogoPicture, ListPicturesDrawTheirThumbnailsWithoutHoldingPixels) {
  // Black on the left half; the PNG is not shrunk while decoding, the JPEG
  // is (to 1/8), so it may differ from the whole picture's drawing along
  // the edge only.
  gdi::Bitmap half(640, 480, 24);
  half.Fill(kWhite);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 320; ++x) half.SetPixel(x, y, kBlack);
  platform::CImageFile file;
  ASSERT_TRUE(file.SaveImageFile(&half, u"\\half.png"));
  ASSERT_TRUE(file.SaveImageFile(&half, u"\\half.jpg"));
  WriteDevice(u"\\logo.bmp", OneBitFile(72, 14, {255, 255, 255, 0}, {0, 0, 0, 0}));
  struct Case {
    const char16_t* path;
    int width, height, kind;
    bool exact;
  } cases[] = {{u"\\half.png", 640, 480, 9, true}, {u"\\half.jpg", 640, 480, 9, false},
               {u"\\logo.bmp", 72, 14, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.path));
    CLogoPicture p;
    // LoadInfo gives size, kind and path but no pixels; these come only with EnsureLoaded at the
    // end of the loop.
    ASSERT_TRUE(p.LoadInfo(c.path));
    EXPECT_FALSE(p.IsLoaded());
    EXPECT_EQ(p.GetBitmap(), nullptr);
    int w = 0, h = 0;
    p.GetImageSize(&w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.width, c.height));
    EXPECT_EQ(p.GetKind(), c.kind);
    EXPECT_EQ(p.GetPath(), c.path);

    // The thumbnail is made for the same 101 x 29 cell it is drawn into below, so it can be
    // compared pixel by pixel with the whole picture's drawing.
    p.SetThumbnail(CLogoPicture::MakeThumbnail(*platform::ResolveDevicePath(c.path), w, h, 101, 29));
    ASSERT_TRUE(p.HasThumbnail());
    DrawProbe thumb(101, 29);
    p.Draw(thumb.dc, {0, 0, 101, 29}, true);
    CLogoPicture whole;
    ASSERT_TRUE(whole.LoadFile(c.path));
    DrawProbe drawn(101, 29);
    whole.Draw(drawn.dc, {0, 0, 101, 29}, true);
    int differ = 0;
    for (int y = 0; y < 29; ++y)
      for (int x = 0; x < 101; ++x) {
        const gdi::Color a = thumb.target.GetPixel(x, y), b = drawn.target.GetPixel(x, y);
        // Black and white are 255 apart in green, so a gap above 100 is a real change and not JPEG
        // noise. The limit below allows two columns of 29 rows.
        differ += c.exact ? a != b : std::abs(gdi::GreenOf(a) - gdi::GreenOf(b)) > 100;
      }
    EXPECT_LE(differ, c.exact ? 0 : 2 * 29);
    // At 29 rows the 640 x 480 pictures are about 38 pixels wide, so x = 60 is background. The
    // logo is drawn 1:1 and its pixel (60, 10) has an even sum, hence value 0, which is white.
    EXPECT_EQ(thumb.target.GetPixel(60, 10), kWhite);
    if (c.exact) {
      // Makes sure there is black at all, since two blank drawings would agree as well.
      EXPECT_EQ(drawn.Black().left, 0);
    }

    ASSERT_TRUE(p.EnsureLoaded());
    ASSERT_NE(p.GetBitmap(), nullptr);
    EXPECT_EQ(p.GetBitmap()->Width(), c.width);
  }
  EXPECT_EQ(CLogoPicture::MakeThumbnail(*platform::ResolveDevicePath(u"\\missing.png"), 640, 480, 101, 29), nullptr);
  CLogoPicture gone;
  EXPECT_FALSE(gone.LoadInfo(u"\\missing.png"));
}

// A picture of a kind with a pattern of black pixels.
void PatternPicture(CLogoPicture& p, int kind) {
  ASSERT_TRUE(p.NewBlank(kind));
  int w, h;
  p.GetLogoSize(&w, &h);
  // Row 0 is black at x = 0, 3 and 6, then repeats every seven pixels. A picture shifted by one
  // pixel or inverted therefore no longer matches.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x * 5 + y * 3) % 7 < 3) p.GetBitmap()->SetPixel(x, y, kBlack);
}

TEST(CLogoPicture, RecordsRoundTripForEveryKind) {
  for (int kind = 0; kind < kLogoKindCount; ++kind) {
    SCOPED_TRACE(kind);
    CLogoPicture p;
    PatternPicture(p, kind);
    LogoRecord r{};
    ASSERT_TRUE(p.ToLogoRecord(r));
    int w, h;
    p.GetLogoSize(&w, &h);
    if (kind >= 8) {
      // True colour goes as a file: a GIF for kind 8, a JPEG for kind 9.
      ASSERT_GT(r.dataLength, 4);
      EXPECT_EQ(r.data[0], kind == 8 ? 'G' : 0xFF);
      // A picture sent as a file brings its own header, so the separate one stays null.
      EXPECT_EQ(r.header, nullptr);
      std::free(r.data);
      continue;
    }
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
    EXPECT_EQ(r.kind, kind);
    // 14 bytes of file header, 40 of info header and 8 for two colours. This holds for kind 7 too:
    // its record has one bit per pixel although the kind's depth is 2.
    ASSERT_EQ(r.headerLength, 62);
    EXPECT_EQ(r.dataLength, gdi::Bitmap::RowBytes(w, 1) * h);
    // The data offset 62 stands at byte 10 and the info header size 40 at byte 14; the file size
    // at byte 2 is left zero.
    const uint8_t head[] = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0};
    EXPECT_EQ(std::memcmp(r.header, head, sizeof head), 0);
    // The colour table follows the 54 bytes of headers, black first, then white.
    EXPECT_EQ(std::memcmp(r.header + 54, "\0\0\0\0\xFF\xFF\xFF\0", 8), 0);
    CLogoPicture back;
    ASSERT_TRUE(back.FromLogoRecord(r));
    EXPECT_EQ(r.data, nullptr);
    int bw, bh;
    back.GetImageSize(&bw, &bh);
    ASSERT_EQ(bw * 1000 + bh, w * 1000 + h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(back.GetBitmap()->GetPixel(x, y), p.GetBitmap()->GetPixel(x, y)) << x << "," << y;
  }
}

TEST(CLogoPicture, ADownloadAfterALoadedPictureFileTakesTheRecord) {
  for (const char16_t* path : {u"\\a.gif", u"\\b.jpg", u"\\c.jpeg", u"\\d.PNG", u"\\e.bmp"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(path));
    CLogoPicture file;
    ASSERT_TRUE(file.NewBlank(8));
    ASSERT_TRUE(file.SaveFile(path));
    CLogoPicture q;
    ASSERT_TRUE(q.LoadFile(path));
    // A broken record fails instead of keeping the loaded file's picture.
    LogoRecord bad{};
    bad.kind = 0;
    EXPECT_FALSE(q.FromLogoRecord(bad));
    CLogoPicture sent;
    PatternPicture(sent, 0);
    LogoRecord r{};
    ASSERT_TRUE(sent.ToLogoRecord(r));
    ASSERT_TRUE(q.FromLogoRecord(r));
    int w, h;
    q.GetImageSize(&w, &h);
    // The size must be that of the kind 0 record, not of the kind 8 file loaded before it.
    ASSERT_EQ(w * 1000 + h, 72 * 1000 + 14);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(q.GetBitmap()->GetPixel(x, y), sent.GetBitmap()->GetPixel(x, y));
  }
}

TEST(CLogoPicture, OperatorAndCallerGroupRecords) {
  CLogoPicture p;
  PatternPicture(p, 0);
  p.SetKind(0, LOGO_OPERATOR, "262 01");
  LogoRecord op{};
  ASSERT_TRUE(p.ToLogoRecord(op));
  EXPECT_EQ(op.logoType, LOGO_OPERATOR);
  // Seven bytes, so the terminating zero is compared too.
  EXPECT_EQ(std::memcmp(op.networkCode, "262 01", 7), 0);
  // No picture takes this record over, so both buffers are freed here.
  std::free(op.data);
  std::free(op.header);
  p.SetKind(0, LOGO_CALLER_GROUP, nullptr);
  LogoRecord group{};
  ASSERT_TRUE(p.ToLogoRecord(group));
  EXPECT_EQ(group.logoType, LOGO_CALLER_GROUP);
  EXPECT_EQ(group.group, 10);
  std::free(group.data);
  std::free(group.header);
}

TEST(CLogoPicture, DownloadsAreCheckedAndNotInverted) {
  // A whole bitmap file from the phone: shown as the file shows it, so that
  // saving and uploading it gives the phone's picture back.
  std::vector<uint8_t> file = OneBitFile(72, 28, {255, 255, 255, 0}, {0, 0, 0, 0});
  LogoRecord r{};
  // Width and height stay zero in the record: the bitmap file carries its own size.
  r.kind = 1;
  r.logoType = LOGO_CALLER_GROUP;
  r.data = static_cast<uint8_t*>(std::malloc(file.size()));
  std::memcpy(r.data, file.data(), file.size());
  r.dataLength = static_cast<int32_t>(file.size());
  CLogoPicture p;
  ASSERT_TRUE(p.FromLogoRecord(r));
  EXPECT_FALSE(p.IsOperatorLogo());
  EXPECT_EQ(p.GetKind(), 1);
  EXPECT_EQ(p.GetBitmap()->GetPixel(0, 0), kWhite);
  EXPECT_EQ(p.GetBitmap()->GetPixel(1, 0), kBlack);

  // A 72 pixel row needs at least 9 bytes, so 14 rows take 126 or more and 100 cannot hold them;
  // 28 rows take at least 252, far above 40.
  struct Case {
    const char* what;
    int kind, w, h, length;
  } bad[] = {{"zero width", 0, 0, 14, 200}, {"rows cut short", 0, 72, 14, 100},
             {"file cut short", 1, 72, 28, 100}, {"picture rows cut short", 1, 72, 28, 40}, {"no data", 0, 72, 14, 0}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    LogoRecord d{};
    d.kind = c.kind;
    d.width = static_cast<uint8_t>(c.w);
    d.height = static_cast<uint8_t>(c.h);
    if (c.length) {
      d.data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(c.length), 1));
      // The label is also a switch: only a name starting with "file" gets real bitmap bytes, the
      // others get zeros. Renaming that case changes what it tests.
      if (std::strncmp(c.what, "file", 4) == 0) std::memcpy(d.data, file.data(), static_cast<size_t>(c.length));
    }
    d.dataLength = c.length;
    CLogoPicture q;
    EXPECT_FALSE(q.FromLogoRecord(d));
    // The data pointer is cleared on failure as well, so the caller must not count on using the
    // buffer afterwards.
    EXPECT_EQ(d.data, nullptr);
  }
}

}  // namespace
