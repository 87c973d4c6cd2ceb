// The Write SMS dialog's figures: the editor's keystroke with a text of
// 1,500 characters holding 20 blink fields (fields moved, counter, repaint
// with the field rectangles), per key; and sending a message of three
// parts to 10 recipients through Dorsan and Dorsan02 to the simulated phone
// paced at 115200 baud: elapsed over line time, and the longest stretch in
// which the user-interface thread did not answer (the dialog sends on it).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/shell/CMainFrame.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneGlobals.h"
#include "app/shell/UiTextHooks.h"
#include "app/sms/CSenderDlg.h"
#include "app/sms/CSmsView.h"
#include "bench/support/BenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::WString;
constexpr char16_t kBase[] = u"\\My Documents\\Bench";
constexpr uint32_t kPing = 0x8000 + 77;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

int64_t Now() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count(); }

// Hears the pings of a watchdog thread and keeps the longest wait.
class Pinged : public ui::Window {
 public:
  Pinged() {
    MapMessage(kPing, [this](ui::WPARAM, ui::LPARAM sent) {
      int64_t waited = Now() - static_cast<int64_t>(sent);
      if (waited > longest) longest = waited;
      return 0;
    });
  }
  int64_t longest = 0;
};

// 1,500 characters in lines of 60, with a field of 10 every 75.
WString FieldText() {
  WString text;
  int shown = 0;
  for (int i = 0; shown < 1500; ++i) {
    if (i % 65 == 5) {
      text += u"\x0001" u"blinking!!\x0001";
      shown += 10;
    } else {
      text.push_back(static_cast<char16_t>(u'a' + i % 26));
      ++shown;
    }
    if (i % 60 == 59) {
      text += u"\r\n";
      shown += 2;
    }
  }
  return text;
}

}  // namespace

int main() {
  bench::Home home;
  if (!home.ok()) return 1;

  phonesim::PhoneSim::Options options;
  options.baud = 115200;
  phonesim::PhoneSim sim(phonesim::PhoneState::Default(), options);
  if (!bench::StartPhone(sim) || !bench::WriteCableSettings(kBase, sim)) return 1;
  bench::SetLastDataFile(WString(kBase) + u".klf");

  ui::Application app;
  InstallUiTextHooks(theTextStore);
  CUiHelper helper;
  ui::TestDriver driver;
  CMainFrame::SetPageCreator(CSmsView::kPageIndex, &CSmsView::CreatePage);
  CMainFrame frame;
  if (!bench::ShowFrame(app, driver, frame, u"Load1")) return 1;
  auto* page = dynamic_cast<CSmsView*>(frame.GetPage(CSmsView::kPageIndex));
  if (!page) return 1;

  // Keystrokes: typed in the middle of the text, each followed by a paint.
  {
    CSenderDlg dialog(page, page);
    dialog.m_initialText = FieldText();
    driver.Expect(ui::Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& d) {
      auto& s = dynamic_cast<CSenderDlg&>(d);
      CSMSEdit& editor = s.Editor();
      editor.SetFocus();
      const int keys = 300;
      double total = 0, worst = 0;
      for (int k = 0; k < keys; ++k) {
        editor.SetSel(700 + k % 50, 700 + k % 50);
        auto t = Clock::now();
        driver.Type(editor, k % 10 == 9 ? u"\b" : u"x");
        driver.Paint(editor);
        double ms = Ms(t, Clock::now());
        total += ms;
        if (ms > worst) worst = ms;
      }
      std::printf("editor keystroke, 1500 characters with %zu blink fields (fields, counter %s, repaint): "
                  "%.3f ms a key on average, %.3f ms the slowest of %d\n",
                  editor.Fields().size(), platform::Utf16ToUtf8(s.GetDlgItemText(CSenderDlg::kCounter)).c_str(),
                  total / keys, worst, keys);
      d.PressButton(ui::IDCANCEL);
    }));
    dialog.DoModal();
  }

  // Sending: three parts to ten recipients.
  frame.GetPhoneLink()->Connect();
  Pinged pinged;
  pinged.Create(u"", ui::WS_CHILD, {0, 0, 1, 1}, page, 0);
  ui::Handle target = pinged.GetSafeHwnd();
  {
    CSenderDlg dialog(page, page);
    for (int i = 0; i < 10; ++i)
      dialog.m_recipients.Add({WString(), platform::Utf8ToUtf16("+4917012340" + std::to_string(10 + i))});
    dialog.m_initialText = WString(400, u's');
    double elapsed = 0;
    driver.Expect(ui::Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& d) {
      sim.ClearTranscript();
      std::atomic<bool> done{false};
      std::thread watchdog([&] {
        while (!done) {
          ui::Window::Post(target, kPing, 0, static_cast<ui::LPARAM>(Now()));
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
      driver.Pump();
      pinged.longest = 0;
      auto t = Clock::now();
      driver.Click(*d.GetDlgItem(CSenderDlg::kSendButton));
      elapsed = Ms(t, Clock::now());
      driver.Pump();
      done = true;
      watchdog.join();
      driver.Pump();
    }));
    dialog.DoModal();
    // The simulated phone paces only what it sends; a real line carries
    // both directions at the rate.
    size_t toPhone = sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).size();
    size_t fromPhone = sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size();
    auto lineMs = [](size_t bytes) { return static_cast<double>(bytes) * 10.0 / 115200.0 * 1000.0; };
    double both = lineMs(toPhone + fromPhone), paced = lineMs(fromPhone);
    std::printf("send 3 parts to 10 recipients at 115200 baud: %zu PDUs, %.0f ms; %zu bytes to the phone and %zu "
                "from it: line time %.0f ms both ways (ratio %.2f), %.0f ms of paced answers (ratio %.2f); the "
                "user-interface thread did not answer for %.0f ms at most\n",
                sim.SentMessages().size(), elapsed, toPhone, fromPhone, both, elapsed / both, paced, elapsed / paced,
                static_cast<double>(pinged.longest) / 1000.0);
  }
  frame.GetPhoneLink()->Disconnect();
  app.SetMainWindow(nullptr);
  frame.DestroyWindow();
  sim.Stop();
  return 0;
}
