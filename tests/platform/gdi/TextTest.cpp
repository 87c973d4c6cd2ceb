#include <gtest/gtest.h>

#include "platform/gdi/DC.h"
#include "tests/platform/gdi/GdiTestUtil.h"

using namespace gdi;
using gditest::kBlack;
using gditest::kWhite;

namespace {

// Bounding box of the pixels of colour c.
Rect InkBox(const Bitmap& b, Color c) {
  Rect r{b.Width(), b.Height(), 0, 0};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetPixel(x, y) == c) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                                      std::max(r.bottom, y + 1)};
  return r.IsEmpty() ? Rect{} : r;
}

}  // namespace

TEST(Text, OpaqueAndTransparentOutput) {
  Bitmap b(80, 20, 24);
  b.Fill(Rgb(0, 255, 0));
  DC dc(&b);
  dc.SelectFont(Font::Make(u"Tahoma", -13));
  dc.SetTextColor(kBlack);
  dc.SetBkColor(kWhite);
  Size ext = dc.GetTextExtent(u"Abc");
  ASSERT_GT(ext.cx, 10);
  EXPECT_EQ(ext.cy, dc.GetTextMetrics().height);
  dc.TextOut(2, 1, u"Abc");
  // The cell is painted white, the glyphs black, nothing outside the cell.
  EXPECT_EQ(b.GetPixel(2, 1), kWhite);
  Rect ink = InkBox(b, kBlack);
  EXPECT_FALSE(ink.IsEmpty());
  EXPECT_GE(ink.left, 2);
  EXPECT_LE(ink.right, 2 + ext.cx + 1);
  EXPECT_EQ(b.GetPixel(2 + ext.cx + 2, 1), Rgb(0, 255, 0));

  b.Fill(Rgb(0, 255, 0));
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(2, 1, u"Abc");
  EXPECT_EQ(InkBox(b, kWhite), Rect{});
  EXPECT_FALSE(InkBox(b, kBlack).IsEmpty());

  // One-bit targets get glyph pixels exactly in the text colour.
  Bitmap mono(40, 20, 1);
  DC mdc(&mono);
  mdc.SetTextColor(kWhite);
  mdc.SetBkMode(TRANSPARENT);
  mdc.TextOut(0, 0, u"W");
  EXPECT_FALSE(InkBox(mono, kWhite).IsEmpty());
}

TEST(Text, FitCountAgreesWithExtents) {
  Bitmap b(10, 10, 24);
  DC dc(&b);
  const platform::WString text = u"Vodafone Deutschland";
  std::vector<int> extents;
  int all = dc.GetTextFit(text, 10000, &extents);
  ASSERT_EQ(all, static_cast<int>(text.size()));
  EXPECT_EQ(extents.back(), dc.GetTextExtent(text).cx);
  for (size_t i = 1; i < extents.size(); ++i) EXPECT_GE(extents[i], extents[i - 1]);
  int fit = dc.GetTextFit(text, 60);
  ASSERT_GT(fit, 0);
  ASSERT_LT(fit, all);
  EXPECT_LE(extents[fit - 1], 60);
  EXPECT_GT(extents[fit], 60);
  EXPECT_EQ(dc.GetTextFit(text, 0), 0);
}

TEST(Text, DrawTextCentresAndBreaksLines) {
  Bitmap b = gditest::White24(120, 60);
  DC dc(&b);
  dc.SetBkMode(TRANSPARENT);
  Rect r{0, 0, 120, 20};
  dc.DrawText(u"&Menu", r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  Rect ink = InkBox(b, kBlack);
  int w = dc.GetTextExtent(u"Menu").cx;
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 60, 3);
  EXPECT_LE(ink.Width(), w + 1);

  Rect calc{0, 0, 50, 0};
  int h = dc.DrawText(u"one two three four", calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(h, 2 * dc.GetTextMetrics().height);
  EXPECT_EQ(calc.bottom, h);
  Rect single{0, 0, 0, 0};
  dc.DrawText(u"a\r\nbb", single, DT_CALCRECT);
  EXPECT_EQ(single.bottom, 2 * dc.GetTextMetrics().height);
  EXPECT_EQ(single.right, dc.GetTextExtent(u"bb").cx);
}

TEST(Text, FontHeightsAndWeights) {
  Bitmap b(10, 10, 24);
  DC dc(&b);
  dc.SelectFont(Font::Make(u"Arial", -16, FW_BOLD));
  TextMetrics big = dc.GetTextMetrics();
  dc.SelectFont(Font::Make(u"Arial", -11, FW_BOLD));
  TextMetrics small = dc.GetTextMetrics();
  EXPECT_GT(big.height, small.height);
  // A positive height is the whole cell.
  dc.SelectFont(Font::Make(u"Tahoma", 18));
  EXPECT_LE(dc.GetTextMetrics().height, 18);
  EXPECT_GE(dc.GetTextMetrics().height, 15);
  dc.SelectFont(Font::Make(u"Arial", -14, FW_BOLD));
  int bold = dc.GetTextExtent(u"Talking").cx;
  dc.SelectFont(Font::Make(u"Arial", -14, FW_NORMAL));
  EXPECT_GE(bold, dc.GetTextExtent(u"Talking").cx);
}
