/*
 * Turns Qt events into window messages and runs the message queue on Qt's event loop. Input passes
 * Core::eventFilter first, which offers it to PreTranslateMessage; then the widget's handler calls
 * a Route function, which dispatches the message together with a closure holding the toolkit's own
 * processing. Posts, due timers, worker calls and deferred deletes travel as custom events to
 * Core::customEvent on the user-interface thread. Plain windows draw into a backing bitmap that is
 * copied to the widget. Handlers may destroy their window, so widget handlers hold a shared_ptr to
 * its state and look at alive again afterwards.
 */
#include "platform/ui/detail/Core.h"

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

#include "platform/core/Clock.h"
#include "platform/core/Debug.h"
#include "platform/gdi/QtBridge.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/detail/Keys.h"

#if defined(__SANITIZE_THREAD__)
#define KALUMO_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KALUMO_TSAN_ANNOTATE 1
#endif
#endif
#ifdef KALUMO_TSAN_ANNOTATE
#include <sanitizer/tsan_interface.h>
#endif

namespace ui::detail {
namespace {

// A message posted from another thread reaches the UI thread through Qt's
// own lock, which ThreadSanitizer cannot see in an uninstrumented Qt: the
// hand-over is told to it here.
void HandOver(QEvent* e) {
#ifdef KALUMO_TSAN_ANNOTATE
  __tsan_release(e);
#else
  (void)e;
#endif
}

// The acquiring half of HandOver, matched by the event's address; it has to run before the event's
// fields are read.
void TakeOver(QEvent* e) {
#ifdef KALUMO_TSAN_ANNOTATE
  __tsan_acquire(e);
#else
  (void)e;
#endif
}

// Null until Core::Get first runs; atomic, so Existing can be asked from another thread.
std::atomic<Core*> g_core{nullptr};

// A message in the queue; its payload (copied text) lives as long as it.
class PostedMessage : public QEvent {
 public:
  // The three event types here need different numbers, since customEvent picks its static_cast by
  // the type alone.
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);
  PostedMessage(Handle h, uint32_t m, WPARAM w, LPARAM l, std::shared_ptr<void> p)
      : QEvent(kType), handle(h), msg(m), wParam(w), lParam(l), payload(std::move(p)) {}
  Handle handle;
  uint32_t msg;
  WPARAM wParam;
  LPARAM lParam;
  // May own what lParam points to; it is released when Qt deletes the delivered event.
  std::shared_ptr<void> payload;
};

// Shares the request with the waiting worker and with calls_, so it stays valid whichever of them
// lets go last.
class CallEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 2);
  explicit CallEvent(std::shared_ptr<CallRequest> r) : QEvent(kType), request(std::move(r)) {}
  std::shared_ptr<CallRequest> request;
};

// Carries a plain pointer that customEvent deletes, so a window may be handed over only once.
class DeleteEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 3);
  explicit DeleteEvent(Window* w) : QEvent(kType), window(w) {}
  Window* window;
};

// Long press that counts as tap and hold.
constexpr uint64_t kHoldMs = 700;
// Pixels allowed on each axis: a move of 5 keeps the hold running, a move of 6 ends it.
constexpr int kHoldSlop = 5;

bool IsInputEvent(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return true;
    default:
      return false;
  }
}

