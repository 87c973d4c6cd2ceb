// Loading a 2,000 x 1,500 photo (JPEG and PNG) into the picture buffer and
// choosing its logo kind, beside Pillow loading the same files
// (milliseconds, best of five).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <string>

#include "app/common/CLogoPicture.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/media/JpegFile.h"
#include "platform/media/PngFile.h"

namespace {

constexpr int kRuns = 5;

// Smooth shapes and a little grain, as photos have.
gdi::Bitmap Photo() {
  gdi::Bitmap b(2000, 1500, 24);
  uint32_t seed = 12345;
  for (int y = 0; y < 1500; ++y) {
    uint8_t* row = b.Row(y);
    for (int x = 0; x < 2000; ++x) {
      seed = seed * 1103515245 + 12345;
      const int grain = static_cast<int>((seed >> 16) % 17) - 8;
      const double r = std::sin(x / 150.0) * 60 + 120, g = std::cos(y / 90.0) * 50 + 110, bl = (x + y) % 256;
      row[x * 3] = static_cast<uint8_t>(std::clamp(static_cast<int>(bl) + grain, 0, 255));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(static_cast<int>(g) + grain, 0, 255));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(static_cast<int>(r) + grain, 0, 255));
    }
  }
  return b;
}

}  // namespace

int main() {
  char home[] = "/tmp/kalumo-picture-bench-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("KALUMO_HOME", home, 1);
  (void)platform::CreateDeviceFolders(u"\\Bench");  // a bench's set-up: a failure shows in its figures
  gdi::Bitmap photo = Photo();
  std::map<std::string, std::u16string> files = {{"jpeg", u"\\Bench\\photo.jpg"}, {"png", u"\\Bench\\photo.png"}};
  for (const auto& [name, path] : files) {
    auto bytes = name == "jpeg" ? platform::EncodeJpeg(photo, 85) : platform::EncodePng(photo);
    (void)platform::WriteFileAtomically(*platform::ResolveDevicePath(path), bytes.data(), bytes.size());  // a bench's set-up: a failure shows in its figures
  }
  std::string peerArgs;
  std::map<std::string, double> ours;
  for (const auto& [name, path] : files) {
    double best = 1e18;
    int kind = -1;
    for (int i = 0; i < kRuns; ++i) {
      auto t = std::chrono::steady_clock::now();
      CLogoPicture picture;
      if (!picture.LoadFile(path)) {
        std::fprintf(stderr, "cannot load %s\n", name.c_str());
        return 1;
      }
      kind = picture.GetKind();
      best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    }
    ours[name] = best;
    std::printf("# %s: kind %d\n", name.c_str(), kind);
    peerArgs += " '" + *platform::ResolveDevicePath(path) + "'";
  }
  std::map<std::string, double> peer;
  const std::string cmd = "/usr/bin/python3 '" KALUMO_BENCH_SOURCE_DIR "/bench/app/media/picture_bench_peer.py' " +
                          std::to_string(kRuns) + peerArgs + " 2>/dev/null";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char path[4096];
    double ms;
    while (std::fscanf(p, "%4095s %lf", path, &ms) == 2) peer[std::string(path).find(".jpg") != std::string::npos ? "jpeg" : "png"] = ms;
    pclose(p);
  }
  std::printf("%-6s %16s %14s %8s\n", "photo", "ours load+fit ms", "Pillow load ms", "ratio");
  for (const auto& [name, ms] : ours) {
    if (peer.count(name))
      std::printf("%-6s %16.1f %14.1f %7.2fx\n", name.c_str(), ms, peer[name], ms / peer[name]);
    else
      std::printf("%-6s %16.1f %14s %8s\n", name.c_str(), ms, "-", "-");
  }
  std::filesystem::remove_all(home);
  return 0;
}
