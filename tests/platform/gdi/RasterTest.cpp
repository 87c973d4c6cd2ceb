#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gdi/DC.h"
#include "platform/gdi/Raster.h"
#include "tests/platform/gdi/GdiTestUtil.h"

using namespace gdi;
using gditest::kBlack;
using gditest::kWhite;
using gditest::Picture;

TEST(Line, EndPointsAndConnectivity) {
  struct Case {
    Point a, b;
  } cases[] = {
      {{0, 0}, {5, 0}}, {{0, 0}, {0, 4}},  {{0, 0}, {4, 4}},  {{7, 3}, {0, 0}},
      {{2, 9}, {3, 0}}, {{5, 5}, {-3, 1}}, {{0, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<Point> pts = raster::LinePoints(c.a, c.b);
    int steps = std::max(std::abs(c.b.x - c.a.x), std::abs(c.b.y - c.a.y));
    ASSERT_EQ(static_cast<int>(pts.size()), steps);
    EXPECT_EQ(pts.front(), c.a);
    // The end point is left out, the last point is its neighbour.
    EXPECT_LE(std::abs(pts.back().x - c.b.x), 1);
    EXPECT_LE(std::abs(pts.back().y - c.b.y), 1);
    EXPECT_FALSE(pts.back() == c.b);
    for (size_t i = 1; i < pts.size(); ++i) {
      EXPECT_LE(std::abs(pts[i].x - pts[i - 1].x), 1);
      EXPECT_LE(std::abs(pts[i].y - pts[i - 1].y), 1);
    }
  }
  EXPECT_TRUE(raster::LinePoints({3, 3}, {3, 3}).empty());
}

TEST(Line, LineToDrawsFromStartAndLeavesEnd) {
  Bitmap b = gditest::White24(6, 4);
  DC dc(&b);
  dc.SelectPen(Pen::Solid(1, kBlack));
  dc.MoveTo(0, 0);
  dc.LineTo(5, 3);
  EXPECT_EQ(dc.GetCurrentPosition(), (Point{5, 3}));
  EXPECT_EQ(Picture(b, kBlack), (std::vector<std::string>{
                                     "#.....",
                                     ".##...",
                                     "...##.",
                                     "......",
                                 }));
  // A second segment from the end point sets that point once.
  dc.LineTo(5, 0);
  EXPECT_EQ(b.GetPixel(5, 3), kBlack);
  EXPECT_EQ(b.GetPixel(5, 0), kWhite);
}

TEST(Line, WidePenPaintsSquarePerPixel) {
  Bitmap b = gditest::White24(7, 5);
  DC dc(&b);
  dc.SelectPen(Pen::Solid(3, kBlack));
  dc.MoveTo(1, 2);
  dc.LineTo(5, 2);
  EXPECT_EQ(Picture(b, kBlack), (std::vector<std::string>{
                                     ".......",
                                     "######.",
                                     "######.",
                                     "######.",
                                     ".......",
                                 }));
}

TEST(Ellipse, OutlineTouchesTheBoxAndIsSymmetric) {
  for (Rect box : {Rect{0, 0, 7, 5}, Rect{0, 0, 8, 8}, Rect{0, 0, 12, 5}, Rect{0, 0, 3, 9}, Rect{0, 0, 30, 17}}) {
    Bitmap b = gditest::White24(box.Width(), box.Height());
    DC dc(&b);
    dc.SelectPen(Pen::Solid(1, kBlack));
    dc.SelectBrush(Brush::Null());
    dc.Ellipse(box.left, box.top, box.right, box.bottom);
    auto pic = Picture(b, kBlack);
    int w = box.Width(), h = box.Height();
    // Every edge of the box holds a pixel of the outline.
    EXPECT_NE(pic.front().find('#'), std::string::npos);
    EXPECT_NE(pic.back().find('#'), std::string::npos);
    bool left = false, right = false;
    for (auto& row : pic) {
      left |= row.front() == '#';
      right |= row.back() == '#';
    }
    EXPECT_TRUE(left && right);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(pic[y][x], pic[y][w - 1 - x]) << box.Width() << "x" << box.Height();
        ASSERT_EQ(pic[y][x], pic[h - 1 - y][x]);
      }
    // The outline is a closed curve: every pixel of it has at least two
    // outline pixels among its eight neighbours; the centre stays clear.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (pic[y][x] != '#') continue;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && y + dy >= 0 && y + dy < h && x + dx >= 0 && x + dx < w && pic[y + dy][x + dx] == '#') ++n;
        ASSERT_GE(n, 2) << x << "," << y << " in " << w << "x" << h;
      }
    EXPECT_EQ(pic[h / 2][w / 2], '.');
  }
}

