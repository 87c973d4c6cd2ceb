// What the editor shows and gives back: the zoomed view with grid, margins
// and selection frame, the viewport at zooms that do not divide it, colour
// reduction and Best Fit for the kinds' depths, and a rendered picture as
// Pillow reads it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/common/CDib.h"
#include "platform/core/DevicePath.h"
#include "platform/media/CImageFile.h"
#include "tests/app/media/LogoEditTestUtil.h"

namespace logotest {
namespace {

constexpr gdi::Color kGrid = gdi::Rgb(156, 156, 156);
constexpr gdi::Color kMargin = gdi::Rgb(196, 196, 196);

TEST_F(LogoEditTest, ZoomedViewWithGridMarginsAndFrame) {
  Open(0);  // 72 x 14
  Paint(Pixels(), {"#..", ".#.", "..#"});
  // The preview floats below the picture; out of the way here.
  host->preview.ShowWindow(ui::SW_HIDE);
  host->SelectTool(0);
  struct Case {
    int zoom;
    bool grid;
  } cases[] = {{1, false}, {3, true}, {4, true}, {12, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    host->draw.ApplyZoom(c.zoom);
    host->draw.SetSelection({5, 4, 9, 7});
    gdi::Bitmap view = uitest::PictureOf(driver, host->draw, "logo_zoom_" + std::to_string(c.zoom));
    ASSERT_FALSE(view.IsEmpty());
    const int z = c.zoom;
    // The picture's pixels, zoomed (inside the cell, off the grid).
    EXPECT_EQ(view.GetPixel(z / 2 + 1, z / 2 + 1) == kBlack, true);
    EXPECT_EQ(view.GetPixel(2 * z + z / 2, z / 2 + 1), kWhite);
    EXPECT_EQ(view.GetPixel(z, 5 * z + 1) == kGrid, c.grid);
    // Below the zoomed picture: grey, one lower with the grid.
    const int bottom = 14 * z;
    if (bottom + 1 < 156) {
      EXPECT_EQ(view.GetPixel(50, bottom + 1), kMargin);
      if (c.grid) {
        EXPECT_EQ(view.GetPixel(50, bottom), kGrid);
      }
    }
    // The window's own bottom and right edges.
    const ui::Rect client = host->draw.GetClientRect();
    // (At zoom 12 the widened window reaches past the dialog's edge.)
    if (z <= 4) {
      EXPECT_EQ(view.GetPixel(client.right - 1, 20), kGrid);
    }
    EXPECT_EQ(view.GetPixel(20, client.bottom - 1), kGrid);
    // The selection frame, red, on the selection's edge.
    EXPECT_EQ(view.GetPixel(5 * z, 5 * z), kRed);
    if (z == 1) {
      EXPECT_EQ(view.GetPixel(80, 10), kMargin);  // right of the picture
    }
  }
}

TEST_F(LogoEditTest, ViewportTakesWholeCellsToTheEdge) {
  Open(0);
  struct Case {
    int zoom;
    int width;
  } cases[] = {{3, 172}, {4, 173}, {5, 176}, {7, 176}, {3, 172}, {12, 181}, {1, 172}};
  for (const auto& c : cases) {
    host->draw.ApplyZoom(c.zoom);
    EXPECT_EQ(host->draw.GetClientRect().Width(), c.width) << c.zoom;
    EXPECT_EQ(host->draw.GetClientRect().Height(), 157) << c.zoom;  // 14 rows never reach the bottom
  }
}

void Write(const char16_t* path, const gdi::Bitmap& b) {
  platform::CImageFile file;
  ASSERT_NE(file.SaveImageFile(&b, path), 0u);
}

// A smooth true-colour photo and a two-colour file whose colours are dark
// blue and yellow.
void WriteFixtures() {
  gdi::Bitmap photo(120, 90, 24);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x)
      photo.SetPixel(x, y, gdi::Rgb(static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), 90));
  Write(u"\\photo.png", photo);
  const gdi::RGBQuad two[] = {{128, 0, 0, 0}, {0, 255, 255, 0}};
  gdi::Bitmap pair(72, 14, 1, two);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 72; ++x) pair.SetValue(x, y, (x / 3 + y) % 2);
  Write(u"\\pair.bmp", pair);
}

bool OnlyColours(const gdi::Bitmap& b, const gdi::Rect& area, std::initializer_list<gdi::Color> allowed) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (std::find(allowed.begin(), allowed.end(), b.GetPixel(x, y)) == allowed.end()) return false;
  return true;
}

