// The line controller against the simulated phone through Dorsan and
// Dorsan02: time from the phone's RING to the incoming-call notice in the
// window, and from the dial command to ATD on the line.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/dialer/CDialerLine.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneEventCallback.h"
#include "bench/support/BenchSetup.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using Steady = std::chrono::steady_clock;

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class Frame : public ui::Window {
 public:
  Frame() {
    MapMessage(WM_PHONE_CALLER_ID, [this](ui::WPARAM, ui::LPARAM l) -> ui::LRESULT {
      if (line) line->OnIncomingCall(reinterpret_cast<const char*>(l));
      noticeAt = Steady::now();
      ++notices;
      return 0;
    });
  }
  CDialerLine* line = nullptr;
  Steady::time_point noticeAt;
  int notices = 0;
};

template <class Pred>
bool PumpUntil(Pred done, double seconds = 10) {
  auto end = Steady::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Steady::now() > end) return false;
    ui::PumpMessages();
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

int main() {
  bench::Home home;
  if (!home.ok()) return 1;
  auto sim = bench::StartExamplePhone();
  if (!sim || !bench::WriteCableSettings(u"\\My Documents\\Bench", *sim)) return 1;

  ui::Application app;
  Frame frame;
  if (!frame.Create(u"Kalumo", ui::WS_POPUP, {0, 0, 240, 294}, nullptr, 0)) return 1;
  app.SetMainWindow(&frame);
  std::vector<double> rings, dials;
  {
    CPhoneLink link;
    CDialerLine line;
    frame.line = &line;
    if (!link.LoadAccessLibrary()) return 1;
    link.AddClient(&line);
    if (!link.OpenProfile(u"\\My Documents\\Bench")) return 1;
    line.RefreshOperator();  // links up

    for (int i = 0; i < 100; ++i) {
      int before = frame.notices;
      auto t0 = Steady::now();
      sim->IncomingCall("+491701234567", 0, 3000);
      if (!PumpUntil([&] { return frame.notices > before; })) break;
      rings.push_back(Ms(frame.noticeAt - t0));
      line.OnCommand(DC_END);  // reject
      PumpUntil([&] { return sim->Call() == phonesim::CallState::Idle; });
    }

    // The driver waits after ATD for the call to start; the clock is scaled
    // so those waits do not dominate the run (the figure is real time).
    platform::Clock::SetScale(0.01);
    for (int i = 0; i < 50; ++i) {
      sim->ClearTranscript();
      std::atomic<bool> seen{false};
      Steady::time_point atdAt;
      std::thread watcher([&] {
        if (sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "ATD", 1000000)) atdAt = Steady::now();
        seen = true;
      });
      line.SetNumber(u"301234");
      line.SetState(DS_TYPING);
      auto t0 = Steady::now();
      line.OnCommand(DC_CALL);
      watcher.join();
      if (seen) dials.push_back(Ms(atdAt - t0));
      line.OnCommand(DC_END);
      sim->FarEndHangsUp();
      PumpUntil([&] { return sim->Call() == phonesim::CallState::Idle; });
    }
    platform::Clock::SetScale(1.0);
    frame.line = nullptr;
  }
  app.SetMainWindow(nullptr);
  sim->Stop();
  std::printf("RING to incoming-call notice in the window: median %.2f ms over %zu calls\n", Median(rings),
              rings.size());
  std::printf("Call command to ATD on the line:            median %.2f ms over %zu dials\n", Median(dials),
              dials.size());
  return 0;
}