TEST(Ellipse, GoldenOutlineAndFill) {
  Bitmap b = gditest::White24(9, 7);
  DC dc(&b);
  dc.SelectPen(Pen::Solid(1, kBlack));
  dc.SelectBrush(Brush::Solid(Rgb(255, 0, 0)));
  dc.Ellipse(0, 0, 9, 7);
  EXPECT_EQ(Picture(b, kBlack), (std::vector<std::string>{
                                     "..#####..",
                                     ".#.....#.",
                                     "#.......#",
                                     "#.......#",
                                     "#.......#",
                                     ".#.....#.",
                                     "..#####..",
                                 }));
  EXPECT_EQ(b.GetPixel(4, 3), Rgb(255, 0, 0));
  EXPECT_EQ(b.GetPixel(0, 0), kWhite);
}

TEST(Rectangle, OutlineInsideTheBoxAndFill) {
  struct Case {
    int penWidth;
    bool nullBrush;
    std::vector<std::string> black;
    Color inside;
  } cases[] = {
      {1, false, {"#####.", "#...#.", "#...#.", "#####.", "......"}, kWhite},
      {2, false, {"#####.", "#####.", "#####.", "#####.", "......"}, kWhite},
      {1, true, {"#####.", "#...#.", "#...#.", "#####.", "......"}, Rgb(0, 255, 0)},
  };
  for (const Case& c : cases) {
    Bitmap b(6, 5, 24);
    b.Fill(Rgb(0, 255, 0));
    DC dc(&b);
    dc.SelectPen(Pen::Solid(c.penWidth, kBlack));
    dc.SelectBrush(c.nullBrush ? Brush::Null() : Brush::Solid(kWhite));
    // Corners given in any order describe the same box.
    dc.Rectangle(5, 4, 0, 0);
    auto pic = Picture(b, kBlack);
    EXPECT_EQ(pic, c.black);
    if (c.penWidth == 1) {
      EXPECT_EQ(b.GetPixel(2, 2), c.inside);
    }
  }
}

TEST(Focus, FocusRectTwiceRestoresAndRespectsClip) {
  Bitmap b = gditest::White24(8, 6);
  b.SetPixel(3, 0, Rgb(10, 20, 30));
  Bitmap before = b;
  DC dc(&b);
  dc.DrawFocusRect({0, 0, 8, 6});
  EXPECT_FALSE(b == before);
  EXPECT_EQ(b.GetPixel(0, 0), kBlack);  // (x + y) even is inverted
  EXPECT_EQ(b.GetPixel(1, 0), kWhite);
  dc.DrawFocusRect({0, 0, 8, 6});
  EXPECT_TRUE(b == before);

  dc.SetClipRect({0, 0, 4, 6});
  dc.FillSolidRect({0, 0, 8, 6}, kBlack);
  EXPECT_EQ(b.GetPixel(3, 5), kBlack);
  EXPECT_EQ(b.GetPixel(4, 5), kWhite);
}

TEST(Fill, SolidRectCoversExactlyItsPixelsAtEveryDepth) {
  const RGBQuad palette[] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  for (int bpp : {1, 2, 4, 8, 24, 32}) {
    for (int height : {5, -5}) {  // bottom-up and top-down
      SCOPED_TRACE(testing::Message() << bpp << " bits, height " << height);
      Bitmap b(7, height, bpp, bpp <= 8 ? std::span<const RGBQuad>(palette) : std::span<const RGBQuad>());
      b.Fill(kWhite);
      DC dc(&b);
      dc.SetClipRect({0, 0, 6, 5});
      dc.FillSolidRect({1, 1, 9, 4}, kBlack);  // cut by the clip on the right
      EXPECT_EQ(Picture(b, kBlack), (std::vector<std::string>{".......", ".#####.", ".#####.", ".#####.", "......."}));
    }
  }
}

TEST(Viewport, OriginMovesEveryOperation) {
  Bitmap b = gditest::White24(6, 6);
  DC dc(&b);
  dc.SetViewportOrg(2, 3);
  dc.SetPixel(0, 0, kBlack);
  EXPECT_EQ(b.GetPixel(2, 3), kBlack);
  EXPECT_EQ(dc.GetPixel(0, 0), kBlack);
  dc.FillSolidRect({-2, -3, -1, -2}, Rgb(1, 2, 3));
  EXPECT_EQ(b.GetPixel(0, 0), Rgb(1, 2, 3));
}
