#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/ImageList.h"
#include "tests/platform/gdi/GdiTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace gdi;
using gditest::kBlack;
using gditest::kWhite;

TEST(Bitmap, RowsArePaddedAndBottomUp) {
  struct Case {
    int width, bpp, stride;
  } cases[] = {{1, 1, 4}, {33, 1, 8}, {5, 2, 4}, {17, 2, 8}, {3, 8, 4}, {5, 8, 8}, {3, 24, 12}, {1, 24, 4}, {3, 32, 12}};
  for (const Case& c : cases) {
    Bitmap b(c.width, 2, c.bpp);
    EXPECT_EQ(b.Stride(), c.stride) << c.width << "x" << c.bpp;
    EXPECT_EQ(b.ImageSize(), static_cast<size_t>(c.stride) * 2);
  }
  // Golden bytes: the top row of a bottom-up picture is stored last; the
  // leftmost pixel of a one-bit row is the highest bit.
  Bitmap mono(10, 2, 1);
  mono.SetPixel(0, 0, kWhite);
  mono.SetPixel(9, 1, kWhite);
  EXPECT_EQ(testsupport::HexDump({mono.Bits(), mono.Bits() + mono.ImageSize()}),
            testsupport::HexDump({0x00, 0x40, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}));
  Bitmap topDown(2, -2, 24);
  topDown.SetPixel(1, 0, Rgb(1, 2, 3));
  EXPECT_EQ(topDown.Bits()[3], 3);  // blue first, in the first stored row
  EXPECT_EQ(topDown.Bits()[5], 1);
}

TEST(Bitmap, RefusesBadArguments) {
  Bitmap b;
  EXPECT_FALSE(b.Create(0, 5, 24));
  EXPECT_FALSE(b.Create(5, 5, 3));
  RGBQuad three[3] = {};
  EXPECT_FALSE(b.Create(5, 5, 1, three));
  EXPECT_FALSE(b.Create(60000, 60000, 32));
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.GetPixel(0, 0), kNoColor);
}

TEST(Bitmap, PaletteMatchingPicksNearestFirstEntry) {
  const RGBQuad greys[4] = {{0, 0, 0, 0}, {96, 96, 96, 0}, {192, 192, 192, 0}, {255, 255, 255, 0}};
  Bitmap b(4, 1, 2, greys);
  struct Case {
    Color in, out;
  } cases[] = {
      {Rgb(0, 0, 0), Rgb(0, 0, 0)},         {Rgb(40, 40, 40), Rgb(0, 0, 0)},
      {Rgb(60, 60, 60), Rgb(96, 96, 96)},   {Rgb(150, 140, 160), Rgb(192, 192, 192)},
      {Rgb(250, 255, 230), Rgb(255, 255, 255)}, {Rgb(255, 0, 0), Rgb(96, 96, 96)},
  };
  for (const Case& c : cases) EXPECT_EQ(b.SetPixel(0, 0, c.in), c.out) << std::hex << c.in;
  EXPECT_EQ(b.SetPixel(4, 0, kBlack), kNoColor);
  Bitmap mono(1, 1, 1);
  EXPECT_EQ(mono.Palette()[0], (RGBQuad{0, 0, 0, 0}));
  EXPECT_EQ(mono.Palette()[1], (RGBQuad{255, 255, 255, 0}));
}

TEST(Bitmap, PngRoundTrip) {
  Bitmap b = gditest::White24(5, 3);
  b.SetPixel(0, 0, Rgb(255, 0, 0));
  b.SetPixel(4, 2, Rgb(0, 0, 255));
  auto path = testsupport::MakeTempDir() / "b.png";
  ASSERT_TRUE(b.SavePng(path.string()));
  auto back = Bitmap::FromImageData(testsupport::ReadFileBytes(path));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Width(), 5);
  EXPECT_EQ(back->GetPixel(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(back->GetPixel(4, 2), Rgb(0, 0, 255));
  EXPECT_EQ(back->GetPixel(2, 1), kWhite);
  EXPECT_FALSE(Bitmap::FromImageData(std::vector<uint8_t>{1, 2, 3}).has_value());
}

TEST(ImageList, StripWithMaskColourDrawsOnlyItsPixels) {
  // Three 2 x 2 images; magenta is the mask colour.
  const Color key = Rgb(255, 0, 255);
  Bitmap strip(7, 2, 24);  // one column too many: not an image
  strip.Fill(key);
  strip.SetPixel(0, 0, Rgb(1, 1, 1));
  strip.SetPixel(3, 1, Rgb(2, 2, 2));
  strip.SetPixel(4, 0, Rgb(3, 3, 3));
  ImageList list;
  ASSERT_TRUE(list.Create(strip, 2, key));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ImageSize(), (Size{2, 2}));
  EXPECT_TRUE(list.IsTransparent(1, 0, 0));
  EXPECT_FALSE(list.IsTransparent(1, 1, 1));

  Bitmap target = gditest::White24(4, 4);
  DC dc(&target);
  EXPECT_TRUE(list.Draw(dc, 1, 1, 1));
  EXPECT_EQ(target.GetPixel(2, 2), Rgb(2, 2, 2));
  EXPECT_EQ(target.GetPixel(1, 1), kWhite);
  EXPECT_FALSE(list.Draw(dc, 3, 0, 0));
  EXPECT_EQ(list.Add(gditest::White24(1, 2), kNoColor), -1);
}