// On a release Qt no longer counts the released button in buttons(), so WM_LBUTTONUP comes without
// MK_LBUTTON.
uint32_t MouseFlags(const QMouseEvent* e) {
  uint32_t f = 0;
  if (e->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

}  // namespace

Rect WorkArea() {
  return {0, kNavBarHeight, kScreenWidth, kScreenHeight - kMenuBarHeight};
}

// The constructing thread becomes the user-interface thread for good.
Core::Core() : uiThread_(std::this_thread::get_id()) {}

namespace {

// The toolkit's look with the handheld's drop lists: a list under (or over)
// the box that scrolls, never one the length of its items laid over it.
class HandheldStyle : public QProxyStyle {
 public:
  explicit HandheldStyle(QStyle* base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

Core* Core::Existing() { return g_core.load(); }

// The first call has to come from the future user-interface thread, because the constructor
// records it. The application object must exist before the Core is made, which becomes its child.
// g_core is stored before the style, the font and the filter are set, so a nested call finds this
// object and builds no second one.
Core& Core::Get() {
  if (Core* c = g_core.load()) return *c;
  gdi::detail::EnsureGuiApplication();
  QCoreApplication* app = QCoreApplication::instance();
  auto* c = new Core();
  c->setParent(app);
  g_core.store(c);
  if (auto* style = QStyleFactory::create("Fusion")) QApplication::setStyle(new HandheldStyle(style));
  QApplication::setFont(gdi::detail::ToQFont(gdi::Font::System()));
  // Closing the last window does not end the loop; WM_QUIT does.
  QApplication::setQuitOnLastWindowClosed(false);
  app->installEventFilter(c);
  // The dispatcher signals this just before it sleeps, so idle work runs once the pending events
  // are handled.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, c,
                   [c] { c->RunIdle(); });
  return *c;
}

// In debug builds false tells the caller to refuse the call; with NDEBUG the answer is true on any
// thread.
bool Core::CheckThread(const char* what) const {
#ifndef NDEBUG
  if (!IsUiThread()) {
    platform::DebugOutput(std::string("ui: refused from a worker thread: ") + what);
    return false;
  }
#else
  (void)what;
#endif
  return true;
}

// The number only moves up, by 4 each time, so a message still queued for a destroyed window
// cannot reach a newer one.
Handle Core::Register(WindowImpl* impl) {
  std::unique_lock lock(tableMutex_);
  Handle h = nextHandle_;
  nextHandle_ += 4;
  windows_[h] = impl;
  impl->handle = h;
  return h;
}

// Also drops the capture and the activation, so that neither goes on naming a handle that is gone.
void Core::Unregister(Handle h) {
  std::unique_lock lock(tableMutex_);
  windows_.erase(h);
  if (capture == h) capture = 0;
  if (active_ == h) active_ = 0;
}

// The lock covers the lookup alone: it does not keep the returned state alive once the function
// returns. Handle 0 is never found.
WindowImpl* Core::Find(Handle h) const {
  if (!h) return nullptr;
  std::shared_lock lock(tableMutex_);
  auto it = windows_.find(h);
  return it == windows_.end() ? nullptr : it->second;
}

bool Core::Exists(Handle h) const { return Find(h) != nullptr; }

// Returns a copy, so the caller can walk it without holding the table lock.
std::vector<WindowImpl*> Core::AllWindows() const {
  std::shared_lock lock(tableMutex_);
  std::vector<WindowImpl*> out;
  for (auto& [h, impl] : windows_) out.push_back(impl);
  return out;
}

// Unlike the handle table, this map has no lock and belongs to the user-interface thread.
void Core::MapWidget(QWidget* w, WindowImpl* impl) { widgets_[w] = impl; }
void Core::UnmapWidget(QWidget* w) { widgets_.erase(w); }

// Climbs from an inner widget, such as a viewport, to the nearest one that is mapped. A top-level
// widget is still looked up itself before the climb ends.
WindowImpl* Core::WindowOfWidget(const QWidget* w) const {
  for (; w; w = w->parentWidget()) {
    auto it = widgets_.find(w);
    if (it != widgets_.end()) return it->second;
    if (w->isWindow()) break;
  }
  return nullptr;
}

// The frame lives on this call's stack and frames_ only points to it. Pop removes it on every way
// out, an exception included, and does not touch impl, which the handler may have destroyed. A
// null state, or one without its window object, gives 0.
LRESULT Core::Dispatch(WindowImpl* impl, uint32_t msg, WPARAM wParam, LPARAM lParam,
                       std::function<void()> toolkitDefault) {
  if (!impl || !impl->self) return 0;
  DispatchFrame frame{impl->self, msg, wParam, lParam, std::move(toolkitDefault), false};
  frames_.push_back(&frame);
  struct Pop {
    std::vector<DispatchFrame*>& f;
    ~Pop() { f.pop_back(); }
  } pop{frames_};
  return impl->self->WindowProc(msg, wParam, lParam);
}

// Searches from the newest frame back: a window that gets WM_SIZE while it handles WM_PAINT finds
// the frame of WM_SIZE.
DispatchFrame* Core::FrameFor(const Window* w) {
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
    if ((*it)->window == w) return *it;
  return nullptr;
}

// Does not test the target: the result is true even for a dead handle, and customEvent drops the
// message on delivery. HandOver must come before postEvent, since from then on Qt owns the event
// and may already have delivered and deleted it.
bool Core::Post(Handle h, uint32_t msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> payload) {
  auto* m = new PostedMessage(h, msg, wParam, lParam, std::move(payload));
  HandOver(m);
  QCoreApplication::postEvent(this, m);
  return true;
}

// Handle 0 stands for no window. The quit goes through the same queue, so messages posted before
// it are still delivered first.
void Core::PostQuit(int code) { Post(0, WM_QUIT, static_cast<WPARAM>(code), 0); }

// Keeps at most one message per timer id in the queue: while the id is in timersDue, further
// expiries are dropped, so a slow handler does not pile them up. The low priority lets ordinary
// posts go ahead.
void Core::PostTimer(WindowImpl* impl, uint32_t id) {
  if (!impl->timersDue.insert(id).second) return;
  auto* m = new PostedMessage(impl->handle, kTimerDueMessage, id, 0, nullptr);
  HandOver(m);
  QCoreApplication::postEvent(this, m, Qt::LowEventPriority);
}

// The request enters calls_ before its event is posted, so RefusePendingCalls can answer it even
// if the event is not delivered for a while. The worker then sleeps until either side sets done;
// the predicate also covers an answer that came before the wait began.
intptr_t Core::Call(std::function<intptr_t()> fn, intptr_t refused) {
  if (IsUiThread()) return fn();
  auto request = std::make_shared<CallRequest>();
  request->fn = std::move(fn);
  request->refused = refused;
  {
    std::lock_guard<std::mutex> lock(callMutex_);
    calls_.push_back(request);
  }
  auto* e = new CallEvent(request);
  HandOver(e);
  QCoreApplication::postEvent(this, e);
  std::unique_lock<std::mutex> lock(request->m);
  request->cv.wait(lock, [&] { return request->done; });
  return request->result;
}

bool Core::HasPendingCalls() {
  std::lock_guard<std::mutex> lock(callMutex_);
  return !calls_.empty();
}

// Takes the whole list under callMutex_ and answers it afterwards, so the two kinds of lock are
// not held together. The CallEvent of a refused request is still queued; customEvent sees done and
// skips it.
void Core::RefusePendingCalls() {
  std::deque<std::shared_ptr<CallRequest>> pending;
  {
    std::lock_guard<std::mutex> lock(callMutex_);
    pending.swap(calls_);
  }
  for (auto& r : pending) {
    std::lock_guard<std::mutex> lock(r->m);
    if (r->done) continue;
    r->result = r->refused;
    r->done = true;
    r->cv.notify_all();
  }
}

// The delete happens when the event is delivered, not inside the caller, which may be one of the
// window's own handlers.
void Core::DeleteLater(Window* w) {
  auto* e = new DeleteEvent(w);
  HandOver(e);
  QCoreApplication::postEvent(this, e);
}

void Core::customEvent(QEvent* e) {
  TakeOver(e);
  if (e->type() == PostedMessage::kType) {
    auto* m = static_cast<PostedMessage*>(e);
    // Of the messages without a window only WM_QUIT has an effect; others are dropped.
    if (m->handle == 0) {
      if (m->msg == WM_QUIT) {
        quitting = true;
        quitCode = static_cast<int>(m->wParam);
        // The toolkit's exit outside its own loop would leave every later
        // loop of the process returning at once (it clears that only as
        // its loop returns): a quit outside Run ends the modal loops alone.
        if (inApplicationLoop) QCoreApplication::exit(quitCode);
        else
          for (QEventLoop* loop : modalLoops) loop->exit(quitCode);
      }
      return;
    }
    WindowImpl* impl = Find(m->handle);
    const bool timer = m->msg == kTimerDueMessage;
    const uint32_t timerId = static_cast<uint32_t>(m->wParam);
    // Also when dropped: a timer whose message was dropped runs out again.
    if (impl && timer) impl->timersDue.erase(timerId);
    // After the quit message the loop takes nothing more from the queue.
    if (quitting) return;
    if (!impl || !impl->alive) return;  // the window is gone: dropped
    if (!timer) Dispatch(impl, m->msg, m->wParam, m->lParam);
    else if (impl->timers.count(timerId)) Dispatch(impl, WM_TIMER, timerId, 0);  // unless killed meanwhile
  } else if (e->type() == CallEvent::kType) {
    auto request = static_cast<CallEvent*>(e)->request;
    {
      std::lock_guard<std::mutex> lock(callMutex_);
      // Taken off the list before fn runs, so a RefusePendingCalls from inside fn does not answer
      // the call that is running.
      for (auto it = calls_.begin(); it != calls_.end(); ++it)
        if (*it == request) {
          calls_.erase(it);
          break;
        }
    }
    {
      std::lock_guard<std::mutex> lock(request->m);
      if (request->done) return;
    }
    // Runs with neither lock held, because fn may run a modal loop that comes back here for other
    // calls.
    intptr_t result = request->fn();
    std::lock_guard<std::mutex> lock(request->m);
    request->result = result;
    request->done = true;
    request->cv.notify_all();
  } else if (e->type() == DeleteEvent::kType) {
    delete static_cast<DeleteEvent*>(e)->window;
  }
}

bool Core::eventFilter(QObject* watched, QEvent* e) {
  // Posted events pass this filter before customEvent, so the hand-over is taken here before even
  // the type is read.
  TakeOver(e);
  // Qt also delivers input to its native window objects; those are not widgets and pass through.
  if (!IsInputEvent(e->type()) || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  WindowImpl* impl = WindowOfWidget(widget);
  if (!impl || !impl->alive) return false;
  MSG msg;
  msg.hwnd = impl->handle;
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    modifiers = k->modifiers();
    // An ignored key event climbs to the parent widgets and passes here again for each. The same
    // timestamp, type and key mark it as already offered. A timestamp of 0 identifies nothing, so
    // such events are offered each time.
    if (k->timestamp() == lastStamp_ && k->type() == lastType_ && k->key() == lastKey_ && k->timestamp() != 0)
      return false;
    lastStamp_ = k->timestamp();
    lastType_ = k->type();
    lastKey_ = k->key();
    uint32_t vk = VirtualKeyOf(k);
    if (!vk) return false;
    msg.message = e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
    msg.wParam = vk;
    msg.lParam = 1;
  } else {
    auto* m = static_cast<QMouseEvent*>(e);
    modifiers = m->modifiers();
    if (m->timestamp() == lastStamp_ && m->type() == lastType_ && m->globalPosition() == lastGlobal_ &&
        m->timestamp() != 0)
      return false;
    lastStamp_ = m->timestamp();
    lastType_ = m->type();
    lastGlobal_ = m->globalPosition();
    // Other buttons are not offered to PreTranslateMessage; RouteMouse turns the right press into
    // tap and hold.
    if (m->type() != QEvent::MouseMove && m->button() != Qt::LeftButton) return false;
    QPoint client = ClientPos(impl, widget, m->position());
    switch (m->type()) {
      case QEvent::MouseButtonPress: msg.message = WM_LBUTTONDOWN; break;
      case QEvent::MouseButtonRelease: msg.message = WM_LBUTTONUP; break;
      case QEvent::MouseButtonDblClick: msg.message = WM_LBUTTONDBLCLK; break;
      default: msg.message = WM_MOUSEMOVE; break;
    }
    msg.wParam = MouseFlags(m);
    msg.lParam = MakeLParam(client.x(), client.y());
    msg.pt = impl->self->ClientToScreen(Point{client.x(), client.y()});
  }
  return PreTranslate(msg);
}

// Asks the target, then its parents up to the first window without WS_CHILD, then the application.
// The first true ends the walk and swallows the input. A handler that returns false must leave its
// window in existence, because its style and parent are read next.
bool Core::PreTranslate(MSG& msg) {
  WindowImpl* impl = Find(msg.hwnd);
  for (Window* w = impl ? impl->self : nullptr; w; w = w->GetParent()) {
    if (w->PreTranslateMessage(msg)) return true;
    if (!(w->GetStyle() & WS_CHILD)) break;
  }
  if (app && app->PreTranslateMessage(msg)) return true;
  return false;
}

void Core::Activate(WindowImpl* top) {
  Handle next = top ? top->handle : 0;
  if (next == active_) return;
  Handle previous = active_;
  // Set before the messages go out, so a handler that activates the same window again returns at
  // once and the activation is not repeated.
  active_ = next;
  if (WindowImpl* old = Find(previous); old && old->alive)
    Dispatch(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(next));
  if (top && top->alive) {
    // The offscreen platform of the tests has no stacking to change.
    if (top->screen && QGuiApplication::platformName() != QLatin1String("offscreen")) {
      top->screen->raise();
      top->screen->activateWindow();
    } else if (top->screen) {
      top->screen->activateWindow();
    }
    Dispatch(top, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(previous));
  }
}

void Core::RunIdle() {
  // Walks a copy, so the list may change while the buttons are updated.
  for (ToolBar* bar : std::vector<ToolBar*>(toolBars)) bar->UpdateButtons();
  if (!app) return;
  long count = 0;
  // OnIdle gets 0, 1, 2 and so on until it returns false. The count stops it after 100 calls, so a
  // handler that keeps asking for more cannot hold up the event loop.
  while (app->OnIdle(count++) && count < 100) {
  }
}

// The screen of a top-level window.

ScreenWidget::ScreenWidget(const std::shared_ptr<WindowImpl>& i) : weak(i) {
  setFixedSize(kScreenWidth, kScreenHeight);
  menuStrip_ = new QWidget(this);
  // Without this the strip would not paint the palette colour set below.
  menuStrip_->setAutoFillBackground(true);
  QPalette pal = menuStrip_->palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  menuStrip_->setPalette(pal);
  LayoutStrips();
}

void ScreenWidget::LayoutStrips() {
  menuStrip_->setGeometry(0, kScreenHeight - kMenuBarHeight, kScreenWidth, kMenuBarHeight);
}

// The caption goes to the toolkit as window title and is kept for paintEvent; only the navigation
// bar is repainted.
void ScreenWidget::SetCaption(const QString& caption) {
  caption_ = caption;
  setWindowTitle(caption);
  update(0, 0, kScreenWidth, kNavBarHeight);
}

void ScreenWidget::SetOkButton(bool shown) {
  okShown_ = shown;
  update(0, 0, kScreenWidth, kNavBarHeight);
}

void ScreenWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(0, 0, kScreenWidth, kNavBarHeight, QColor(0, 0, 128));
  p.setPen(Qt::white);
  QFont f = gdi::detail::ToQFont(gdi::Font::Make(u"Tahoma", -13, gdi::FW_BOLD));
  p.setFont(f);
  // On a screen 240 wide the caption takes 6 to 206, which leaves it clear of the ok button at 210
  // to 236.
  p.drawText(QRect(6, 0, kScreenWidth - 40, kNavBarHeight), Qt::AlignVCenter | Qt::AlignLeft, caption_);
  if (okShown_) {
    p.drawEllipse(OkRect());
    p.drawText(OkRect(), Qt::AlignCenter, "ok");
  }
}

// Empty while the button is hidden, so a press in the corner then hits nothing.
QRect ScreenWidget::OkRect() const {
  return okShown_ ? QRect(kScreenWidth - 30, 4, 26, kNavBarHeight - 8) : QRect();
}

// The command is posted, so its handler, which may close the window, runs after the toolkit has
// finished with the press.
void ScreenWidget::mousePressEvent(QMouseEvent* e) {
  auto impl = weak.lock();
  if (OkRect().contains(e->position().toPoint()) && impl && impl->alive)
    impl->self->PostMessage(WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
}

void ScreenWidget::closeEvent(QCloseEvent* e) {
  // The toolkit must not close the widget itself: the window decides when it handles the posted
  // WM_CLOSE.
  e->ignore();
  auto impl = weak.lock();
  if (impl && impl->alive) impl->self->PostMessage(WM_CLOSE);
}

void ScreenWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  auto keep = weak.lock();
  WindowImpl* impl = keep.get();
  if (e->type() != QEvent::ActivationChange || !impl || !impl->alive) return;
  Core& core = Core::Get();
  // On losing activation the window is deactivated only if no other window of the program has it;
  // otherwise that window's own change event calls Activate, which deactivates this one.
  if (isActiveWindow()) {
    // A modal dialog keeps the activation while it runs.
    if (core.modalStack.empty()) core.Activate(impl);
  } else if (core.ActiveTop() == impl && !QApplication::activeWindow()) {
    core.Activate(nullptr);
  }
}

// Routing of toolkit events.

QPoint ClientPos(WindowImpl* impl, QWidget* receiver, const QPointF& local) {
  QPoint p = local.toPoint();
  QWidget* client = impl->Widget();
  if (!client) return p;
  // A scroll area's mouse handlers get positions relative to the viewport. With a frame of 2
  // pixels, (10, 10) there is (12, 12) in the control.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(receiver); area && receiver == client) {
    return area->viewport()->mapTo(area, p);
  }
  if (receiver != client && client->isAncestorOf(receiver)) return receiver->mapTo(client, p);
  return p;
}

// The toolkit's processing goes along with the message and runs only if the message reaches its
// default handling. For a dead window it runs directly.
void RouteMouse(WindowImpl* impl, QWidget* receiver, QMouseEvent* e, const std::function<void()>& toolkitDefault) {
  if (!impl || !impl->alive) {
    toolkitDefault();
    return;
  }
  Core& core = Core::Get();
  QPoint client = ClientPos(impl, receiver, e->position());
  LPARAM pos = MakeLParam(client.x(), client.y());
  WPARAM flags = MouseFlags(e);
  Handle self = impl->handle;
  // A right press is tap and hold at once, also for windows that have switched the long press off.
  if (e->type() == QEvent::MouseButtonPress && e->button() == Qt::RightButton) {
    core.Dispatch(impl, kTapAndHoldMessage, 0, pos);
    return;
  }
  // Moves are let through here because Qt reports no button for them.
  if (e->button() != Qt::LeftButton && e->type() != QEvent::MouseMove) {
    toolkitDefault();
    return;
  }
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      impl->holdFired = false;
      // The release clears holdFired, but suppressClick stays set until this next press.
      impl->suppressClick = false;
      impl->holdStart = client;
      core.pressed = self;
      if (!impl->longPressHolds) {
        core.Dispatch(impl, WM_LBUTTONDOWN, flags, pos, toolkitDefault);
        break;
      }
      // Made on the first press and used again later. The widget owns the timer, and the callback
      // keeps only a weak reference, so a pending hold does not keep a window's state alive.
      if (!impl->holdTimer) {
        impl->holdTimer = new QTimer(impl->Widget());
        impl->holdTimer->setSingleShot(true);
        std::weak_ptr<WindowImpl> weak = WindowImpl::Of(impl->self);
        QObject::connect(impl->holdTimer, &QTimer::timeout, impl->Widget(), [weak] {
          auto impl = weak.lock();
          if (!impl || !impl->alive) return;
          impl->holdFired = true;
          impl->suppressClick = true;
          Core::Get().Dispatch(impl.get(), kTapAndHoldMessage, 0,
                               MakeLParam(impl->holdStart.x(), impl->holdStart.y()));
        });
      }
      // The hold time is clock time turned into real time: if 700 becomes 70, the timer runs 70
      // ms, and 0 is raised to 1. It starts before the dispatch, whose handler may destroy the
      // window.
      impl->holdTimer->start(static_cast<int>(std::max<int64_t>(
          1, std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::Real(kHoldMs)).count())));
      core.Dispatch(impl, WM_LBUTTONDOWN, flags, pos, toolkitDefault);
      break;
    }
    case QEvent::MouseButtonDblClick: {
      // A plain window without CS_DBLCLKS gets the second press as an ordinary WM_LBUTTONDOWN; a
      // control gets the double click whatever its class style.
      uint32_t msg = (impl->cls.style & CS_DBLCLKS) || !impl->plain ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
      core.Dispatch(impl, msg, flags, pos, toolkitDefault);
      break;
    }
    case QEvent::MouseButtonRelease: {
      if (impl->holdTimer) impl->holdTimer->stop();
      if (impl->holdFired) {
        // The gesture took the stylus: the toolkit sees the release, the
        // window does not.
        impl->holdFired = false;
        toolkitDefault();
        break;
      }
      core.Dispatch(impl, WM_LBUTTONUP, flags, pos, toolkitDefault);
      break;
    }
    default: {
      // From a start at (50, 50), a move to (55, 50) keeps the hold and one to (56, 50) cancels
      // it.
      if (impl->holdTimer && impl->holdTimer->isActive() &&
          (std::abs(client.x() - impl->holdStart.x()) > kHoldSlop ||
           std::abs(client.y() - impl->holdStart.y()) > kHoldSlop))
        impl->holdTimer->stop();
      core.Dispatch(impl, WM_MOUSEMOVE, flags, pos, toolkitDefault);
      break;
    }
  }
}

