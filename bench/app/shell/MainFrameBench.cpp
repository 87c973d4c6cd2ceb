// Start to first paint of the program with its five pages, on a new home
// (the floor) and on a home with a 5,000-entry data file and 10,000
// messages, side by side: each start is a process of its own (this bench
// run again with "--start"), alternating between the two homes. Then, in
// this process, against the simulated phone: the time until the last data
// file's settings are read, and page switching.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/dialer/CDialerView.h"
#include "app/media/CLogoView.h"
#include "app/media/CRingtoneView.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/shell/CKalumoApp.h"
#include "app/sms/CSmsStore.h"
#include "app/sms/CSmsView.h"
#include "bench/support/BenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/DevicePath.h"
#include "platform/ui/Application.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The program's pages, as its main registers them.
void RegisterPages() {
  CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, &CPhonebookView::CreatePage);
  CMainFrame::SetPageCreator(CSmsView::kPageIndex, &CSmsView::CreatePage);
  CMainFrame::SetPageCreator(CDialerView::kPageIndex, &CDialerView::CreatePage);
  CMainFrame::SetPageCreator(3, &CLogoView::CreatePage);
  CMainFrame::SetPageCreator(4, &CRingtoneView::CreatePage);
}

// The last data file with its settings and the message file.
bool WriteData(int entries, int messages) {
  const platform::WString base = u"\\My Documents\\Phone";
  PhoneProfile settings = DefaultPhoneProfile();
  settings.PhoneMemoryFirst = 1;
  settings.PhoneMemoryLast = entries;
  auto kld = platform::ResolveDevicePath(base + u".kld");
  if (!kld || !SaveSettingsFile(*kld, settings)) return false;
  if (!bench::WritePhonebookFile(base + u".klf", entries)) return false;
  bench::SetLastDataFile(base + u".klf");
  return bench::WriteMessageFile(u"\\smsdata.smf", messages);
}

// One start in this process: prints the milliseconds from the start to the
// frame's first paint.
int StartOnce(bool withData) {
  bench::Home home;
  if (!home.ok() || (withData && !WriteData(5000, 10000))) return 1;
  RegisterPages();
  CKalumoApp app;
  auto t0 = Clock::now();
  if (!app.InitInstance()) return 1;
  std::printf("%.3f\n", Ms(Clock::now() - t0));
  std::fflush(stdout);
  app.Frame()->DestroyWindow();
  app.ExitInstance();
  return 0;
}

// Runs this bench again for one start; its figure, or -1.
double StartInChild(const char* self, bool withData) {
  std::string command = std::string("'") + self + "' --start " + (withData ? "data" : "new");
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  double ms = -1;
  if (std::fscanf(child, "%lf", &ms) != 1) ms = -1;
  return pclose(child) == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--start")) return StartOnce(!std::strcmp(argv[2], "data"));

  std::vector<double> fresh, full;
  for (int round = 0; round < 5; ++round) {
    double a = StartInChild(argv[0], false), b = StartInChild(argv[0], true);
    if (a < 0 || b < 0) return 1;
    fresh.push_back(a);
    full.push_back(b);
  }
  double f = Median(fresh), d = Median(full);
  std::printf("start to first paint, 5,000 entries and 10,000 messages: median %.1f ms (goal at most 150 ms)\n", d);
  std::printf("  floor, the same program on a new home: median %.1f ms; ratio %.2f\n", f, d / f);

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