TEST(LogoReduction, ReduceColoursAndBestFitPerKind) {
  WriteFixtures();
  const std::initializer_list<gdi::Color> mono = {kBlack, kWhite};
  const std::initializer_list<gdi::Color> greys = {kBlack, gdi::Rgb(96, 96, 96), gdi::Rgb(192, 192, 192), kWhite};
  for (const char16_t* file : {u"\\photo.png", u"\\pair.bmp"}) {
    SCOPED_TRACE(testing::Message() << (file[1] == 'p' && file[2] == 'h' ? "photo" : "pair"));
    CLogoPicture picture;
    ASSERT_TRUE(picture.LoadFile(file));
    int w = 0, h = 0;
    picture.GetLogoSize(&w, &h);
    for (int kind : {0, 7, 8}) {
      SCOPED_TRACE(kind);
      CLogoCanvas canvas;
      ASSERT_TRUE(canvas.Create());
      canvas.SetPictureSize(w, h);
      picture.Draw(canvas, {0, 0, w, h}, false);
      const int depth = LogoKindBitsPerPixel(kind);
      if (depth < 24) canvas.ReduceColours(depth, 200, 120, nullptr, &picture);
      const gdi::Rect all{0, 0, 200, 120};
      if (kind == 0) {
        EXPECT_TRUE(OnlyColours(canvas.Picture(), all, mono));
      }
      if (kind == 7) {
        EXPECT_TRUE(OnlyColours(canvas.Picture(), all, greys));
      }
      if (kind == 8) {
        EXPECT_EQ(canvas.Picture().GetPixel(50, 10), picture.GetBitmap()->GetPixel(50, 10));
      }
      // The two-colour file keeps its pattern whatever its colours were:
      // the lighter shows white.
      if (file[2] == 'a') {
        EXPECT_EQ(canvas.Picture().GetPixel(0, 0), kBlack);
        EXPECT_EQ(canvas.Picture().GetPixel(3, 0), kWhite);
      }
      // Best Fit: the picture scaled into the kind's size at its depth.
      canvas.Picture().Fill(kRed);
      canvas.BestFit(kind, picture, true);
      const LogoKind& k = LogoKindTable[static_cast<size_t>(kind)];
      const gdi::Rect fit{0, 0, k.width, k.height};
      if (kind == 0) {
        EXPECT_TRUE(OnlyColours(canvas.Picture(), fit, mono));
      }
      if (kind == 7) {
        EXPECT_TRUE(OnlyColours(canvas.Picture(), fit, greys));
      }
      if (kind == 8) {
        EXPECT_FALSE(OnlyColours(canvas.Picture(), fit, {kRed}));
      }
      EXPECT_EQ(canvas.Picture().GetPixel(k.width, 0), kRed);  // nothing beyond the kind
    }
  }
}

TEST(LogoReduction, RenderedPictureReadsBackInPillow) {
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-pil is not installed";
  const std::string script = (testsupport::SourceDir() / "tests/platform/media/picture_peer.py").string();
  // (Pillow reads no two-bit bitmap files: kind 7 goes as PNG.)
  struct Case {
    int kind;
    const char16_t* path;
  } cases[] = {{0, u"\\r0.bmp"}, {7, u"\\r7.png"}, {8, u"\\r8.png"}, {8, u"\\r8.bmp"}, {0, u"\\r0.png"}};
  for (const auto& c : cases) {
    CLogoCanvas canvas;
    ASSERT_TRUE(canvas.Create());
    const LogoKind& k = LogoKindTable[static_cast<size_t>(c.kind)];
    canvas.SetPictureSize(k.width, k.height);
    for (int y = 0; y < k.height; ++y)
      for (int x = 0; x < k.width; ++x)
        canvas.Picture().SetPixel(x, y, (x + 2 * y) % 5 == 0 ? kBlack : (x * y) % 7 == 1 ? gdi::Rgb(96, 96, 96) : kWhite);
    CLogoPicture picture;
    ASSERT_TRUE(picture.NewBlank(c.kind));
    canvas.RenderPicture(picture, c.kind);
    ASSERT_EQ(picture.GetBitmap()->BitsPerPixel(), LogoKindBitsPerPixel(c.kind));
    ASSERT_TRUE(picture.SaveFile(c.path));
    const auto host = *platform::ResolveDevicePath(c.path);
    SCOPED_TRACE(host);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + script + "' dump '" + host + "'", &out), 0);
    const auto peer = nlohmann::json::parse(out);
    ASSERT_EQ(peer["w"].get<int>(), k.width);
    ASSERT_EQ(peer["h"].get<int>(), k.height);
    const auto rgb = peer["rgb"].get<std::vector<int>>();
    int differ = 0;
    for (int y = 0; y < k.height; ++y)
      for (int x = 0; x < k.width; ++x) {
        const gdi::Color want = picture.GetBitmap()->GetPixel(x, y);
        const size_t i = static_cast<size_t>((y * k.width + x) * 3);
        differ += gdi::Rgb(static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]),
                           static_cast<uint8_t>(rgb[i + 2])) != want;
      }
    EXPECT_EQ(differ, 0);
    // At one bit the grey went black; at two and more it stayed.
    const gdi::Color grey = picture.GetBitmap()->GetPixel(1, 1);
    EXPECT_EQ(grey, c.kind == 0 ? kBlack : gdi::Rgb(96, 96, 96));
  }
}

}  // namespace
}  // namespace logotest
