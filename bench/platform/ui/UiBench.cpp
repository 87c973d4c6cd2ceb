// Figures of the window framework: a dialog of 20 controls from its
// template to its first paint, beside the same dialog built in plain Qt
// Widgets (the floor), and messages through the queue.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Template to first paint through the framework: the path measured (and
// the one to give callgrind's --toggle-collect).
[[gnu::noinline]] std::unique_ptr<Dialog> OpenFrameworkDialog(TestDriver& driver) {
  auto dlg = std::make_unique<Dialog>(kTemplate);
  dlg->CreateModeless(nullptr);
  dlg->ShowWindow(SW_SHOW);
  driver.Paint(*dlg);
  return dlg;
}

double FrameworkDialog(TestDriver& driver) {
  auto start = Clock::now();
  std::unique_ptr<Dialog> dlg = OpenFrameworkDialog(driver);
  double ms = Ms(Clock::now() - start);
  dlg->DestroyWindow();
  dlg.reset();
  driver.Pump();
  // Outside a running event loop the toolkit keeps deferred deletes; the
  // program always runs inside one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return ms;
}

// The same screen in plain Qt Widgets: a 240 x 320 window with the caption
// bar, the dialog's area and the same controls at the same places in the
// dialog's font, shown and painted (a grab of the screen, as the test
// driver paints a window). It stands for a plain dialog of these controls:
// nothing the framework does beyond one belongs here.
[[gnu::noinline]] std::unique_ptr<QWidget> OpenPlainDialog(const std::vector<QRect>& places) {
  auto screen = std::make_unique<QWidget>();
  screen->setFixedSize(240, 320);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  font.setStyleStrategy(QFont::NoAntialias);
  auto* caption = new QLabel(QStringLiteral("Edit"), screen.get());
  caption->setGeometry(0, 0, 240, 26);
  caption->setAutoFillBackground(true);
  QPalette pal = caption->palette();
  pal.setColor(QPalette::Window, QColor(0, 0, 128));
  pal.setColor(QPalette::WindowText, Qt::white);
  caption->setPalette(pal);
  auto* area = new QWidget(screen.get());
  area->setGeometry(0, 26, 240, 268);
  area->setFont(font);
  area->setAutoFillBackground(true);
  for (size_t i = 0; i < std::size(kItems); ++i) {
    const DialogItem& item = kItems[i];
    QString text = QString::fromUtf16(item.text ? item.text : u"");
    QWidget* w = nullptr;
    switch (item.cls) {
      case ControlClass::Static: w = new QLabel(text, area); break;
      case ControlClass::Edit: w = new QLineEdit(area); break;
      case ControlClass::ComboBox: w = new QComboBox(area); break;
      case ControlClass::ListView: {
        auto* tree = new QTreeWidget(area);
        tree->setRootIsDecorated(false);
        w = tree;
        break;
      }
      default: {
        uint32_t type = item.style & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) w = new QCheckBox(text, area);
        else if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) w = new QRadioButton(text, area);
        else w = new QPushButton(text, area);
      }
    }
    QRect r = places[i];
    // A combo box is as high as an edit field, its template's height being
    // its list's.
    if (item.cls == ControlClass::ComboBox) r.setHeight(places[1].height());
    w->setGeometry(r);
  }
  screen->show();
  (void)screen->grab();
  return screen;
}

double PlainQtDialog(const std::vector<QRect>& places) {
  auto start = Clock::now();
  std::unique_ptr<QWidget> screen = OpenPlainDialog(places);
  double ms = Ms(Clock::now() - start);
  screen.reset();
  return ms;
}

}  // namespace

int main() {
  Application app;
  TestDriver driver;

  std::vector<QRect> places;
  for (const DialogItem& item : kItems) {
    Rect r = Dialog::MapTemplateRect(kTemplate, {item.x, item.y, item.x + item.cx, item.y + item.cy});
    places.emplace_back(r.left, r.top, r.Width(), r.Height());
  }

  // Side by side, alternating, so both meet the same load; the first round
  // of each pays for fonts and styles.
  const int kRounds = std::max(1, getenv("ROUNDS") ? atoi(getenv("ROUNDS")) : 200);
  std::vector<double> framework, plain;
  double firstFramework = FrameworkDialog(driver);
  double firstPlain = PlainQtDialog(places);
  for (int round = 0; round < kRounds; ++round) {
    framework.push_back(FrameworkDialog(driver));
    plain.push_back(PlainQtDialog(places));
  }
  std::vector<double> ratios;
  for (size_t i = 0; i < framework.size(); ++i) ratios.push_back(framework[i] / plain[i]);
  double f = Median(framework), p = Median(plain);
  std::printf("dialog of %zu controls, template to first paint (medians of %d alternating rounds):\n",
              std::size(kItems), kRounds);
  std::printf("  ours, through the framework:   median %.3f ms (first %.2f ms, best %.3f ms)\n", f, firstFramework,
              *std::min_element(framework.begin(), framework.end()));
  std::printf("  floor, the same dialog in plain Qt Widgets: median %.3f ms (first %.2f ms, best %.3f ms)\n", p,
              firstPlain, *std::min_element(plain.begin(), plain.end()));
  std::printf("  ratio to the floor: %.2f of the medians, %.2f median of each round's (goal at most 1.5)\n", f / p,
              Median(ratios));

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
