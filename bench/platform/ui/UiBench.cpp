// Figures of the window framework: a dialog of 20 controls from its
// template to its first paint, and messages through the queue.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/core/Thread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/TestDriver.h"

using namespace ui;
using Clock = std::chrono::steady_clock;

namespace {

const DialogItem kItems[] = {
    DlgLabel(1, u"Name:", 4, 4, 30, 10),     DlgEdit(2, 36, 2, 95, 12),
    DlgLabel(3, u"Number:", 4, 18, 30, 10),  DlgEdit(4, 36, 16, 95, 12),
    DlgLabel(5, u"E-mail:", 4, 32, 30, 10),  DlgEdit(6, 36, 30, 95, 12),
    DlgLabel(7, u"Group:", 4, 46, 30, 10),   DlgCombo(8, 36, 44, 95, 60),
    DlgLabel(9, u"Media:", 4, 60, 30, 10),   DlgCombo(10, 36, 58, 95, 60),
    DlgCheckBox(11, u"Id", 4, 74, 40, 10),   DlgEdit(12, 46, 72, 30, 12),
    DlgRadio(13, u"Phone", 4, 88, 40, 10, WS_GROUP), DlgRadio(14, u"SIM", 48, 88, 40, 10),
    DlgRadio(15, u"Contacts", 92, 88, 40, 10), DlgList(16, 4, 100, 127, 12),
    DlgButton(17, u"More...", 4, 116, 40, 14), DlgButton(18, u"Edit...", 46, 116, 40, 14),
    DlgDefButton(IDOK, u"Save", 88, 116, 20, 14), DlgButton(IDCANCEL, u"Cancel", 110, 116, 21, 14),
};
const DialogTemplate kTemplate{148, u"Edit", 135, 133, u"Tahoma", 10, WS_POPUP | WS_CAPTION, kItems};

class Counter : public Window {
 public:
  int received = 0;
  Counter() {
    MapMessage(WM_USER + 1, [this](WPARAM, LPARAM) { return ++received; });
  }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  Application app;
  TestDriver driver;

  // Template to first paint, several times (the first pays for fonts).
  std::vector<double> times;
  for (int run = 0; run < 30; ++run) {
    auto start = Clock::now();
    Dialog dlg(kTemplate);
    dlg.CreateModeless(nullptr);
    dlg.ShowWindow(SW_SHOW);
    driver.Paint(dlg);
    times.push_back(Ms(Clock::now() - start));
    dlg.DestroyWindow();
    driver.Pump();
  }
  std::vector<double> later(times.begin() + 1, times.end());
  std::sort(later.begin(), later.end());
  std::printf("dialog of %zu controls, template to first paint: first %.2f ms, median %.2f ms, best %.2f ms\n",
              std::size(kItems), times[0], later[later.size() / 2], later.front());

  // 10,000 posts, from the user-interface thread and from a worker.
  Counter counter;
  counter.Create(u"counter", 0, Rect{}, nullptr, 0);
  constexpr int kMessages = 10000;
  auto start = Clock::now();
  for (int i = 0; i < kMessages; ++i) counter.PostMessage(WM_USER + 1, 0, i);
  auto posted = Clock::now();
  driver.RunUntil([&] { return counter.received == kMessages; }, 60000);
  auto handled = Clock::now();
  std::printf("%d posted messages (user-interface thread): posting %.2f ms, handling %.2f ms, %.2f us each\n",
              kMessages, Ms(posted - start), Ms(handled - posted), Ms(handled - start) * 1000.0 / kMessages);

  counter.received = 0;
  Handle h = counter.GetSafeHwnd();
  start = Clock::now();
  std::thread worker = platform::StartThread("poster", [h] {
    for (int i = 0; i < kMessages; ++i) Window::Post(h, WM_USER + 1, 0, i);
  });
  driver.RunUntil([&] { return counter.received == kMessages; }, 60000);
  worker.join();
  std::printf("%d posted messages (worker thread): %.2f ms in all, %.2f us each\n", kMessages,
              Ms(Clock::now() - start), Ms(Clock::now() - start) * 1000.0 / kMessages);
  return 0;
}
