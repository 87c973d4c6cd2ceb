// The dialer window: a file skin (two 240 x 270 BMPs and its ".skn")
// loaded to the first paint of the window; a tap to the pressed button's
// repaint; the simulated phone's RING to the first ring-tone samples queued
// on the WAV backend (median over 100 calls).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/dialer/CDialerPanel.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneEventCallback.h"
#include "bench/app/dialer/DialerBenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "bench/support/BenchSizes.h"
#include "platform/core/DeviceFolder.h"
#include "platform/gdi/DC.h"
#include "platform/media/CImageFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using dialerbench::Frame;
using dialerbench::Ms;
using dialerbench::Steady;
using bench::Median;

template <class Pred>
bool PumpUntil(Pred done, double seconds = 10) {
  return dialerbench::PumpUntil(done, seconds);
}

}  // namespace

int main() {
  bench::Home home(nullptr);
  if (!home.ok()) return 1;
  std::string wav = home.Path() + "/ring.wav";
  setenv("KALUMO_AUDIO", ("wav:" + wav).c_str(), 1);
  auto sim = bench::StartExamplePhone();
  if (!sim || !bench::WriteCableSettings(u"\\My Documents\\Bench", *sim)) return 1;

  ui::Application app;
  ui::TestDriver driver;
  Frame frame;
  if (!frame.Create(u"Kalumo", ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 240, 320}, nullptr, 0)) return 1;
  app.SetMainWindow(&frame);
  std::vector<double> loads, taps, rings;
  {
    CPhoneLink link;
    CDialerLine line;
    CDialerPanel panel;
    panel.m_pLine = &line;
    line.SetHost(&panel);
    frame.panel = &panel;
    if (!panel.Create(u"DialerPanel", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 240, 320}, &frame, CDialerPanel::kId))
      return 1;

    // The built-in pictures as a file skin.
    (void)platform::CopyDeviceFile(u"\\Windows\\Frostel.skn", u"\\My Documents\\Bench.skn", true);  // a bench's set-up: a failure shows in its figures
    platform::CImageFile files;
    gdi::Bitmap normal = panel.m_skin.GetNormalPicture(), mask = panel.m_skin.GetMaskPicture();
    files.SaveImageFile(&normal, u"\\My Documents\\Bench.bmp");
    files.SaveImageFile(&mask, u"\\My Documents\\Bench_Mask.bmp");
    for (int i = 0; i < 50; ++i) {
      CDialerSkin skin;
      gdi::Bitmap target(240, 320, 24);
      auto t0 = Steady::now();
      if (!skin.LoadFromFiles(u"\\My Documents\\Bench.skn", u"\\My Documents\\Bench.bmp",
                              u"\\My Documents\\Bench_Mask.bmp"))
        break;
      gdi::DC dc(&target);
      skin.Paint(dc);
      loads.push_back(Ms(Steady::now() - t0));
    }

    gdi::Rect key;
    panel.m_skin.GetButtonRect(DC_DIGIT_0 + 5, &key);
    ui::Point centre{(key.left + key.right) / 2, (key.top + key.bottom) / 2};
    for (int i = 0; i < 100; ++i) {
      auto t0 = Steady::now();
      driver.Press(panel, centre);  // the pressed look is painted before this returns
      taps.push_back(Ms(Steady::now() - t0));
      driver.Release(panel, centre);
      ui::PumpMessages();
      line.OnCommand(DC_END);
    }

    if (!link.LoadAccessLibrary()) return 1;
    link.AddClient(&line);
    if (!link.OpenProfile(u"\\My Documents\\Bench")) return 1;
    line.RefreshOperator();  // links up
    for (int i = 0; i < 100; ++i) {
      auto t0 = Steady::now();
      sim->IncomingCall("+491701234567", 0, 3000);
      // Queued on the device: the wave window wrote its buffer.
      if (!PumpUntil([&] { return (panel.m_bell.m_waveBell.m_wnd.m_header.flags & platform::kWaveHeaderInQueue) != 0 ||
                                  (panel.m_bell.m_waveBell.m_wnd.m_header.flags & platform::kWaveHeaderDone) != 0; }))
        break;
      rings.push_back(Ms(Steady::now() - t0));
      line.OnCommand(DC_END);  // reject
      PumpUntil([&] { return sim->Call() == phonesim::CallState::Idle; });
    }
    frame.panel = nullptr;
    line.SetHost(nullptr);
  }
  app.SetMainWindow(nullptr);
  sim->Stop();
  std::printf("File skin loaded to its first paint:         median %.2f ms over %zu loads\n", Median(loads), loads.size());
  std::printf("Tap to the pressed button's repaint:         median %.3f ms over %zu taps\n", Median(taps), taps.size());
  std::printf("RING to the first ring samples on the device: median %.2f ms over %zu calls\n", Median(rings),
              rings.size());
  return 0;
}
