// "Sync. with Phone" on the phonebook page in the main frame, as a user runs
// it: the command (its dialog answered with the SIM only) to the entries on
// screen and the data file saved, against the simulated phone paced at
// 115200 baud with 50 and 250 SIM entries, beside the line time of the bytes
// the phone sent in that run (10 bits a byte). The link is down at the
// command: it comes up inside the run as it does for a user. ROUNDS=N runs
// of each size (default 5), the median printed with every run's ratio.
// The end is the first paint of the page's list once the file is saved and
// every entry listed, seen as the program makes it. The sync's chain holds
// two pauses of one second between its steps, line or no line; the run
// less those two seconds over the line time is the part the code controls,
// printed beside the whole ratio.
//
// With 250 entries each round then renames 10 entries on the handheld and
// runs "Sync. with Phone" again, and once more with nothing changed: the
// +CPBR commands of the write run against those of the quiet one are the
// reads the writes cost (each location is read again before it is
// written), printed with the bytes they add.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "app/phonebook/CPhoneSyncDlg.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/UiTextHooks.h"
#include "bench/support/BenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/detail/Core.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/Transcript.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBytesPerSecond = 11520.0;  // 115200 baud, 10 bits a byte
constexpr uint32_t kPhoneMemoryBox = 1054, kSimBox = 1056;
constexpr double kSpecifiedPauses = 2.0;  // the chain's two 1-second pauses

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

phonesim::PhoneState SimState(int size) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  phonesim::Phonebook& sm = state.phonebooks["SM"];
  sm.memory = "SM";
  sm.size = size;
  sm.textLength = 14;
  sm.entries.clear();
  const char16_t* names[] = {u"Anna", u"Bert", u"Carla", u"Dora", u"Emil", u"Fritz", u"Gerd", u"Hanna"};
  for (int i = 1; i <= size; ++i) {
    phonesim::PhonebookEntry e;
    e.index = i;
    e.number = "+4917" + std::to_string(10000000 + i * 37);
    e.type = 145;
    e.name = std::u16string(names[i % 8]) + platform::Utf8ToUtf16(" " + std::to_string(i));
    sm.entries[i] = e;
  }
  return state;
}

void SetCheck(ui::Dialog& d, uint32_t id, bool on) {
  if ((d.IsDlgButtonChecked(id) != 0) != on)
    if (auto* b = d.GetDlgItemAs<ui::Button>(id)) b->SetCheck(on ? 1 : 0);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string Each(const std::vector<double>& v) {
  std::string each;
  for (double x : v) {
    char text[16];
    std::snprintf(text, sizeof text, " %.3f", x);
    each += text;
  }
  return each;
}

// When the list (or a part of it) last finished a paint that came once
// ready() held: the paint is run inside the filter, so its end is seen.
class ListPaintWatch : public QObject {
 public:
  ListPaintWatch(QWidget* list, std::function<bool()> ready) : m_list(list), m_ready(std::move(ready)) {
    qApp->installEventFilter(this);
  }
  ~ListPaintWatch() override { qApp->removeEventFilter(this); }
  std::optional<Clock::time_point> painted;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint || !o->isWidgetType() || !m_list) return false;
    auto* w = static_cast<QWidget*>(o);
    if (w != m_list && !m_list->isAncestorOf(w)) return false;
    if (!m_ready()) return false;
    const bool taken = o->event(e);  // QObject::event is public, and dispatches to the widget
    painted = Clock::now();
    return taken;
  }

 private:
  QPointer<QWidget> m_list;
  std::function<bool()> m_ready;
};

}  // namespace

