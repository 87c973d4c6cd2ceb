#pragma once
// Private to platform/ui: the process-wide state of the framework and the
// per-window state, with the toolkit inside.
//
// The state is one object per process: the program and every library it
// loads share this library, and so one window table, one queue and one
// test driver.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/ui/Window.h"

class QEventLoop;

namespace ui {
class Application;
class ToolBar;
class Dialog;
}  // namespace ui

namespace ui::detail {

class DriverHooks;
class ScreenWidget;

// Private messages of the framework.
constexpr uint32_t kTapAndHoldMessage = 0x0365;
constexpr uint32_t kStyleChangedMessage = 0x007D;  // WM_STYLECHANGED: wParam old style, lParam new
constexpr uint32_t kTimerDueMessage = 0x0366;      // a timer ran out: WM_TIMER for wParam

// Control kinds (Window::ControlKind), for SubclassDlgItem.
enum : int {
  kPlainKind = 0, kButtonKind, kStaticKind, kEditKind, kComboKind, kListKind, kTreeKind, kProgressKind,
  kStatusBarKind, kToolBarKind, kDialogKind = 100,
};

// One message being handled: Default() runs the toolkit's own handling of
// the event that caused it.
struct DispatchFrame {
  Window* window = nullptr;
  uint32_t msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<void()> toolkitDefault;
  bool defaultRan = false;
};

struct PaintContext {
  Rect update;
  bool erase = false;
  bool painted = false;
};

// What a control class keeps besides the window's own state.
struct ControlState {
  virtual ~ControlState() = default;
};

struct WindowImpl {
  Window* self = nullptr;
  Handle handle = 0;
  bool alive = false;
  bool destroying = false;
  QPointer<QWidget> widget;        // the client area
  QPointer<ScreenWidget> screen;   // top-level windows: their screen
  Window* parent = nullptr;
  std::vector<Window*> children;
  uint32_t style = 0, exStyle = 0, id = 0;
  platform::WString text;
  gdi::Font font;
  WindowClass cls;
  int kind = 0;
  bool topLevel = false;
  bool popup = false;
  bool plain = true;               // painted by the program (not a toolkit control)
  bool frameworkOwned = false;     // the framework deletes the object after WM_NCDESTROY
  bool enabled = true;             // top-level windows keep their own enabled state
  bool redraw = true;
  gdi::Bitmap backing;             // plain windows' picture (32 bits, top-down)
  Rect invalid;
  bool eraseNeeded = true;
  PaintContext* paint = nullptr;
  std::map<uint32_t, QTimer*> timers;
  std::set<uint32_t> timersDue;    // their WM_TIMER waits in the queue
  Size lastSize{-1, -1};
  // Tap and hold.
  bool longPressHolds = true;
  QTimer* holdTimer = nullptr;
  QPoint holdStart;
  bool holdFired = false;
  bool suppressClick = false;
  std::unique_ptr<ControlState> control;

  QWidget* Widget() const { return widget.data(); }
  static std::shared_ptr<WindowImpl> Of(Window* w) { return w ? w->impl_ : nullptr; }
  template <class T>
  T* Control() const {
    return static_cast<T*>(control.get());
  }
};

// Builds a window's widgets; a control class sets widget (and plain =
// false) in its BuildWidget.
struct WidgetBuilder {
  std::shared_ptr<WindowImpl> impl;
  QWidget* parentWidget = nullptr;
  const CreateStruct* cs = nullptr;
  QWidget* widget = nullptr;
};

// A request of a worker thread to the user-interface thread.
struct CallRequest {
  std::function<intptr_t()> fn;
  intptr_t result = 0;
  intptr_t refused = 0;
  bool done = false;
  std::mutex m;
  std::condition_variable cv;
};

class Core : public QObject {
 public:
  static Core& Get();
  // Without creating: null before the first Get (safe from any thread).
  static Core* Existing();

  bool IsUiThread() const { return std::this_thread::get_id() == uiThread_; }
  // Refuses (and traces) a call that would touch a window from another
  // thread; true when the call may go on.
  bool CheckThread(const char* what) const;

