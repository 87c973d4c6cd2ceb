// A file skin (two 240 x 270 BMPs and its ".skn") from the files to its
// first paint: reading and parsing the text, decoding both pictures,
// clamping the places, and the first paint of the keypad with a pressed
// button. The built-in skin from its embedded PNGs beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/dialer/CDialerSkin.h"
#include "app/dialer/DialerBitmaps.h"
#include "app/dialer/SkinLayout.h"
#include "app/common/CDib.h"
#include "bench/support/BenchSetup.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/media/BmpFile.h"
#include "platform/ui/Resources.h"

namespace {

using Steady = std::chrono::steady_clock;

double Us(Steady::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool WriteDeviceFile(const char16_t* path, const std::vector<uint8_t>& bytes) {
  auto host = platform::ResolveDevicePath(path);
  return host && platform::WriteFileAtomically(*host, bytes.data(), bytes.size());
}

}  // namespace

int main() {
  bench::Home home(nullptr);
  if (!home.ok()) return 1;
  (void)platform::CreateDeviceFolders(u"\\My Documents\\Skins");  // a bench's set-up: a failure shows in its figures

  // The file skin: the built-in pictures as 24-bit BMP files, its text file.
  RegisterDialerBitmaps();
  auto keypad = ui::Resources::LoadBitmap(CDialerSkin::kNormalResource);
  auto mask = ui::Resources::LoadBitmap(CDialerSkin::kMaskResource);
  std::vector<uint8_t> skn;
  auto builtIn = platform::ResolveDevicePath(u"\\Windows\\Frostel.skn");
  if (!keypad || !mask || !builtIn || !platform::ReadWholeFile(*builtIn, skn) ||
      !WriteDeviceFile(u"\\My Documents\\Skins\\Blue.bmp", platform::EncodeBmp(*keypad)) ||
      !WriteDeviceFile(u"\\My Documents\\Skins\\Blue_Mask.bmp", platform::EncodeBmp(*mask)) ||
      !WriteDeviceFile(u"\\My Documents\\Skins\\Blue.skn", skn)) {
    std::fprintf(stderr, "cannot write the skin files\n");
    return 1;
  }

  constexpr int kRuns = 200;
  std::vector<double> load, paint, total, resources, parse, decode;
  gdi::Bitmap screen(CDialerSkin::kWindowWidth, CDialerSkin::kWindowHeight, 24);
  for (int i = 0; i < kRuns; ++i) {
    CDialerSkin skin;
    const auto t0 = Steady::now();
    if (!skin.LoadFromFiles(u"\\My Documents\\Skins\\Blue.skn", u"\\My Documents\\Skins\\Blue.bmp",
                            u"\\My Documents\\Skins\\Blue_Mask.bmp")) {
      std::fprintf(stderr, "the skin does not load\n");
      return 1;
    }
    const auto t1 = Steady::now();
    gdi::DC dc(&screen);
    skin.SetPressed(true, 105);
    skin.Paint(dc);
    const auto t2 = Steady::now();
    load.push_back(Us(t1 - t0));
    paint.push_back(Us(t2 - t1));
    total.push_back(Us(t2 - t0));

    CDialerSkin resource;
    const auto r0 = Steady::now();
    resource.LoadFromResources(u"\\Windows\\Frostel.skn", CDialerSkin::kNormalResource, CDialerSkin::kMaskResource);
    resources.push_back(Us(Steady::now() - r0));

    // Parts of the load: the text alone, one picture alone.
    SkinLayout layout;
    const auto p0 = Steady::now();
    ParseSkinLayout(std::string_view(reinterpret_cast<const char*>(skn.data()), skn.size()), layout);
    parse.push_back(Us(Steady::now() - p0));
    CDib dib;
    const auto d0 = Steady::now();
    dib.LoadBmpFile(u"\\My Documents\\Skins\\Blue.bmp");
    decode.push_back(Us(Steady::now() - d0));
  }
  std::printf("file skin, 2 x 240 x 270 BMP + .skn, median of %d runs:\n", kRuns);
  std::printf("  load (text, both pictures decoded, places clamped): %8.1f us\n", Median(load));
  std::printf("  first paint (keypad + pressed button)             : %8.1f us\n", Median(paint));
  std::printf("  files to first paint                              : %8.1f us\n", Median(total));
  std::printf("  of it: parsing the .skn text in memory            : %8.1f us\n", Median(parse));
  std::printf("  of it: reading and decoding one BMP                : %8.1f us\n", Median(decode));
  std::printf("built-in skin from its embedded PNGs, load          : %8.1f us\n", Median(resources));
  return 0;
}