// Sends WM_KEYDOWN and then WM_CHAR for the key's text, and runs the toolkit's processing at most
// once, after both. The closures given to Dispatch only note that the default handling was asked
// for. A key without text, such as an arrow, is decided by WM_KEYDOWN.
void RouteKey(WindowImpl* impl, QKeyEvent* e, const std::function<void()>& toolkitDefault) {
  if (!impl || !impl->alive) {
    toolkitDefault();
    return;
  }
  Core& core = Core::Get();
  uint32_t vk = VirtualKeyOf(e);
  bool wanted = false;
  if (vk) core.Dispatch(impl, WM_KEYDOWN, vk, 1, [&] { wanted = true; });
  else wanted = true;
  QString text = e->text();
  // Printable keys and the control characters the handheld sends as
  // characters: the character message decides.
  if (!text.isEmpty() && impl->alive) {
    bool charWanted = false;
    for (QChar c : text) {
      if (!impl->alive) break;
      core.Dispatch(impl, WM_CHAR, c.unicode(), 1, [&] { charWanted = true; });
    }
    // Replaces the answer of WM_KEYDOWN: if that was swallowed but the character reached the
    // default, the toolkit still gets the key. With several characters, one that reached it is
    // enough.
    wanted = charWanted;
  }
  if (wanted && impl->alive) toolkitDefault();
}

