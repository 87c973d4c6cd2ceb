// The phonebook page in the main frame: the find edit, from a typed key to
// the repainted list (name filter, index, fill and the paints the event
// loop makes) at each of SIZES entries (comma-separated; default
// 1000,5000,20000,50000), beside a plain Qt list of the same visible rows
// filled and painted, with the paints of the list's rows counted for every
// key (one each); also a key that takes the scroll bar away, and a sort by
// a header tap. ROUNDS (default 25) sets the rounds of keys. The first line
// of each size starts with the size and holds ours and the ratio.
#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/phonebook/CPhonebookView.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/UiTextHooks.h"
#include "bench/support/BenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "bench/support/BenchSizes.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Counts the paints: every widget's, and apart the rows of a list view
// (the viewport of a tree view other than the floor's), which is what a
// key must repaint once.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* floorRows) : floorRows_(floorRows) {}
  int paints = 0;
  int listRowPaints = 0;
  int floorRowPaints = 0;
  std::map<std::string, int> byClass;

  void Clear() {
    paints = listRowPaints = floorRowPaints = 0;
    byClass.clear();
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      std::string name = o->metaObject()->className();
      if (o->parent()) name += std::string(" in ") + o->parent()->metaObject()->className();
      ++byClass[name];
      if (std::getenv("PAINTS")) {
        QRect r = static_cast<QPaintEvent*>(e)->rect();
        std::fprintf(stderr, "  paint %s %d,%d %dx%d\n", name.c_str(), r.x(), r.y(), r.width(), r.height());
      }
      ++paints;
      auto* view = qobject_cast<QTreeView*>(o->parent());
      if (o == floorRows_) ++floorRowPaints;
      else if (view && view->viewport() == o) ++listRowPaints;
    }
    return false;
  }

 private:
  QWidget* floorRows_;
};

// The rows the list shows now: its visible rows' texts.
std::vector<std::pair<QString, QString>> VisibleRows(ui::ListControl& list) {
  std::vector<std::pair<QString, QString>> rows;
  int top = list.GetTopIndex(), n = std::min(list.GetItemCount() - top, list.GetCountPerPage() + 1);
  for (int i = 0; i < n; ++i) {
    auto a = list.GetItemText(top + i, 0), b = list.GetItemText(top + i, 1);
    rows.emplace_back(QString::fromUtf16(a.data(), static_cast<qsizetype>(a.size())),
                      QString::fromUtf16(b.data(), static_cast<qsizetype>(b.size())));
  }
  return rows;
}

// The measured path, kept out of line so a profile can collect it alone
// (callgrind --toggle-collect='*TypeKeyAndRepaint*').
[[gnu::noinline]] void TypeKeyAndRepaint(ui::TestDriver& driver, ui::Window& edit, const char16_t* key) {
  driver.Type(edit, key);
  driver.Pump();
}

// The floor's path, out of line for the same reason.
[[gnu::noinline]] void FillAndPaintPlainList(QTreeWidget& plain, const std::vector<std::pair<QString, QString>>& rows) {
  plain.clear();
  QList<QTreeWidgetItem*> items;
  for (auto& [name, number] : rows) items.append(new QTreeWidgetItem(QStringList{name, number}));
  plain.addTopLevelItems(items);
  plain.viewport()->repaint();
}

// What a plain edit does with the same key: takes it and repaints. Ours
// repaints its find field too; the floor above leaves it out.
[[gnu::noinline]] void TypeIntoPlainEdit(QLineEdit& edit, const char16_t* key) {
  const QString text = QString::fromUtf16(key);
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&edit, &press);
  edit.repaint();
}

}  // namespace

