// The logo page's picture list on a folder of 500 photos of 2000 x 1500,
// JPEG and PNG by turns, written into a temporary home at the start and
// removed at the end. Figures, side by side in one run (best of three for
// the times):
// - the floor: the visible rows' thumbnails decoded one after the other
//   on one thread, nothing else;
// - the fill up to the list's first paint (rows and texts), and up to the
//   paint that shows every visible row's thumbnail;
// - resident memory with the page empty, after one fill whose thumbnails
//   have all been decoded, and after ten refills;
// - the peak resident memory over the whole fill (to the last thumbnail),
//   sampled by a thread reading /proc/self/statm, and VmHWM;
// - the same fill as the page in the main frame ("Load3") shows it, in a
//   process of its own so that its memory is its own: its refresh to the
//   first paint and to the visible thumbnails painted, beside the visible
//   rows' decodes, and the peak over the whole fill of its start;
// - the peak resident memory through a fill of 40 photos (sampled every
//   millisecond until every thumbnail is in), beside the same fill with
//   pictures whose headers declare 16000 x 16000 added (69-byte PNGs, a
//   35-byte GIF, a BMP and a JPEG the files cannot hold, a GIF whose image
//   is one pixel of its large screen, a sound white PNG of that size):
//   difference and ratio.
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/common/CLogoPicture.h"
#include "app/media/CLogoView.h"
#include "app/shell/CMainFrame.h"
#include "bench/support/BenchFrame.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Registry.h"
#include "app/media/CPictureList.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/DevicePath.h"
#include "platform/gdi/Bitmap.h"
#include "platform/media/CImageFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/media/DeclaredSizePictures.h"

namespace {

constexpr int kRuns = 3;
constexpr int kPhotos = 500, kVariants = 4, kWidth = 2000, kHeight = 1500;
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

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return -1;
}

// The highest resident memory while it runs, read from /proc/self/statm
// every millisecond on a thread of its own.
class PeakSampler {
 public:
  PeakSampler() : m_thread([this] {
    const long page = sysconf(_SC_PAGESIZE) / 1024;
    while (!m_stop) {
      std::ifstream statm("/proc/self/statm");
      long size = 0, resident = 0;
      statm >> size >> resident;
      m_peakKb = std::max(m_peakKb.load(), resident * page);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }) {}
  ~PeakSampler() { Stop(); }
  long Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    return m_peakKb;
  }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_peakKb{0};
  std::thread m_thread;
};

std::u16string PhotoName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "photo%03d.%s", i, i % 2 ? "png" : "jpg");
  return platform::Utf8ToUtf16(name);
}

// A few distinct photos (a gradient with noise, so that PNG does not
// shrink them to nothing), copied to make up the folder.
void WriteFolder() {
  (void)platform::CreateDeviceFolders(kFolder);  // a bench's set-up: a failure shows in its figures
  const std::string folder = *platform::ResolveDevicePath(kFolder);
  uint32_t seed = 12345;
  for (int v = 0; v < 2 * kVariants; ++v) {
    gdi::Bitmap b(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) & 15);
        b.SetPixel(x, y, gdi::Rgb(static_cast<uint8_t>(x * 255 / kWidth ^ v * 40), static_cast<uint8_t>(y * 255 / kHeight),
                                  static_cast<uint8_t>(((x / 7 + y / 5) & 127) + noise)));
      }
    platform::CImageFile file;
    file.Init();
    if (!file.SaveImageFile(&b, std::u16string(kFolder) + u"\\" + PhotoName(v)))
      std::fprintf(stderr, "cannot write photo %d\n", v);
  }
  for (int i = 2 * kVariants; i < kPhotos; ++i)
    std::filesystem::copy_file(folder + "/" + platform::Utf16ToUtf8(PhotoName(i % (2 * kVariants))),
                               folder + "/" + platform::Utf16ToUtf8(PhotoName(i)));
}

std::vector<int> VisibleRows(const CLogoFileList& list) {
  std::vector<int> rows;
  const ui::Rect client = list.GetClientRect();
  for (int i = list.GetTopIndex(); i >= 0 && i < list.GetItemCount(); ++i) {
    if (list.GetItemRect(i).top >= client.bottom) break;
    rows.push_back(i);
  }
  return rows;
}