void RouteFocus(WindowImpl* impl, QFocusEvent* e, const std::function<void()>& toolkitDefault) {
  if (!impl || !impl->alive) {
    toolkitDefault();
    return;
  }
  Core& core = Core::Get();
  if (e->type() == QEvent::FocusIn) {
    core.Dispatch(impl, WM_SETFOCUS, 0, 0, toolkitDefault);
  } else {
    // Stays 0 when nothing has the focus or the focused widget belongs to no window of the table.
    Handle next = 0;
    if (QWidget* f = QApplication::focusWidget())
      if (WindowImpl* n = core.WindowOfWidget(f)) next = n->handle;
    core.Dispatch(impl, WM_KILLFOCUS, next, 0, toolkitDefault);
  }
}

// Does nothing while the size matches, so the picture survives repeated calls. The size is at
// least 1 x 1, and the negative height asks for rows from the top down, the order PresentBacking
// reads them in.
void EnsureBacking(WindowImpl* impl) {
  QWidget* w = impl->Widget();
  if (!w) return;
  int cw = std::max(1, w->width()), ch = std::max(1, w->height());
  if (impl->backing.Width() == cw && impl->backing.Height() == ch) return;
  impl->backing.Create(cw, -ch, 32);
  gdi::Color bg = impl->self->GetBackgroundColor();
  impl->backing.Fill(bg == gdi::kNoColor ? gdi::Rgb(255, 255, 255) : bg);
}