int main() {
  const char* r = std::getenv("ROUNDS");
  const int rounds = r && *r ? std::atoi(r) : 5;
  bench::Home home;
  if (!home.ok()) return 1;
  ui::Application app;
  InstallUiTextHooks(theTextStore);
  CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, &CPhonebookView::CreatePage);

  for (int size : {50, 250}) {
    std::vector<double> ratios, seconds, lines, ownRatios, extraReads, extraLine;
    int quietReads = 0;
    for (int round = 0; round < rounds; ++round) {
      phonesim::PhoneSim::Options options;
      options.baud = 115200;
      phonesim::PhoneSim sim(SimState(size), options);
      if (!bench::StartPhone(sim)) return 1;
      const platform::WString base = platform::FormatText(u"\\My Documents\\Sync%d_%d", size, round);
      if (!bench::WriteCableSettings(base, sim) || !bench::WritePhonebookFile(base + u".klf", 0)) return 1;
      bench::SetLastDataFile(base + u".klf");
      const std::string klf = *platform::ResolveDevicePath(base + u".klf");
      const auto savedBefore = std::filesystem::last_write_time(klf);

      ui::TestDriver driver;
      CMainFrame frame;
      if (!bench::ShowFrame(app, driver, frame, u"Load0")) return 1;
      auto* page = dynamic_cast<CPhonebookView*>(frame.GetPage(CPhonebookView::kPageIndex));
      if (!page) return 1;
      sim.ClearTranscript();

      driver.Expect(ui::Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([&](ui::Dialog& d) {
        SetCheck(d, kPhoneMemoryBox, false);
        SetCheck(d, kSimBox, true);
        d.SendMessage(ui::WM_COMMAND, ui::IDOK, 0);
      }));
      driver.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(600000));
      auto saved = [&] {
        std::error_code ec;
        return page->GetItemCount() >= size && std::filesystem::last_write_time(klf, ec) != savedBefore;
      };
      auto watch = std::make_unique<ListPaintWatch>(page->List().Impl()->Widget(), saved);
      auto t0 = Clock::now();
      const uint64_t tick0 = platform::Clock::TickCount64();
      frame.PostMessage(ui::WM_COMMAND, CPhonebookView::kSyncPhone, 0);
      bool done = driver.RunUntil([&] { return driver.PendingSteps() == 0 && watch->painted && saved(); }, 600000);
      double s = Seconds((watch->painted ? *watch->painted : Clock::now()) - t0);
      const uint64_t tickEnd = tick0 + static_cast<uint64_t>(s * 1000);
      double line = static_cast<double>(sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size()) /
                    kBytesPerSecond;
      if (!done) {
        std::printf("%d SIM entries: the sync did not end with %d rows, the file saved and the list painted (rows %d, "
                    "painted %d)\n",
                    size, size, page->GetItemCount(), watch->painted ? 1 : 0);
        for (const auto& f : driver.Failures()) std::printf("  %s\n", f.c_str());
        return 1;
      }
      if (std::getenv("VERBOSE") && round == 0) {
        // Where the run waited: the gaps on the line of more than 50 ms.
        uint64_t last = 0;
        const auto records = sim.GetTranscript().Records();
        if (!records.empty())
          std::printf("  first byte %llu ms after the command, last byte %llu ms before the end\n",
                      static_cast<unsigned long long>(records.front().tickMs - tick0),
                      static_cast<unsigned long long>(tickEnd - records.back().tickMs));
        for (const auto& rec : records) {
          if (last && rec.tickMs - last > 50)
            std::printf("  %4llu ms quiet before %s %s\n", static_cast<unsigned long long>(rec.tickMs - last),
                        rec.direction == phonesim::Direction::ToPhone ? "->" : "<-",
                        phonesim::Transcript::Escape(rec.bytes.substr(0, 40)).c_str());
          last = rec.tickMs;
        }
      }
      seconds.push_back(s);
      lines.push_back(line);
      ratios.push_back(s / line);
      ownRatios.push_back((s - kSpecifiedPauses) / line);
      watch.reset();
      if (size == 250) {
        // The same sync again: once after 10 renames here, once with nothing to do.
        auto syncAgain = [&](int renames) -> std::optional<std::pair<int, size_t>> {
          CPhonebookDoc& doc = page->Document();
          int renamed = 0;
          for (CPhonebookItem* item : doc.AllItems()) {
            if (renamed == renames) break;
            CPhonebookEntryEx e;
            e.CopyFrom(item->m_entry);
            e.SetName((platform::WString(u"Renamed ") + platform::Utf8ToUtf16(std::to_string(renamed))).c_str());
            if (doc.ReplaceEntry(e)) ++renamed;
          }
          sim.ClearTranscript();
          const auto before = std::filesystem::last_write_time(klf);
          driver.Expect(ui::Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([&](ui::Dialog& d) {
            SetCheck(d, kPhoneMemoryBox, false);
            SetCheck(d, kSimBox, true);
            d.SendMessage(ui::WM_COMMAND, ui::IDOK, 0);
          }));
          driver.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(600000));
          frame.PostMessage(ui::WM_COMMAND, CPhonebookView::kSyncPhone, 0);
          std::error_code ec;
          if (!driver.RunUntil([&] { return driver.PendingSteps() == 0 && std::filesystem::last_write_time(klf, ec) != before; },
                               600000))
            return std::nullopt;
          const std::string sent = sim.GetTranscript().Bytes(phonesim::Direction::ToPhone);
          int reads = 0;
          for (size_t at = sent.find("AT+CPBR="); at != std::string::npos; at = sent.find("AT+CPBR=", at + 1))
            reads += sent.compare(at, 9, "AT+CPBR=?") != 0;  // the limits are no read of an entry
          return std::pair<int, size_t>{reads, sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size()};
        };
        auto written = syncAgain(10);
        auto quiet = syncAgain(0);
        if (!written || !quiet) {
          std::printf("%d SIM entries: a sync again did not end\n", size);
          return 1;
        }
        extraReads.push_back(written->first - quiet->first);
        extraLine.push_back(static_cast<double>(written->second - quiet->second) / kBytesPerSecond);
        quietReads = quiet->first;
      }
      app.SetMainWindow(nullptr);
      frame.DestroyWindow();
      sim.Stop();
    }
    std::printf("%3d SIM entries: command to the entries on screen and the file saved, median %.3f s; line time of the "
                "phone's bytes %.3f s; ratio %.3f (runs:%s)\n",
                size, Median(seconds), Median(lines), Median(ratios), Each(ratios).c_str());
    std::printf("    less the two specified 1-second pauses: %.3f s; over the line time %.3f (runs:%s)\n",
                Median(seconds) - kSpecifiedPauses, Median(ownRatios), Each(ownRatios).c_str());
    if (!extraReads.empty())
      std::printf("    a sync writing 10 entries: %.0f reads more than the sync writing nothing (%d reads; allowed: "
                  "10; runs:%s), their answers %.3f s of line time\n",
                  Median(extraReads), quietReads, Each(extraReads).c_str(), Median(extraLine));
  }
  return 0;
}
