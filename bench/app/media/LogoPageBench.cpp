// The logo page's picture list on a folder of 500 pictures: 240 logo BMPs,
// 240 PNGs and twenty 4000 x 3000 JPEG photos, all written by this program.
// Figures: the fill up to the list's first paint, a scroll through the
// whole list page by page (each page painted), and the resident memory
// after one fill and after ten refills (best of three for the times).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/media/CPictureList.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/DevicePath.h"
#include "platform/gdi/Bitmap.h"
#include "platform/media/CImageFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

namespace {

constexpr int kRuns = 3;
constexpr int kLogos = 240, kPngs = 240, kPhotos = 20;
constexpr const char16_t* kFolder = u"\\My Documents\\Bench";
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void Write(const gdi::Bitmap& b, const std::u16string& name) {
  platform::CImageFile file;
  file.Init();
  if (!file.SaveImageFile(&b, std::u16string(kFolder) + u"\\" + name))
    std::fprintf(stderr, "cannot write %s\n", platform::Utf16ToUtf8(name).c_str());
}

void WriteFolder() {
  platform::CreateDeviceFolders(kFolder);
  for (int i = 0; i < kLogos + kPngs; ++i) {
    const bool png = i >= kLogos;
    const int w = png ? 101 : 72, h = png ? 80 : 14;
    gdi::Bitmap b(w, h, png ? 24 : 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        b.SetPixel(x, y, ((x + i) / 3 + y) % 2 ? gdi::Rgb(0, 0, 0) : gdi::Rgb(255, 255, 255 - (png ? i % 200 : 0)));
    Write(b, (png ? u"pic" : u"logo") + platform::Utf8ToUtf16(std::to_string(i)) + (png ? u".png" : u".bmp"));
  }
  for (int i = 0; i < kPhotos; ++i) {
    gdi::Bitmap b(4000, 3000, 24);
    for (int y = 0; y < 3000; ++y)
      for (int x = 0; x < 4000; ++x)
        b.SetPixel(x, y, gdi::Rgb(static_cast<uint8_t>(x * 255 / 4000), static_cast<uint8_t>(y * 255 / 3000),
                                  static_cast<uint8_t>((x ^ y) + i * 10)));
    Write(b, u"photo" + platform::Utf8ToUtf16(std::to_string(i)) + u".jpg");
  }
}

}  // namespace

int main() {
  char home[] = "/tmp/kalumo-logo-bench-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("KALUMO_HOME", home, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application app;
  CUiHelper helper;
  WriteFolder();
  const long before = ResidentKb();

  double fill = 1e9, scroll = 1e9;
  long afterOne = 0, afterTen = 0;
  for (int run = 0; run < kRuns; ++run) {
    ui::Window host;
    host.Create(u"", ui::WS_VISIBLE, ui::Rect{0, 0, 240, 268}, nullptr, 0);
    CLogoFileList list;
    list.CreateList({0, 0, 240, 268}, &host, 1009, CPictureList::kPageColumnWidth);
    ui::TestDriver driver;
    auto start = Clock::now();
    list.Fill(kFolder);
    driver.Paint(list);
    fill = std::min(fill, Ms(Clock::now() - start));
    if (list.GetItemCount() != kLogos + kPngs + kPhotos)
      std::fprintf(stderr, "listed %d of %d\n", list.GetItemCount(), kLogos + kPngs + kPhotos);
    const int page = std::max(1, list.GetCountPerPage());
    start = Clock::now();
    for (int top = page; top < list.GetItemCount() + page; top += page) {
      list.EnsureVisible(std::min(top, list.GetItemCount() - 1));
      driver.Paint(list);
    }
    scroll = std::min(scroll, Ms(Clock::now() - start));
    if (run == 0) {
      afterOne = ResidentKb();
      for (int i = 1; i < 10; ++i) list.Fill(kFolder);
      afterTen = ResidentKb();
    }
  }
  std::printf("logo page: %d pictures (%d BMP logos, %d PNGs, %d JPEG photos of 4000 x 3000)\n",
              kLogos + kPngs + kPhotos, kLogos, kPngs, kPhotos);
  std::printf("fill to the first paint: %.1f ms\n", fill);
  std::printf("scroll through the list, page by page, each painted: %.1f ms\n", scroll);
  std::printf("resident memory: %.1f MB before, %.1f MB after one fill, %.1f MB after ten fills\n", before / 1024.0,
              afterOne / 1024.0, afterTen / 1024.0);
  std::filesystem::remove_all(home);
  return 0;
}
