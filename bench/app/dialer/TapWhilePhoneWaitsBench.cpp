// A tap while the phone keeps the program waiting, beside the same tap with
// no phone work: End tapped on the dialer while the dial waits for a phone
// that does not answer it (beside End on a typed number), and the progress
// dialog's Cancel tapped while its worker connects to a phone that is silent
// (the connect of "Sync. with Phone" and of Receive; beside the same dialog
// whose worker waits on nothing but the cancel). Each figure runs from the
// tap to the tap's answer on the window (the first paint that shows the
// line idle, the dialog ended), median over alternating rounds (ROUNDS,
// default 30), and the median of each round's ratio.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QEvent>

#include "app/dialer/CDialerPanel.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "bench/app/dialer/DialerBenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "bench/support/BenchSizes.h"
#include "driverapi/DriverTypes.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Clock.h"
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
bool PumpUntil(Pred done, double seconds = 30) {
  return dialerbench::PumpUntil(done, seconds);
}

ui::Point Centre(const CDialerPanel& panel, int id) {
  gdi::Rect r;
  panel.m_skin.GetButtonRect(id, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The tap on the progress dialog's button once ready() holds; the time
// from the tap to the dialog ended.
double TapCancel(ui::TestDriver& driver, CSyncProgressDlg& dialog, const std::function<bool()>& ready) {
  double ms = -1;
  driver.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).Then([&](ui::Dialog& d) {
    PumpUntil(ready);
    platform::Clock::Sleep(50);
    ui::Window* button = d.GetDlgItem(ui::IDOK);
    ui::Rect r = button->GetClientRect();
    ui::Point c{r.Width() / 2, r.Height() / 2};
    auto t0 = Steady::now();
    driver.Tap(*button, c);
    PumpUntil([&] { return d.IsEnded(); });
    ms = Ms(Steady::now() - t0);
  }));
  dialog.DoModal();
  return ms;
}

// The time of the first paint, after Arm, of a window while shown() holds.
class PaintWatch : public QObject {
 public:
  void Arm(std::function<bool()> shown) {
    shown_ = std::move(shown);
    seen = false;
  }
  bool seen = false;
  Steady::time_point at;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!seen && shown_ && e->type() == QEvent::Paint && o->isWidgetType() && shown_()) {
      seen = true;
      at = Steady::now();
    }
    return false;
  }

 private:
  std::function<bool()> shown_;
};

void Print(const char* what, const std::vector<double>& ours, const std::vector<double>& floor) {
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size() && i < floor.size(); ++i)
    if (floor[i] > 0) ratios.push_back(ours[i] / floor[i]);
  double mo = Median(ours), mf = Median(floor);
  std::printf("%s: median %.3f ms, with no phone work %.3f ms, ratio %.2f (median of rounds %.2f, max %.2f ms) "
              "over %zu rounds\n",
              what, mo, mf, mf > 0 ? mo / mf : 0.0, Median(ratios),
              ours.empty() ? 0.0 : *std::max_element(ours.begin(), ours.end()), ours.size());
}

}  // namespace

int main() {
  const char* roundsText = std::getenv("ROUNDS");
  const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 30;
  bench::Home home;
  if (!home.ok()) return 1;
  auto sim = bench::StartExamplePhone();
  if (!sim || !bench::WriteCableSettings(u"\\My Documents\\Bench", *sim)) return 1;

  ui::Application app;
  ui::TestDriver driver;
  Frame frame;
  if (!frame.Create(u"Kalumo", ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 240, 320}, nullptr, 0)) return 1;
  app.SetMainWindow(&frame);
  std::vector<double> dialTaps, typedTaps, connectTaps, idleTaps;
  {
    CPhoneLink link;
    CDialerLine line;
    CDialerPanel panel;
    panel.m_pLine = &line;
    line.SetHost(&panel);
    frame.panel = &panel;
    if (!panel.Create(u"DialerPanel", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 240, 320}, &frame, CDialerPanel::kId))
      return 1;
    if (!link.LoadAccessLibrary()) return 1;
    link.AddClient(&line);
    if (!link.OpenProfile(u"\\My Documents\\Bench")) return 1;
    line.RefreshOperator();  // links up
    const ui::Point end = Centre(panel, DC_END);
    PaintWatch paint;
    qApp->installEventFilter(&paint);
    // From the tap to the display painted with the line idle.
    auto tapEnd = [&] {
      paint.Arm([&] { return line.GetState() == DS_IDLE; });
      auto t0 = Steady::now();
      driver.Tap(panel, end);
      if (!PumpUntil([&] { return paint.seen; })) return -1.0;
      return Ms(paint.at - t0);
    };
    // The phone takes every dial and never answers it.
    sim->AddFault({phonesim::FaultKind::Silence, "D", 0, -1});
    for (int i = 0; i < rounds; ++i) {
      // End on a typed number: no phone work.
      line.SetNumber(u"301");
      line.SetState(DS_TYPING);
      panel.Repaint();
      const double typed = tapEnd();
      if (typed < 0) break;
      typedTaps.push_back(typed);
      // End while the dial waits for the phone.
      sim->ClearTranscript();
      line.SetNumber(u"301");
      line.SetState(DS_TYPING);
      driver.Tap(panel, Centre(panel, DC_CALL));
      if (!PumpUntil([&] { return sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "ATD301;", 1); })) break;
      const double dial = tapEnd();
      if (dial < 0) break;
      dialTaps.push_back(dial);
      if (!PumpUntil([&] { return !line.IsPhoneWorkBusy(); })) break;
    }

    // The phone goes silent; each connect waits for it.
    sim->AddFault({phonesim::FaultKind::Silence, "*", 0, -1});
    for (int i = 0; i < rounds; ++i) {
      {
        std::atomic<bool> stop{false};
        CSyncProgressDlg dialog(&frame);
        dialog.job.workerRoutine = [&](CSyncProgressDlg&) {
          while (!stop) platform::Clock::Sleep(5);
          return 0;
        };
        dialog.job.cancelRoutine = [&](CSyncProgressDlg&) { stop = true; };
        idleTaps.push_back(TapCancel(driver, dialog, [] { return true; }));
      }
      {
        if (CPhoneInterface* phone = g_pPhone) phone->Close();
        std::atomic<bool> waiting{false};
        CSyncProgressDlg dialog(&frame);
        dialog.job.workerRoutine = [&](CSyncProgressDlg&) {
          CPhoneInterface* phone = g_pPhone;
          if (!phone) return 0;
          waiting = true;
          int ok = phone->BeginSession(SESSION_PHONEBOOK, 0);
          if (ok) phone->EndSession();
          return ok;
        };
        dialog.job.cancelRoutine = [](CSyncProgressDlg&) {
          if (CPhoneInterface* phone = g_pPhone) phone->Abort();
        };
        connectTaps.push_back(TapCancel(driver, dialog, [&] { return waiting.load(); }));
      }
    }
    qApp->removeEventFilter(&paint);
    frame.panel = nullptr;
    line.SetHost(nullptr);
  }
  app.SetMainWindow(nullptr);
  sim->Stop();
  Print("End tapped while a dial waits for a silent phone", dialTaps, typedTaps);
  Print("Cancel tapped while a connect waits for a silent phone", connectTaps, idleTaps);
  return 0;
}
