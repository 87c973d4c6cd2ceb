#pragma once
// The host dialog on a fresh picture, stylus input in picture pixels at
// zoom 1, and pictures as rows of characters: '.' white, '#' black, 'r'
// red, '?' anything else.
#include <string>
#include <vector>

#include "tests/app/media/LogoEditHost.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace logotest {

constexpr gdi::Color kWhite = gdi::Rgb(255, 255, 255);
constexpr gdi::Color kBlack = gdi::Rgb(0, 0, 0);
constexpr gdi::Color kRed = gdi::Rgb(255, 0, 0);

inline std::vector<std::string> Rows(const gdi::Bitmap& b, int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      const gdi::Color c = b.GetPixel(x, y);
      row += c == kWhite ? '.' : c == kBlack ? '#' : c == kRed ? 'r' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

inline void Paint(gdi::Bitmap& b, const std::vector<std::string>& rows) {
  for (int y = 0; y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
      b.SetPixel(x, y, rows[y][x] == '#' ? kBlack : rows[y][x] == 'r' ? kRed : kWhite);
}

class LogoEditTest : public uitest::UiTest {
 protected:
  // A modeless host on a blank picture of kind; the picture size and the
  // zoom are set apart when given.
  void Open(int kind, int width = 0, int height = 0, int zoom = 0) {
    ASSERT_TRUE(picture.NewBlank(kind));
    host = std::make_unique<HostDialog>(picture);
    ASSERT_TRUE(host->CreateModeless(nullptr));
    host->ShowWindow(ui::SW_SHOW);
    if (width) host->draw.SetPictureSize(width, height, width, height);
    if (zoom) host->draw.ApplyZoom(zoom);
  }
  void TearDown() override {
    if (host) host->DestroyWindow();
    host.reset();
    uitest::UiTest::TearDown();
  }
  void Down(ui::Point p) { host->draw.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(p.x, p.y)); }
  void Move(ui::Point p) { host->draw.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(p.x, p.y)); }
  void Up(ui::Point p) { host->draw.SendMessage(ui::WM_LBUTTONUP, 0, ui::MakeLParam(p.x, p.y)); }
  // Down at the first point, moves through the rest, up at the last.
  void Stroke(const std::vector<ui::Point>& path) {
    Down(path.front());
    for (size_t i = 1; i < path.size(); ++i) Move(path[i]);
    Up(path.back());
  }
  gdi::Bitmap& Pixels() { return host->canvas.Picture(); }

  CLogoPicture picture;
  std::unique_ptr<HostDialog> host;
};

}  // namespace logotest
