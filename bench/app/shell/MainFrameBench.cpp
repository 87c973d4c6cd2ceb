// Start to first paint of the main frame against the simulated phone, the
// time until the last data file's settings are read, and page switching.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/CKalumoApp.h"
#include "phone/PhoneProfile.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/ui/Application.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  char home[] = "/tmp/kalumo-bench-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("KALUMO_HOME", home, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("KALUMO_AUDIO", "null", 1);

  std::string error;
  auto sim = phonesim::PhoneSim::FromFile(std::string(KALUMO_SOURCE_DIR) + "/tools/phonesim/examples/phone.json", &error);
  if (!sim || !sim->Start(&error)) {
    std::fprintf(stderr, "simulated phone: %s\n", error.c_str());
    return 1;
  }
  platform::SeedShippedFiles(platform::ShippedDataDir());
  platform::CreateDeviceFolders(u"\\My Documents");
  PhoneProfile settings = DefaultPhoneProfile();
  settings.ProfileID = 201;
  settings.ConnectionType = CONNECTION_CABLE;
  settings.BaudIndex = 6;
  platform::CopyText(settings.PortName, 16, platform::Utf8ToUtf16(sim->SlavePath()));
  SaveSettingsFile(*platform::ResolveDevicePath(u"\\My Documents\\Bench.kld"), settings);
  auto& reg = platform::Registry::Instance();
  reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Bench.klf");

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
  std::filesystem::remove_all(home);
  return 0;
}