  // Window table.
  Handle Register(WindowImpl* impl);
  void Unregister(Handle h);
  WindowImpl* Find(Handle h) const;
  bool Exists(Handle h) const;
  void MapWidget(QWidget* w, WindowImpl* impl);
  void UnmapWidget(QWidget* w);
  // The window a widget (or the nearest widget above it) belongs to.
  WindowImpl* WindowOfWidget(const QWidget* w) const;
  std::vector<WindowImpl*> AllWindows() const;

  // Dispatch of one message with the toolkit's default behind Default().
  LRESULT Dispatch(WindowImpl* impl, uint32_t msg, WPARAM wParam, LPARAM lParam,
                   std::function<void()> toolkitDefault = nullptr);
  DispatchFrame* FrameFor(const Window* w);

  // The queue (any thread).
  bool Post(Handle h, uint32_t msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> payload = nullptr);
  // A timer that ran out: its WM_TIMER goes behind everything else in the
  // queue, one at a time per timer.
  void PostTimer(WindowImpl* impl, uint32_t id);
  intptr_t Call(std::function<intptr_t()> fn, intptr_t refused);
  void RefusePendingCalls();
  // Whether a worker waits in Call for this thread now.
  bool HasPendingCalls();
  void PostQuit(int code);

  // Input before dispatch.
  bool PreTranslate(MSG& msg);

  // Activation and capture.
  void Activate(WindowImpl* top);
  WindowImpl* ActiveTop() const { return Find(active_); }
  Handle capture = 0;
  Handle pressed = 0;  // the window the stylus went down on

  // What runs when the queue is empty: update-UI of the bars, the
  // application's idle hook.
  void RunIdle();

  // Deferred deletes of objects the framework owns.
  void DeleteLater(Window* w);

  // Tool bars that get idle update-UI.
  std::vector<ToolBar*> toolBars;

  Application* app = nullptr;
  // The application's main window, for posts from any thread.
  std::atomic<Handle> mainWindow{0};
  DriverHooks* driver = nullptr;
  uint64_t driverSerial = 0;  // tells the drivers of successive tests apart
  std::vector<Dialog*> modalStack;
  // The loops of the modal dialogs that run now, innermost last.
  std::vector<QEventLoop*> modalLoops;
  // True while Application::Run runs the toolkit's own loop.
  bool inApplicationLoop = false;
  int waitCursorDepth = 0;
  bool sipShown = false;
  std::function<bool(uint32_t, platform::WString&)> textLookup;
  std::function<int(platform::WStringView, platform::WStringView, uint32_t, uint32_t)> messageBoxHook;
  int quitCode = 0;
  bool quitting = false;
  // Shift, Control and Alt as the last input event had them.
  Qt::KeyboardModifiers modifiers;

 protected:
  void customEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  Core();

