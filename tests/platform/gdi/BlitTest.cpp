#include <gtest/gtest.h>

#include "platform/gdi/DC.h"
#include "tests/platform/gdi/GdiTestUtil.h"

using namespace gdi;
using gditest::kBlack;
using gditest::kWhite;
using gditest::Picture;

namespace {

// A 1-bit picture from text rows ('#' black, '.' white).
Bitmap Mono(const std::vector<std::string>& rows) {
  Bitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 1);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, rows[y][x] == '#' ? kBlack : kWhite);
  return b;
}

}  // namespace

TEST(Blit, RopsWorkOnPixelValues) {
  const std::vector<std::string> dst = {"##..", "##.."};
  const std::vector<std::string> src = {"#.#.", "#.#."};
  struct Case {
    uint32_t rop;
    std::vector<std::string> expect;
  } cases[] = {
      {SRCCOPY, {"#.#.", "#.#."}},
      // Black is value 0: AND keeps black from either side, OR keeps white.
      {SRCAND, {"###.", "###."}},
      {SRCPAINT, {"#...", "#..."}},
      {SRCINVERT, {"#..#", "#..#"}},
      {NOTSRCCOPY, {".#.#", ".#.#"}},
      {DSTINVERT, {"..##", "..##"}},
      {BLACKNESS, {"####", "####"}},
      {WHITENESS, {"....", "...."}},
  };
  for (const Case& c : cases) {
    Bitmap d = Mono(dst), s = Mono(src);
    DC dc(&d);
    ASSERT_TRUE(c.rop == DSTINVERT || c.rop == BLACKNESS || c.rop == WHITENESS ? dc.PatBlt(0, 0, 4, 2, c.rop)
                                                                                : dc.BitBlt(0, 0, 4, 2, s, 0, 0, c.rop));
    EXPECT_EQ(Picture(d, kBlack), c.expect) << std::hex << c.rop;
  }
}

TEST(Blit, ColourAndOnTrueColour) {
  Bitmap d(1, 1, 24), s(1, 1, 24);
  d.SetPixel(0, 0, Rgb(0xF0, 0x0F, 0xFF));
  s.SetPixel(0, 0, Rgb(0x3C, 0xFF, 0x00));
  DC dc(&d);
  dc.BitBlt(0, 0, 1, 1, s, 0, 0, SRCAND);
  EXPECT_EQ(d.GetPixel(0, 0), Rgb(0x30, 0x0F, 0x00));
  dc.BitBlt(0, 0, 1, 1, s, 0, 0, SRCINVERT);
  EXPECT_EQ(d.GetPixel(0, 0), Rgb(0x0C, 0xF0, 0x00));
}

TEST(Blit, PaletteReductionAndExpansion) {
  // True colour into one bit: each pixel takes the nearer of black and white.
  Bitmap colour(4, 1, 24);
  colour.SetPixel(0, 0, Rgb(20, 20, 20));
  colour.SetPixel(1, 0, Rgb(200, 220, 180));
  colour.SetPixel(2, 0, Rgb(255, 0, 0));  // nearer black
  colour.SetPixel(3, 0, Rgb(127, 128, 128));
  Bitmap mono(4, 1, 1);
  DC dc(&mono);
  dc.BitBlt(0, 0, 4, 1, colour, 0, 0, SRCCOPY);
  EXPECT_EQ(Picture(mono, kBlack), (std::vector<std::string>{"#.#."}));

  // A one-bit picture with its own colours keeps them when copied to colour.
  const RGBQuad blueYellow[2] = {{128, 0, 0, 0}, {0, 255, 255, 0}};
  Bitmap odd(2, 1, 1, blueYellow);
  odd.SetValue(1, 0, 1);
  Bitmap out(2, 1, 24);
  DC outDc(&out);
  outDc.BitBlt(0, 0, 2, 1, odd, 0, 0, SRCCOPY);
  EXPECT_EQ(out.GetPixel(0, 0), Rgb(0, 0, 128));
  EXPECT_EQ(out.GetPixel(1, 0), Rgb(255, 255, 0));

  // Two bits between bitmaps with different colour tables match colours,
  // not values.
  const RGBQuad a[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {96, 96, 96, 0}, {192, 192, 192, 0}};
  const RGBQuad b[4] = {{0, 0, 0, 0}, {96, 96, 96, 0}, {192, 192, 192, 0}, {255, 255, 255, 0}};
  Bitmap src2(4, 1, 2, a), dst2(4, 1, 2, b);
  for (int i = 0; i < 4; ++i) src2.SetValue(i, 0, static_cast<uint32_t>(i));
  DC dc2(&dst2);
  dc2.BitBlt(0, 0, 4, 1, src2, 0, 0, SRCCOPY);
  EXPECT_EQ(dst2.GetValue(0, 0), 0u);
  EXPECT_EQ(dst2.GetValue(1, 0), 3u);
  EXPECT_EQ(dst2.GetValue(2, 0), 1u);
  EXPECT_EQ(dst2.GetValue(3, 0), 2u);
}

