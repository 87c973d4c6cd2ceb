// The phonebook page in the main frame: the find edit, from a typed key to
// the repainted list (name filter, index, fill and paint) with 1,000 and
// 5,000 entries, and a sort by a header tap with 5,000 entries.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/phonebook/CPhonebookView.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/UiTextHooks.h"
#include "bench/support/BenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

int main() {
  bench::Home home;
  if (!home.ok()) return 1;

  ui::Application app;
  InstallUiTextHooks(theTextStore);
  ui::TestDriver driver;
  CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, &CPhonebookView::CreatePage);
  for (int count : {1000, 5000}) {
    platform::WString path = platform::FormatText(u"\\My Documents\\Bench%d", count);
    PhoneProfile settings = DefaultPhoneProfile();
    settings.PhoneMemoryFirst = 1;
    settings.PhoneMemoryLast = count;
    SaveSettingsFile(*platform::ResolveDevicePath(path + u".kld"), settings);
    if (!bench::WritePhonebookFile(path + u".klf", count)) return 1;
    bench::SetLastDataFile(path + u".klf");

    CMainFrame frame;
    if (!bench::ShowFrame(app, driver, frame, u"Load0")) return 1;
    auto* page = dynamic_cast<CPhonebookView*>(frame.GetPage(CPhonebookView::kPageIndex));
    if (!page || !frame.IsDataFileOpen()) return 1;
    page->RefreshView();
    page->m_bFindMode = 1;
    frame.SendMessage(ui::WM_COMMAND, cmd::kFind, 0);
    page->QueryEdit().ShowWindow(ui::SW_SHOW);
    driver.Pump();

    // Each key narrows the list further; the last one widens it again.
    const char16_t* typed[] = {u"N", u"o", u"r", u"a"};
    double total = 0;
    int keys = 0;
    for (int round = 0; round < 5; ++round) {
      page->QueryEdit().SetWindowText(u"");
      driver.Pump();
      for (const char16_t* key : typed) {
        auto t = Clock::now();
        driver.Type(page->QueryEdit(), key);
        page->List().UpdateWindow();
        driver.Paint(page->List());
        total += Ms(t);
        ++keys;
      }
    }
    std::printf("%5d entries: typed key to repainted list %.2f ms (mean of %d keys, rows at the end %d)\n", count,
                total / keys, keys, page->List().GetItemCount());

    page->QueryEdit().SetWindowText(u"");
    driver.Pump();
    if (count == 5000) {
      double sorts[4];
      for (int i = 0; i < 4; ++i) {
        auto t = Clock::now();
        driver.TapHeader(page->List(), i < 2 ? 0 : 1);
        driver.Paint(page->List());
        sorts[i] = Ms(t);
      }
      std::printf("%5d entries: header tap sort name %.1f/%.1f ms, number %.1f/%.1f ms (ascending/descending)\n",
                  count, sorts[0], sorts[1], sorts[2], sorts[3]);
    }
    app.SetMainWindow(nullptr);
    frame.DestroyWindow();
  }
  return 0;
}