bool VisibleThumbnailsIn(const CLogoFileList& list) {
  for (int row : VisibleRows(list))
    if (!list.PictureOfRow(row)->HasThumbnail()) return false;
  return true;
}

struct VisibleJob {
  std::string hostPath;
  int width = 0, height = 0, areaWidth = 0, areaHeight = 0;
};

std::vector<VisibleJob> VisibleJobs(const CLogoFileList& list) {
  std::vector<VisibleJob> jobs;
  const ui::Rect item = list.GetItemRect(0);
  for (int row : VisibleRows(list)) {
    const CLogoPicture* p = list.PictureOfRow(row);
    VisibleJob job{*platform::ResolveDevicePath(p->GetPath()), 0, 0, CPictureList::kThumbRight - CPictureList::kThumbLeft,
                   item.Height() - 3};
    p->GetImageSize(&job.width, &job.height);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// The visible rows' thumbnails decoded one after the other: milliseconds.
double DecodeVisible(const std::vector<VisibleJob>& jobs) {
  auto start = Clock::now();
  for (const VisibleJob& job : jobs)
    if (!CLogoPicture::MakeThumbnail(job.hostPath, job.width, job.height, job.areaWidth, job.areaHeight))
      std::fprintf(stderr, "%s did not decode\n", job.hostPath.c_str());
  return Ms(Clock::now() - start);
}

// The floor with the list's own decoding out of its way: what the list
// still had to decode is dropped first (a refill drops it too).
double DecodeVisibleAlone(CLogoFileList& list) {
  const std::vector<VisibleJob> jobs = VisibleJobs(list);
  if (list.ThumbnailsPending() > 0) list.RemoveAllRows();
  return DecodeVisible(jobs);
}

// The page in the main frame on the photos' folder: its refresh (as the
// frame's data-file read makes it) to the first paint and to the visible
// thumbnails painted, best of kRuns, the floor beside, and the peak over
// the whole fill.
bool FrameFigures(ui::Application& app) {
  auto& reg = platform::Registry::Instance();
  (void)reg.SetString(*reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo"), CFolderPageView::kFolderValue, kFolder);  // a bench's set-up: a failure shows in its figures
  const platform::WString base = u"\\My Documents\\Phone";
  PhoneProfile settings = DefaultPhoneProfile();
  auto kld = platform::ResolveDevicePath(base + u".kld");
  if (!kld || !SaveSettingsFile(*kld, settings) || !bench::WritePhonebookFile(base + u".klf", 10)) return false;
  bench::SetLastDataFile(base + u".klf");
  CMainFrame::SetPageCreator(3, &CLogoView::CreatePage);

  ui::TestDriver driver;
  CMainFrame frame;
  const long before = ResidentKb();
  PeakSampler startPeak;
  if (!bench::ShowFrame(app, driver, frame, u"Load3")) return false;
  auto* page = dynamic_cast<CLogoView*>(frame.GetPage(3));
  if (!page) return false;
  CLogoFileList& list = page->m_fileList;
  bool timedOut = !driver.RunUntil([&] { return list.ThumbnailsPending() == 0; }, 600000);
  const long startPeakKb = startPeak.Stop();
  const long afterFill = ResidentKb();
  const size_t visible = VisibleRows(list).size();
  double firstPaint = 1e9, thumbnailsPainted = 1e9, floor = DecodeVisibleAlone(list);
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    page->RefreshView();
    driver.Paint(page->m_fileList);
    firstPaint = std::min(firstPaint, Ms(Clock::now() - start));
    timedOut |= !driver.RunUntil([&] { return VisibleThumbnailsIn(list); }, 600000);
    driver.Paint(list);
    thumbnailsPainted = std::min(thumbnailsPainted, Ms(Clock::now() - start));
    floor = std::min(floor, DecodeVisibleAlone(list));
  }
  std::printf("in the main frame (Load3), a process of its own, %d rows listed, %zu visible:\n", kPhotos, visible);
  std::printf("  floor, the visible rows' thumbnails decoded alone: %.1f ms\n", floor);
  std::printf("  refresh to the first paint: %.1f ms, %.2f times the floor\n", firstPaint, firstPaint / floor);
  std::printf("  refresh to the paint with the visible thumbnails: %.1f ms, %.2f times the floor\n", thumbnailsPainted,
              thumbnailsPainted / floor);
  std::printf("  resident memory: %.1f MB before the frame, %.1f MB after its start's fill; peak through the start and "
              "its whole fill (sampled every ms): %.1f MB, %+.1f MB over the frame's start\n",
              before / 1024.0, afterFill / 1024.0, startPeakKb / 1024.0, (startPeakKb - before) / 1024.0);
  std::printf("  VmHWM of the frame's process: %.1f MB\n", StatusKb("VmHWM:") / 1024.0);
  if (timedOut) std::printf("  some thumbnails never came\n");
  app.SetMainWindow(nullptr);
  frame.DestroyWindow();
  return true;
}

// The frame's figures from this program started again on the same home.
bool RunFrameProcess() {
  std::fflush(stdout);
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    char* args[] = {const_cast<char*>("logo_page_bench"), const_cast<char*>("--frame"), nullptr};
    execv("/proc/self/exe", args);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The pictures whose headers declare 16000 x 16000.
void WriteHostileFiles(const std::string& folder) {
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
  };
  for (int i = 0; i < 6; ++i) write("hostile" + std::to_string(i) + ".png", testpictures::PngDeclaring(16000, 16000));
  write("hostile.gif", testpictures::GifDeclaring(16000, 16000, 16000, 16000));
  write("screen.gif", testpictures::GifDeclaring(16000, 16000, 1, 1));
  write("hostile.bmp", testpictures::BmpDeclaring(16000, 16000));
  write("hostile.jpg", testpictures::JpegDeclaring(16000, 16000));
  // A sound picture of that size: white, about 750 KB of deflated rows.
  FILE* f = std::fopen((folder + "/white.png").c_str(), "wb");
  png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(w);
  png_init_io(w, f);
  png_set_IHDR(w, info, 16000, 16000, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w, info);
  std::vector<uint8_t> row(16000 * 3, 255);
  for (int y = 0; y < 16000; ++y) png_write_row(w, row.data());
  png_write_end(w, nullptr);
  png_destroy_write_struct(&w, &info);
  std::fclose(f);
}

// The page's list alone in a window of the page's size, painted once.
struct PageList {
  ui::Window host;
  CLogoFileList list;
  ui::TestDriver driver;
  PageList() {
    host.Create(u"", ui::WS_VISIBLE, ui::Rect{0, 0, 240, 268}, nullptr, 0);
    list.CreateList({0, 0, 240, 268}, &host, 1009, CPictureList::kPageColumnWidth);
    driver.Paint(list);
  }
};

// Peak resident memory (kB) through one fill of the folder, up to the last
// thumbnail.
long FillPeakKb(const char16_t* folder, int* listed, bool* timedOut) {
  PageList page;
  CLogoFileList& list = page.list;
  ui::TestDriver& driver = page.driver;
  PeakSampler peak;
  list.Fill(folder);
  // Every row shown once, as a user scrolling through would.
  for (int top = 0; top < list.GetItemCount(); top += 6) {
    list.EnsureVisible(std::min(top + 6, list.GetItemCount() - 1), false);
    driver.Paint(list);
  }
  *timedOut |= !driver.RunUntil([&] { return list.ThumbnailsPending() == 0; }, 600000);
  *listed = list.GetItemCount();
  return peak.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--frame") == 0) {
    // The child: the home and its photos are the parent's.
    ui::Application app;
    CUiHelper helper;
    if (!FrameFigures(app)) {
      std::printf("the main frame did not start\n");
      return 1;
    }
    return 0;
  }
  char home[] = "/tmp/kalumo-logo-bench-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("KALUMO_HOME", home, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application app;
  CUiHelper helper;
  WriteFolder();

  double floor = 1e9, firstPaint = 1e9, thumbnailsPainted = 1e9;
  long before = 0, afterOne = 0, afterTen = 0, fillPeakKb = 0;
  int visible = 0;
  bool timedOut = false;
  for (int run = 0; run < kRuns; ++run) {
    PageList page;
    CLogoFileList& list = page.list;
    ui::TestDriver& driver = page.driver;
    if (run == 0) before = ResidentKb();

    PeakSampler fillPeak;
    auto start = Clock::now();
    list.Fill(kFolder);
    driver.Paint(list);
    firstPaint = std::min(firstPaint, Ms(Clock::now() - start));
    timedOut |= !driver.RunUntil([&] { return VisibleThumbnailsIn(list); }, 600000);
    driver.Paint(list);
    thumbnailsPainted = std::min(thumbnailsPainted, Ms(Clock::now() - start));
    if (list.GetItemCount() != kPhotos) std::fprintf(stderr, "listed %d of %d\n", list.GetItemCount(), kPhotos);

    // The peak through a whole fill, to its last thumbnail, once; the later
    // runs only time the paints.
    if (run == 0) timedOut |= !driver.RunUntil([&] { return list.ThumbnailsPending() == 0; }, 600000);
    fillPeakKb = std::max(fillPeakKb, fillPeak.Stop());

    // The floor: the same rows' thumbnails, decoded alone.
    visible = static_cast<int>(VisibleRows(list).size());
    floor = std::min(floor, DecodeVisibleAlone(list));

    if (run == 0) {
      afterOne = ResidentKb();
      // Each refill as a user makes it: painted, its visible rows shown.
      for (int i = 1; i < 10; ++i) {
        list.Fill(kFolder);
        driver.Paint(list);
        timedOut |= !driver.RunUntil([&] { return VisibleThumbnailsIn(list); }, 600000);
      }
      timedOut |= !driver.RunUntil([&] { return list.ThumbnailsPending() == 0; }, 600000);
      afterTen = ResidentKb();
    }
  }
  std::printf("logo page: %d photos of %d x %d (JPEG and PNG by turns), %d rows visible\n", kPhotos, kWidth, kHeight,
              visible);
  std::printf("floor, the visible rows' thumbnails decoded alone: %.1f ms\n", floor);
  std::printf("fill to the first paint (rows and texts): %.1f ms, %.2f times the floor\n", firstPaint,
              firstPaint / floor);
  std::printf("fill to the paint with the visible thumbnails: %.1f ms, %.2f times the floor\n", thumbnailsPainted,
              thumbnailsPainted / floor);
  std::printf("resident memory: %.1f MB with the page empty, %.1f MB after one fill (%.2f times), %.1f MB after ten "
              "fills (%.2f times)\n",
              before / 1024.0, afterOne / 1024.0, static_cast<double>(afterOne) / before, afterTen / 1024.0,
              static_cast<double>(afterTen) / before);
  std::printf("peak resident memory through a whole fill (sampled every ms): %.1f MB, %+.1f MB over the page empty\n",
              fillPeakKb / 1024.0, (fillPeakKb - before) / 1024.0);
  // The same photos, with and without the pictures that declare more than
  // their files hold, filled by turns.
  constexpr const char16_t* kPlain = u"\\My Documents\\Plain";
  constexpr const char16_t* kHostile = u"\\My Documents\\Hostile";
  for (const char16_t* f : {kPlain, kHostile}) {
    (void)platform::CreateDeviceFolders(f);  // a bench's set-up: a failure shows in its figures
    const std::string to = *platform::ResolveDevicePath(f);
    const std::string from = *platform::ResolveDevicePath(kFolder);
    for (int i = 0; i < 40; ++i)
      std::filesystem::copy_file(from + "/" + platform::Utf16ToUtf8(PhotoName(i)),
                                 to + "/" + platform::Utf16ToUtf8(PhotoName(i)));
  }
  WriteHostileFiles(*platform::ResolveDevicePath(kHostile));
  long plainKb = 0, hostileKb = 0;
  int plainListed = 0, hostileListed = 0;
  for (int run = 0; run < kRuns; ++run) {
    plainKb = std::max(plainKb, FillPeakKb(kPlain, &plainListed, &timedOut));
    hostileKb = std::max(hostileKb, FillPeakKb(kHostile, &hostileListed, &timedOut));
  }
  std::printf("peak resident memory through a fill: %.1f MB for 40 photos (%d listed), %.1f MB with the pictures "
              "declaring 16000 x 16000 beside them (%d listed): %+.1f MB, %.2f times\n",
              plainKb / 1024.0, plainListed, hostileKb / 1024.0, hostileListed, (hostileKb - plainKb) / 1024.0,
              static_cast<double>(hostileKb) / plainKb);
  if (timedOut) std::printf("some thumbnails never came\n");
  std::printf("VmHWM of the bare page's runs: %.1f MB\n", StatusKb("VmHWM:") / 1024.0);
  if (!RunFrameProcess()) std::printf("the main frame's run failed\n");
  std::filesystem::remove_all(home);
  return 0;
}