int main() {
  const int rounds = bench::Rounds(25);
  bench::Home home;
  if (!home.ok()) return 1;

  ui::Application app;
  InstallUiTextHooks(theTextStore);
  ui::TestDriver driver;
  CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, &CPhonebookView::CreatePage);
  for (int count : bench::Sizes("1000,5000,20000,50000")) {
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

    // The floor: a plain Qt list of the list's size in a window of its own.
    ui::Rect place = page->List().GetClientRect();
    QWidget plainWindow;
    plainWindow.setGeometry(0, 0, place.Width(), place.Height());
    QTreeWidget plain(&plainWindow);
    plain.setGeometry(0, 0, place.Width(), place.Height());
    plain.setColumnCount(2);
    plain.setRootIsDecorated(false);
    plain.setUniformRowHeights(true);
    QWidget editWindow;
    editWindow.setGeometry(0, 0, place.Width(), 30);
    QLineEdit plainEdit(&editWindow);
    plainEdit.setGeometry(0, 0, place.Width(), 24);
    plainWindow.show();
    editWindow.show();

    PaintCounter counter(plain.viewport());
    qApp->installEventFilter(&counter);
    // The first key narrows the list to a sixteenth, the others keep the
    // rows it left.
    const char16_t* typed[] = {u"N", u"o", u"r", u"a"};
    std::vector<double> ours, floor, ratios, withEdit;
    int fewestRowPaints = 1 << 30, mostRowPaints = 0, floorRowPaints = 0;
    std::map<std::string, int> lastKey;
    double lastEditMs = 0;
    // One key: its time, and the floor's for the rows it leaves.
    auto measureKey = [&](const char16_t* key) {
      counter.Clear();
      auto t = Clock::now();
      TypeKeyAndRepaint(driver, page->QueryEdit(), key);
      double a = Ms(t);
      fewestRowPaints = std::min(fewestRowPaints, counter.listRowPaints);
      mostRowPaints = std::max(mostRowPaints, counter.listRowPaints);
      lastKey = counter.byClass;
      auto rows = VisibleRows(page->List());
      counter.Clear();
      t = Clock::now();
      FillAndPaintPlainList(plain, rows);
      double b = Ms(t);
      floorRowPaints = counter.floorRowPaints;
      // What the plain list's change left for the event loop is painted
      // outside both figures.
      driver.Pump();
      t = Clock::now();
      TypeIntoPlainEdit(plainEdit, key);
      lastEditMs = Ms(t);
      driver.Pump();
      return std::make_pair(a, b);
    };
    for (int round = 0; round < rounds; ++round) {
      page->QueryEdit().SetWindowText(u"");
      driver.Pump();
      for (const char16_t* key : typed) {
        auto [a, b] = measureKey(key);
        ours.push_back(a);
        floor.push_back(b);
        ratios.push_back(a / b);
        withEdit.push_back(a / (b + lastEditMs));
      }
      plainEdit.clear();
    }
    int keyPaintsFewest = fewestRowPaints, keyPaintsMost = mostRowPaints;
    int rowsAtEnd = page->List().GetItemCount();
    // A key that leaves fewer rows than a page: the scroll bar goes and the
    // number column widens to the freed width, in the same repaint.
    std::vector<double> shrinkOurs, shrinkFloor;
    fewestRowPaints = 1 << 30;
    mostRowPaints = 0;
    int rowsBefore = 0, rowsAfter = 0;
    for (int round = 0; round < rounds; ++round) {
      page->QueryEdit().SetWindowText(u"Nora 00");
      driver.Pump();
      rowsBefore = page->List().GetItemCount();
      auto [a, b] = measureKey(u"0");
      rowsAfter = page->List().GetItemCount();
      shrinkOurs.push_back(a);
      shrinkFloor.push_back(b);
    }
    qApp->removeEventFilter(&counter);
    std::printf("%6d entries: typed key to repainted list median %.2f ms; floor, a plain Qt list of the same visible "
                "rows filled and painted: median %.2f ms; ratio %.2f (median of the keys' ratios %.2f; %zu keys, rows "
                "at the end %d)\n",
                count, bench::Median(ours), bench::Median(floor), bench::Median(ours) / bench::Median(floor),
                bench::Median(ratios), ours.size(), rowsAtEnd);
    std::printf("       the floor with a plain edit taking the same key and repainting too (ours repaints its find "
                "field): median of the keys' ratios %.2f\n",
                bench::Median(withEdit));
    std::printf("       the list's rows painted %d to %d times per key (the plain list's %d); every paint of the last "
                "key by widget:",
                keyPaintsFewest, keyPaintsMost, floorRowPaints);
    for (auto& [cls, n] : lastKey) std::printf(" %s %d", cls.c_str(), n);
    std::printf("\n");
    std::printf("       a key from %d rows to %d, the scroll bar gone: median %.2f ms, floor %.2f ms, ratio %.2f; the "
                "list's rows painted %d to %d times per key\n",
                rowsBefore, rowsAfter, bench::Median(shrinkOurs), bench::Median(shrinkFloor),
                bench::Median(shrinkOurs) / bench::Median(shrinkFloor),
                fewestRowPaints, mostRowPaints);

    page->QueryEdit().SetWindowText(u"");
    driver.Pump();
    double sorts[4];
    for (int i = 0; i < 4; ++i) {
      auto t = Clock::now();
      driver.TapHeader(page->List(), i < 2 ? 0 : 1);
      driver.Paint(page->List());
      sorts[i] = Ms(t);
    }
    std::printf("       a header tap's sort: name %.1f/%.1f ms, number %.1f/%.1f ms (ascending/descending)\n", sorts[0],
                sorts[1], sorts[2], sorts[3]);
    std::fflush(stdout);
    app.SetMainWindow(nullptr);
    frame.DestroyWindow();
  }
  return 0;
}