void RouteResize(WindowImpl* impl, const std::function<void()>& toolkitDefault) {
  toolkitDefault();
  if (!impl || !impl->alive || !impl->Widget()) return;
  QSize s = impl->Widget()->size();
  // A repeated size sends no second WM_SIZE, so paintEvent can call this again for a window that
  // was already told.
  if (impl->lastSize == Size{s.width(), s.height()}) return;
  impl->lastSize = {s.width(), s.height()};
  if (impl->plain) {
    // The picture keeps what it shows; new parts wait for WM_PAINT. A window
    // not drawn yet gets its picture when it first is: most of the frame's
    // windows are hidden at start, and each picture's pages cost a fault.
    if (!impl->backing.IsEmpty()) {
      gdi::Bitmap next(std::max(1, s.width()), -std::max(1, s.height()), 32);
      next.Fill(impl->cls.background == gdi::kNoColor ? gdi::Rgb(255, 255, 255) : impl->cls.background);
      gdi::DC dc(&next);
      // Growing from 100 to 120 pixels wide keeps the old 100 and shows the background in the
      // other 20 until WM_PAINT.
      dc.BitBlt(0, 0, impl->backing.Width(), impl->backing.Height(), impl->backing, 0, 0, gdi::SRCCOPY);
      impl->backing = std::move(next);
    }
    impl->invalid = {0, 0, s.width(), s.height()};
    impl->eraseNeeded = true;
  }
  Core::Get().Dispatch(impl, WM_SIZE, SIZE_RESTORED, MakeLParam(s.width(), s.height()));
}

