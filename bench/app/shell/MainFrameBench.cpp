// Start to first paint of the main frame against the simulated phone, the
// time until the last data file's settings are read, and page switching.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/CKalumoApp.h"
#include "bench/support/BenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "platform/ui/Application.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  bench::Home home;
  if (!home.ok()) return 1;
  auto sim = bench::StartExamplePhone();
  if (!sim || !bench::WriteCableSettings(u"\\My Documents\\Bench", *sim)) return 1;
  bench::SetLastDataFile(u"\\My Documents\\Bench.klf");

  CKalumoApp app;
  auto t0 = Clock::now();
  if (!app.InitInstance()) return 1;
  auto t1 = Clock::now();  // created, shown and painted
  CMainFrame* frame = app.Frame();
  while (!frame->IsDataFileRead()) ui::PumpMessages();
  auto t2 = Clock::now();

  const uint32_t commands[] = {cmd::kDispSMS, cmd::kDisplayDialer, cmd::kDispLOGO, cmd::kDispRT, cmd::kDispPB};
  std::vector<double> switches;
  for (int round = 0; round < 40; ++round) {
    for (uint32_t c : commands) {
      auto s = Clock::now();
      frame->SendMessage(ui::WM_COMMAND, c, 0);
      frame->RedrawWindow();
      ui::PumpMessages();
      switches.push_back(Ms(Clock::now() - s));
    }
  }
  std::sort(switches.begin(), switches.end());
  std::printf("main frame: start to first paint %.1f ms, settings read and pages opened %.1f ms\n", Ms(t1 - t0),
              Ms(t2 - t0));
  std::printf("page switch (%zu switches): median %.2f ms, 90th percentile %.2f ms\n", switches.size(),
              switches[switches.size() / 2], switches[switches.size() * 9 / 10]);
  frame->DestroyWindow();
  app.ExitInstance();
  sim->Stop();
  return 0;
}
