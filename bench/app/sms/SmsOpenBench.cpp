// The message page opened with each of SIZES messages (comma-separated;
// default 1000,10000,20000,50000; from 500 numbers, a quarter of them
// sent), as the program opens it: the main frame started on it
// ("Load1") to its list drawn with the messages, beside the message store
// reading the same message files alone (the faster of a read before and
// one after the round's opens), and beside the same start on an empty
// message file (what the frame costs by itself). Medians of ROUNDS
// alternating runs (default 11). Each open must have painted the list's
// rows before it counts as drawn. The first line of each size starts with
// the size and holds ours and the ratio.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <malloc.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/shell/CMainFrame.h"
#include "app/shell/UiTextHooks.h"
#include "app/sms/CSmsStore.h"
#include "app/sms/CSmsView.h"
#include "bench/support/BenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "bench/support/BenchSizes.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void UseMessageFile(const char16_t* path) {
  auto& reg = platform::Registry::Instance();
  (void)reg.SetString(*reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo"), u"SMSDATA", path);  // a bench's set-up: a failure shows in its figures
}

// Paints of the rows of a list with messages in it.
class RowPaints : public QObject {
 public:
  int paints = 0;
  Clock::time_point first{};  // of the first

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      if (auto* view = qobject_cast<QAbstractItemView*>(o->parent()))
        if (view->viewport() == o && view->model() && view->model()->rowCount() > 0 && paints++ == 0)
          first = Clock::now();
    return false;
  }
};

// The frame started on the message page: milliseconds to its list drawn,
// the rows it shows and whether they were painted in that time.
double OpenPage(ui::Application& app, int* rows, bool* painted) {
  ui::TestDriver driver;
  CMainFrame frame;
  RowPaints counter;
  qApp->installEventFilter(&counter);
  malloc_trim(0);
  auto t0 = Clock::now();
  if (!bench::ShowFrame(app, driver, frame, u"Load1")) return -1;
  auto* page = dynamic_cast<CSmsView*>(frame.GetPage(CSmsView::kPageIndex));
  if (!page) return -1;
  // The page is drawn first saying that it reads; then the messages come,
  // and the list is drawn with them.
  driver.RunUntil([&] { return !page->IsStoreReadPending(); }, 60000);
  driver.Pump();
  double ms = Ms((counter.paints > 0 ? counter.first : Clock::now()) - t0);
  qApp->removeEventFilter(&counter);
  *rows = page->GetItemCount();
  *painted = counter.paints > 0;
  app.SetMainWindow(nullptr);
  frame.DestroyWindow();
  return ms;
}

}  // namespace

int main() {
  const int rounds = bench::Rounds(11);
  bench::Home home;
  if (!home.ok()) return 1;
  const platform::WString base = u"\\My Documents\\Phone";
  auto kld = platform::ResolveDevicePath(base + u".kld");
  if (!kld || !SaveSettingsFile(*kld, DefaultPhoneProfile()) || !bench::WritePhonebookFile(base + u".klf", 10)) return 1;
  bench::SetLastDataFile(base + u".klf");
  if (!bench::WriteMessageFile(u"\\empty.smf", 0)) return 1;

  ui::Application app;
  InstallUiTextHooks(theTextStore);
  CMainFrame::SetPageCreator(CSmsView::kPageIndex, &CSmsView::CreatePage);

  for (int count : bench::Sizes("1000,10000,20000,50000")) {
    if (!bench::WriteMessageFile(u"\\full.smf", count)) return 1;
    std::vector<double> full, empty, read, ratios;
    int rows = 0, emptyRows = 0, unpainted = 0;
    // The store read alone, before the opens and after them; the faster is
    // the round's floor. Each measure starts on a trimmed heap, as a started
    // program does: memory another measure just freed would spare it the
    // page faults that the program's own read pays (3-4 ms against 11-18).
    auto readAlone = [](bool* loaded) {
      malloc_trim(0);
      auto t = Clock::now();
      CSmsStore store;
      *loaded = store.Load(u"\\full.smf") && *loaded;
      return Ms(Clock::now() - t);
    };
    std::vector<double> readBefore, readAfter;
    for (int round = 0; round < rounds + 1; ++round) {
      bool loaded = true;
      double c0 = readAlone(&loaded);
      UseMessageFile(u"\\full.smf");
      bool painted = false, emptyPainted = false;
      double a = OpenPage(app, &rows, &painted);
      if (!painted) ++unpainted;
      UseMessageFile(u"\\empty.smf");
      double b = OpenPage(app, &emptyRows, &emptyPainted);
      double c1 = readAlone(&loaded);
      double c = std::min(c0, c1);
      if (a < 0 || b < 0 || !loaded) {
        std::fputs("message page bench: the frame or the store did not open\n", stderr);
        return 1;
      }
      if (round == 0) continue;  // warm-up
      full.push_back(a);
      empty.push_back(b);
      read.push_back(c);
      readBefore.push_back(c0);
      readAfter.push_back(c1);
      ratios.push_back(a / c);
    }
    if (unpainted) std::printf("NOT DRAWN: %d of the opens ended before the list painted its rows\n", unpainted);
    std::printf("%6d messages: the message page opened (Load1) to its list drawn: median %.1f ms, %d rows in the "
                "folder shown; floor, the message store reading the same files alone: median %.1f ms; ratio %.2f "
                "(median of the runs' ratios %.2f)\n",
                count, bench::Median(full), rows, bench::Median(read), bench::Median(full) / bench::Median(read),
                bench::Median(ratios));
    std::printf("       the read before the opens: median %.1f ms, after them: %.1f ms\n", bench::Median(readBefore),
                bench::Median(readAfter));
    std::printf("       the same start on an empty message file: median %.1f ms; the messages' own share %.1f ms, %.2f "
                "times the read\n",
                bench::Median(empty), bench::Median(full) - bench::Median(empty),
                (bench::Median(full) - bench::Median(empty)) / bench::Median(read));
    std::fflush(stdout);
  }
  return 0;
}