void PresentBacking(WindowImpl* impl, QWidget* w, const QRegion& area) {
  if (impl->backing.IsEmpty()) return;
  // The image uses the bitmap's memory without copying it, so the backing must not be replaced
  // while it is drawn.
  QImage view(impl->backing.Bits(), impl->backing.Width(), impl->backing.Height(), impl->backing.Stride(),
              QImage::Format_RGB32);
  QPainter p(w);
  // One plain copy per rectangle of the area: a blit through a clip of many
  // rectangles (the window around its controls) goes span by span, which
  // the toolkit hands to its thread pool and waits for.
  for (const QRect& r : area) {
    p.setClipRect(r);
    p.drawImage(r.topLeft(), view, r);
  }
}

void RoutePaint(WindowImpl* impl, QWidget* w, QPaintEvent* e, const std::function<void()>& toolkitDefault) {
  if (!impl || !impl->alive || qobject_cast<QAbstractScrollArea*>(w)) {
    toolkitDefault();
    return;
  }
  PaintContext ctx;
  QRect r = e->rect();
  // QRect's right and bottom are the last pixels inside, Rect's are one past them: 10 pixels from
  // 0 end at 9 there and at 10 here.
  ctx.update = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  ctx.erase = true;
  // The outer context is put back afterwards, so a paint nested in another leaves the outer one
  // its own area.
  PaintContext* outer = impl->paint;
  impl->paint = &ctx;
  Core::Get().Dispatch(impl, WM_PAINT, 0, 0, toolkitDefault);
  impl->paint = outer;
  // Copied only if painted was set during the dispatch; otherwise the backing would cover what the
  // toolkit drew.
  if (ctx.painted) PresentBacking(impl, w, e->region());
}