  std::thread::id uiThread_;
  mutable std::shared_mutex tableMutex_;
  std::unordered_map<Handle, WindowImpl*> windows_;
  std::unordered_map<const QWidget*, WindowImpl*> widgets_;
  Handle nextHandle_ = 0x10000;
  std::vector<DispatchFrame*> frames_;
  Handle active_ = 0;
  std::mutex callMutex_;
  std::deque<std::shared_ptr<CallRequest>> calls_;
  // Last input event seen by the filter (propagated copies are not
  // translated twice).
  QEvent::Type lastType_ = QEvent::None;
  quint64 lastStamp_ = 0;
  QPointF lastGlobal_;
  int lastKey_ = 0;
};

// Size of the screen and its strips.
constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;
constexpr int kNavBarHeight = 26;
constexpr int kMenuBarHeight = 26;
Rect WorkArea();  // between the navigation bar and the menu strip

// The whole handheld screen of one top-level window: navigation bar with
// caption and "ok", the window's client area and the menu strip.
class ScreenWidget : public QWidget {
 public:
  explicit ScreenWidget(const std::shared_ptr<WindowImpl>& impl);
  void SetCaption(const QString& caption);
  void SetOkButton(bool shown);
  bool HasOkButton() const { return okShown_; }
  // Where the "ok" is (empty when it is not shown).
  QRect OkRect() const;
  QWidget* MenuStrip() const { return menuStrip_; }
  void LayoutStrips();
  std::weak_ptr<WindowImpl> weak;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QString caption_;
  bool okShown_ = false;
  QWidget* menuStrip_;
};

// Routing of toolkit events to a window's messages (used by every widget
// that hosts a window). Each calls toolkitDefault when the handler asks for
// the default processing.
void RouteMouse(WindowImpl* impl, QWidget* receiver, QMouseEvent* e, const std::function<void()>& toolkitDefault);
void RouteKey(WindowImpl* impl, QKeyEvent* e, const std::function<void()>& toolkitDefault);
void RouteFocus(WindowImpl* impl, QFocusEvent* e, const std::function<void()>& toolkitDefault);
void RouteResize(WindowImpl* impl, const std::function<void()>& toolkitDefault);
// A toolkit control's paint: WM_PAINT with the toolkit's paint as default;
// a program that paints with PaintDC has its picture shown instead.
void RoutePaint(WindowImpl* impl, QWidget* w, QPaintEvent* e, const std::function<void()>& toolkitDefault);
// Makes the window's picture of its size, in its background colour, when it
// has none of that size.
void EnsureBacking(WindowImpl* impl);
// Shows part of a plain window's picture.
void PresentBacking(WindowImpl* impl, QWidget* w, const QRegion& area);
// Sends a control notification to the control's parent.
void NotifyParentCommand(WindowImpl* impl, uint32_t code);
LRESULT NotifyParent(WindowImpl* impl, NMHDR& header);
// The screen position and client position of a stylus event.
QPoint ClientPos(WindowImpl* impl, QWidget* receiver, const QPointF& local);

// Widget of plain windows (pages, bars, dialogs, the program's own
// controls): painted from the window's picture.
class PlainWidget : public QWidget {
 public:
  PlainWidget(const std::shared_ptr<WindowImpl>& impl, QWidget* parent);
  std::weak_ptr<WindowImpl> weak;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};

// A toolkit control hosting a window: every input event goes through the
// window's messages first. It holds its window weakly: after the window is
// destroyed the widget is inert until the toolkit deletes it.
template <class Base>
class Host : public Base {
 public:
  template <class... A>
  explicit Host(const std::shared_ptr<WindowImpl>& i, A&&... args) : Base(std::forward<A>(args)...), weak(i) {}
  std::weak_ptr<WindowImpl> weak;

 protected:
  void paintEvent(QPaintEvent* e) override {
    auto keep = weak.lock();
    RoutePaint(keep.get(), this, e, [&] { Base::paintEvent(e); });
  }
  void mousePressEvent(QMouseEvent* e) override {
    auto keep = weak.lock();
    RouteMouse(keep.get(), this, e, [&] { Base::mousePressEvent(e); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    auto keep = weak.lock();
    RouteMouse(keep.get(), this, e, [&] { Base::mouseReleaseEvent(e); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    auto keep = weak.lock();
    RouteMouse(keep.get(), this, e, [&] { Base::mouseMoveEvent(e); });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    auto keep = weak.lock();
    RouteMouse(keep.get(), this, e, [&] { Base::mouseDoubleClickEvent(e); });
  }
  void keyPressEvent(QKeyEvent* e) override {
    auto keep = weak.lock();
    RouteKey(keep.get(), e, [&] { Base::keyPressEvent(e); });
  }
  void focusInEvent(QFocusEvent* e) override {
    auto keep = weak.lock();
    RouteFocus(keep.get(), e, [&] { Base::focusInEvent(e); });
  }
  void focusOutEvent(QFocusEvent* e) override {
    auto keep = weak.lock();
    RouteFocus(keep.get(), e, [&] { Base::focusOutEvent(e); });
  }
  void resizeEvent(QResizeEvent* e) override {
    auto keep = weak.lock();
    RouteResize(keep.get(), [&] { Base::resizeEvent(e); });
  }
};

// Applies the framework's defaults to a new toolkit control: font, no
// context menu of its own, geometry.
void PrepareControlWidget(WindowImpl* impl, QWidget* w);
// Shows font on w. A widget that already shows it (from its parent) is left
// alone: each font change rebuilds parts of a toolkit control (a combo box
// makes its drop-down list), which costs more than the rest of its creation.
void ApplyFont(QWidget* w, const gdi::Font& font);

}  // namespace ui::detail