TEST(Blit, TransparentBlitSkipsKeyColour) {
  const Color key = Rgb(0xFE, 0xFF, 0xFF);
  Bitmap src(3, 1, 24);
  src.Fill(key);
  src.SetPixel(1, 0, Rgb(9, 9, 9));
  Bitmap dst(3, 1, 24);
  dst.Fill(Rgb(1, 2, 3));
  DC dc(&dst);
  ASSERT_TRUE(dc.TransparentBlt(0, 0, 3, 1, src, 0, 0, 3, 1, key));
  EXPECT_EQ(dst.GetPixel(0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(dst.GetPixel(1, 0), Rgb(9, 9, 9));
  EXPECT_EQ(dst.GetPixel(2, 0), Rgb(1, 2, 3));
  // White is not the key colour 0xFEFFFF.
  src.SetPixel(0, 0, kWhite);
  dc.TransparentBlt(0, 0, 3, 1, src, 0, 0, 3, 1, key);
  EXPECT_EQ(dst.GetPixel(0, 0), kWhite);
}

TEST(Blit, StretchSamplesPixelCentres) {
  Bitmap src = Mono({"#.", ".#"});
  Bitmap big(6, 4, 1);
  DC dc(&big);
  ASSERT_TRUE(dc.StretchBlt(0, 0, 6, 4, src, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(Picture(big, kBlack), (std::vector<std::string>{"###...", "###...", "...###", "...###"}));

  Bitmap wide = Mono({"#.#.##..", "........"});
  Bitmap half(4, 1, 1);
  DC hdc(&half);
  hdc.StretchBlt(0, 0, 4, 1, wide, 0, 0, 8, 1, SRCCOPY);
  EXPECT_EQ(Picture(half, kBlack), (std::vector<std::string>{"..#."}));  // columns 1, 3, 5, 7
  Bitmap even(4, 1, 1);
  DC edc(&even);
  edc.StretchBlt(0, 0, 4, 1, wide, 0, 0, 7, 1, SRCCOPY);  // columns 0, 2, 4, 6
  EXPECT_EQ(Picture(even, kBlack), (std::vector<std::string>{"###."}));
  EXPECT_FALSE(hdc.StretchBlt(0, 0, -4, 1, wide, 0, 0, 8, 1, SRCCOPY));
}

TEST(Blit, OverlappingBlitWithinOneBitmapReadsTheOldPicture) {
  Bitmap b = Mono({"#...."});
  DC dc(&b);
  dc.BitBlt(1, 0, 4, 1, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(Picture(b, kBlack), (std::vector<std::string>{"##..."}));
}

TEST(Blit, ClippedToBitmapAndClipRect) {
  Bitmap src(8, 8, 24);
  src.Fill(kBlack);
  Bitmap dst = gditest::White24(4, 4);
  DC dc(&dst);
  dc.SetClipRect({1, 1, 3, 3});
  dc.BitBlt(-2, -2, 8, 8, src, 0, 0, SRCCOPY);
  EXPECT_EQ(Picture(dst, kBlack), (std::vector<std::string>{"....", ".##.", ".##.", "...."}));
}
