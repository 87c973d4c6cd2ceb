// Time per stylus move in the logo editor's drawing window, the repaint of
// the window and the preview included, for the pencil, the line, the
// filled ellipse, a selection move and a spray tick on a 200 x 120 picture
// at zoom 3 and 12 (median and 99th percentile, microseconds); and the
// nearest spectrum point of one typed colour. Both windows are painted
// through the toolkit after every move, as the screen would be.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/media/CDefineColorDlg.h"
#include "app/media/CLogoCanvas.h"
#include "app/media/CLogoDrawWnd.h"
#include "app/common/CLogoPicture.h"
#include "app/media/CLogoPreviewWnd.h"
#include "app/media/ILogoEditHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMoves = 400;

struct NoHost : ILogoEditHost {
  void SelectTool(int) override {}
  void PickColourAt(int, int) override {}
  void SetPenWidth(int) override {}
  void SetColours(gdi::Color, gdi::Color) override {}
};

struct Figures {
  double median, p99;
};

Figures Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

ui::LPARAM At(ui::Point p) { return ui::MakeLParam(p.x, p.y); }

}  // namespace

int main() {
  char home[] = "/tmp/kalumo-logo-bench-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("KALUMO_HOME", home, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application app;
  ui::Window top;
  top.Create(u"", 0, ui::Rect{}, nullptr, 0);
  top.ShowWindow(ui::SW_SHOW);
  NoHost host;
  // Paints a window as the screen would, through the toolkit.
  ui::TestDriver painter;

  std::printf("%-16s %5s %12s %12s\n", "move", "zoom", "median us", "p99 us");
  for (int zoom : {3, 12}) {
    struct Tool {
      const char* name;
      int tool;
    } tools[] = {{"pencil", 4}, {"line", 6}, {"filled ellipse", 11}, {"selection move", 0}, {"spray tick", 14}};
    for (const auto& t : tools) {
      CLogoPicture picture;
      picture.NewBlank(9);
      CLogoCanvas canvas;
      CLogoDrawWnd draw;
      CLogoPreviewWnd preview;
      draw.Create(&top, {60, 20}, canvas, picture, {nullptr, nullptr, nullptr, nullptr, &host}, 57, 52);
      draw.SetPictureSize(200, 120, 200, 120);
      canvas.SetZoom(zoom);
      draw.ApplyZoom(zoom);
      preview.Create(&top, canvas, ui::Rect::FromSize(60, 190, 202, 122));
      draw.SetPreview(&preview);
      draw.SetTool(t.tool);
      const int reach = std::min(150, 40 * zoom);
      if (t.tool == 0) {  // a selection to move
        draw.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, At({2, 2}));
        draw.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, At({reach, reach}));
        draw.SendMessage(ui::WM_LBUTTONUP, 0, At({reach, reach}));
      }
      draw.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, At({zoom + 1, zoom + 1}));
      std::vector<double> us;
      for (int i = 0; i < kMoves; ++i) {
        const ui::Point p{zoom + (i * 7) % reach, zoom + (i * 3) % reach};
        const auto start = Clock::now();
        if (t.tool == 14) draw.SendMessage(ui::WM_TIMER, CLogoDrawWnd::kSprayTimer);
        else draw.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, At(p));
        painter.Paint(draw);
        painter.Paint(preview);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
      draw.SendMessage(ui::WM_LBUTTONUP, 0, At({1, 1}));
      const Figures f = Summarise(us);
      std::printf("%-16s %5d %12.0f %12.0f\n", t.name, zoom, f.median, f.p99);
      preview.DestroyWindow();
      draw.DestroyWindow();
    }
  }

  CDefineColorDlg define;
  define.CreateModeless(nullptr);
  std::vector<double> us;
  for (int i = 0; i < 50; ++i) {
    const auto start = Clock::now();
    define.Spectrum().FindColour(gdi::Rgb(128, 128, 128));
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  const Figures f = Summarise(us);
  std::printf("%-16s %5s %12.0f %12.0f\n", "nearest point", "-", f.median, f.p99);
  define.DestroyWindow();
  top.DestroyWindow();
  return 0;
}