// Sent, not posted: the parent has handled the notification when this returns, and may have
// destroyed the control.
void NotifyParentCommand(WindowImpl* impl, uint32_t code) {
  if (!impl || !impl->alive || !impl->parent) return;
  impl->parent->SendMessage(WM_COMMAND, MakeWParam(impl->id, code), static_cast<LPARAM>(impl->handle));
}

// Fills in the sender; the caller sets the rest of the header. The parent gets a pointer to the
// caller's structure, valid for the length of this call.
LRESULT NotifyParent(WindowImpl* impl, NMHDR& header) {
  header.hwndFrom = impl->handle;
  header.idFrom = impl->id;
  if (!impl->parent) return 0;
  return impl->parent->SendMessage(WM_NOTIFY, impl->id, reinterpret_cast<LPARAM>(&header));
}

void PrepareControlWidget(WindowImpl* impl, QWidget* w) {
  // With this policy Qt delivers right clicks as mouse presses, which RouteMouse needs for tap and
  // hold.
  w->setContextMenuPolicy(Qt::PreventContextMenu);
  ApplyFont(w, impl->font);
  w->setAttribute(Qt::WA_MacShowFocusRect, false);
}

void ApplyFont(QWidget* w, const gdi::Font& font) {
  QFont q = gdi::detail::ToQFont(font);
  // Setting an equal font again would only cause needless change events and layout.
  if (w->font() != q) w->setFont(q);
}

// Plain windows.

PlainWidget::PlainWidget(const std::shared_ptr<WindowImpl>& i, QWidget* parent) : QWidget(parent), weak(i) {
  // Qt need not erase behind the widget, because the backing covers it completely.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void PlainWidget::paintEvent(QPaintEvent* e) {
  auto keep = weak.lock();
  WindowImpl* impl = keep.get();
  if (!impl || !impl->alive) return;
  if (impl->backing.IsEmpty()) {
    // The first paint: marks the whole window invalid and sends WM_SIZE if this size was not
    // reported yet. That handler may destroy the window, hence the test that follows.
    RouteResize(impl, [] {});
    if (!impl->alive) return;
    EnsureBacking(impl);
  }
  // While redrawing is off the marked area stays marked, and the old picture is shown.
  if (!impl->invalid.IsEmpty() && impl->redraw) {
    PaintContext ctx;
    ctx.update = impl->invalid;
    ctx.erase = impl->eraseNeeded;
    // Cleared before WM_PAINT is sent, so an area the handler invalidates is kept for the next
    // paint.
    impl->invalid = {};
    impl->eraseNeeded = false;
    PaintContext* outer = impl->paint;
    impl->paint = &ctx;
    Core::Get().Dispatch(impl, WM_PAINT, 0, 0);
    impl->paint = outer;
  }
  if (impl->alive) PresentBacking(impl, this, e->region());
}

void PlainWidget::mousePressEvent(QMouseEvent* e) {
  auto keep = weak.lock();
  // The default only accepts the event; QWidget's own handler would ignore it and so pass the
  // press on to the parent widget.
  RouteMouse(keep.get(), this, e, [e] { e->accept(); });
}
void PlainWidget::mouseReleaseEvent(QMouseEvent* e) {
  auto keep = weak.lock();
  RouteMouse(keep.get(), this, e, [e] { e->accept(); });
}
void PlainWidget::mouseMoveEvent(QMouseEvent* e) {
  auto keep = weak.lock();
  RouteMouse(keep.get(), this, e, [e] { e->accept(); });
}
void PlainWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  auto keep = weak.lock();
  RouteMouse(keep.get(), this, e, [e] { e->accept(); });
}
void PlainWidget::keyPressEvent(QKeyEvent* e) {
  auto keep = weak.lock();
  // QWidget's handler ignores the key, so an unused one climbs to the parent widget; eventFilter
  // recognises it there by its timestamp.
  RouteKey(keep.get(), e, [this, e] { QWidget::keyPressEvent(e); });
}
void PlainWidget::focusInEvent(QFocusEvent* e) {
  auto keep = weak.lock();
  RouteFocus(keep.get(), e, [] {});
}
void PlainWidget::focusOutEvent(QFocusEvent* e) {
  auto keep = weak.lock();
  RouteFocus(keep.get(), e, [] {});
}
void PlainWidget::resizeEvent(QResizeEvent*) {
  auto keep = weak.lock();
  RouteResize(keep.get(), [] {});
}

}  // namespace ui::detail
