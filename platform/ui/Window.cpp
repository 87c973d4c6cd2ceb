/*
 * Puts a handle and message style window interface on top of Qt widgets. A Window object holds a
 * shared WindowImpl with the style, text, font, children, timers and widget, and Core maps handles
 * and widgets to these records. WindowProc tries the handlers mapped on the object, then the
 * virtual On methods; their base versions go through Default to DefWindowProc, which runs the
 * toolkit's own handling or a built-in one. CreateEx builds the record and widget before sending
 * WM_CREATE, and DestroyWindow takes them apart after WM_DESTROY. A handler may destroy its
 * window, so several methods test IsAlive again after sending a message. Painting goes to a
 * backing bitmap, and the widget is then asked to update.
 */
#include "platform/ui/Window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWidget>
#include <map>
#include <mutex>

#include "platform/core/Clock.h"
#include "platform/gdi/QtBridge.h"
#include "platform/ui/Application.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/detail/Core.h"

namespace ui {

using detail::Core;
using detail::WindowImpl;

namespace {

// Guards the class map; both RegisterWindowClass and ClassOf take it before calling Classes().
std::mutex g_classMutex;
// Built at the first call, so a class registered during static initialisation in another source
// file still finds a constructed map.
std::map<platform::WString, WindowClass>& Classes() {
  static std::map<platform::WString, WindowClass> classes;
  return classes;
}

// Returns a copy, so a later SetBackgroundColor changes one window and not the registered class.
// An unknown name, the empty one that Create passes included unless registered, gets a plain class
// with the system window colour.
WindowClass ClassOf(platform::WStringView name) {
  std::lock_guard<std::mutex> lock(g_classMutex);
  auto it = Classes().find(platform::WString(name));
  if (it != Classes().end()) return it->second;
  WindowClass def;
  def.name = platform::WString(name);
  def.background = gdi::GetSysColor(gdi::COLOR_WINDOW);
  return def;
}

// Refuses calls from other threads in debug builds.
#define UI_THREAD_OR(ret)                                        \
  do {                                                           \
    if (!Core::Get().CheckThread(__func__)) return ret;          \
  } while (0)

// Null when there is no parent or the parent has no record or widget, so callers need no test of
// their own before asking.
QWidget* ParentWidgetOf(Window* parent) {
  WindowImpl* p = parent ? parent->Impl() : nullptr;
  return p ? p->Widget() : nullptr;
}

}  // namespace

// emplace leaves an existing entry alone: registering a name twice returns false and the first
// definition stays in force.
bool RegisterWindowClass(const WindowClass& cls) {
  std::lock_guard<std::mutex> lock(g_classMutex);
  return Classes().emplace(cls.name, cls).second;
}

// Asks for an existing Core and does not create one; before there is one, the answer is false for
// every thread.
bool IsUiThread() {
  Core* core = Core::Existing();
  return core && core->IsUiThread();
}

// Without a Core there is no thread to run fn on, so fn is dropped and the caller gets
// refusedResult. Choose a value that the caller can tell from a real result.
intptr_t CallOnUiThread(std::function<intptr_t()> fn, intptr_t refusedResult) {
  Core* core = Core::Existing();
  if (!core) return refusedResult;
  return core->Call(std::move(fn), refusedResult);
}

// Blocks the calling thread until done() is true, sleeping stepMs between tests. Calls waiting for
// the UI thread are refused at each step: a worker stuck in CallOnUiThread could otherwise never
// finish, as this thread is busy waiting for it.
void WaitForWorker(const std::function<bool()>& done, uint32_t stepMs) {
  Core& core = Core::Get();
  while (!done()) {
    core.RefusePendingCalls();
    platform::Clock::Sleep(stepMs);
  }
  // Catches a call queued after the last refusal in the loop but before done() turned true.
  core.RefusePendingCalls();
}

Window::Window() = default;

// By now the derived parts are gone, so the virtual calls made by DestroyWindow reach Window's own
// OnDestroy and PostNcDestroy. A derived class that needs its overrides to run must destroy the
// window earlier.
Window::~Window() {
  // The maps' handlers belong to the parts of the object already gone.
  messageMap_.clear();
  reflectNotify_.clear();
  reflectControl_.clear();
  if (impl_ && impl_->alive) DestroyWindow();
  // The record is shared and may outlive the object; clearing self makes later lookups yield null
  // instead of a dangling pointer.
  if (impl_) impl_->self = nullptr;
}

// An override may edit the CreateStruct, since CreateEx reads style, parent, rectangle and the
// rest from it afterwards. Returning false stops creation before anything is registered.
bool Window::PreCreateWindow(CreateStruct&) { return true; }

bool Window::Create(platform::WStringView text, uint32_t style, const Rect& rect, Window* parent, uint32_t id) {
  return CreateEx(0, u"", text, style, rect, parent, id);
}

// The default for windows that draw themselves. An override puts another widget in b.widget; if it
// leaves null there, CreateEx makes a PlainWidget.
void Window::BuildWidget(detail::WidgetBuilder& b) {
  b.widget = new detail::PlainWidget(b.impl, b.parentWidget);
}

// Creates the window in a fixed order: record, registration, widget, WM_CREATE, first resize, then
// showing. False means that it was refused, or that it was destroyed on the way by its own
// handlers. An object can be created again once its former window is gone.
bool Window::CreateEx(uint32_t exStyle, platform::WStringView className, platform::WStringView text, uint32_t style,
                      const Rect& rectIn, Window* parent, uint32_t id) {
  Core& core = Core::Get();
  UI_THREAD_OR(false);
  if (IsAlive()) return false;
  // Text and class name are copied into the structure, so PreCreateWindow can replace them and the
  // caller's views need not last.
  CreateStruct cs{exStyle, platform::WString(className), platform::WString(text), style, rectIn, parent, id};
  if (!PreCreateWindow(cs)) return false;
  // Tested after PreCreateWindow, which may have changed the style or the parent. A child cannot
  // exist without a live parent.
  if ((cs.style & WS_CHILD) && (!cs.parent || !cs.parent->IsAlive())) return false;

  auto impl = std::make_shared<WindowImpl>();
  impl->self = this;
  // Visibility is held back here so that ShowWindow at the end sees a change from hidden to shown
  // and sends WM_SHOWWINDOW.
  impl->style = cs.style & ~WS_VISIBLE;
  impl->exStyle = cs.exStyle;
  impl->id = cs.id;
  impl->text = cs.text;
  impl->cls = ClassOf(cs.className);
  impl->kind = ControlKind();
  impl->parent = cs.parent;
  impl->enabled = !(cs.style & WS_DISABLED);
  // A new window starts with its parent's current font; a later change of the parent's font does
  // not reach it through this copy.
  impl->font = cs.parent && cs.parent->IsAlive() ? cs.parent->impl_->font : gdi::Font::System();
  bool child = (cs.style & WS_CHILD) != 0;
  // Three cases: WS_CHILD gives a child; WS_POPUP with a parent gives a popup inside the owner's
  // screen; the rest are top-level with a screen of their own. A dialog with WS_POPUP and a parent
  // is thus top-level, not a popup.
  impl->popup = !child && cs.parent && (cs.style & WS_POPUP) && ControlKind() != detail::kDialogKind;
  impl->topLevel = !child && !impl->popup;
  impl_ = impl;
  core.Register(impl.get());
  impl->alive = true;
  // A main window set before it was made gets its handle published now.
  if (core.app && core.app->GetMainWindow() == this) core.mainWindow = impl->handle;
  // Owned popups and top-level windows are listed as well as WS_CHILD ones, so destroying the
  // parent destroys them too.
  if (cs.parent) cs.parent->impl_->children.push_back(this);

  Rect rect = cs.rect;
  QWidget* parentWidget = nullptr;
  if (child) {
    parentWidget = ParentWidgetOf(cs.parent);
  } else if (impl->popup) {
    // Qt clips a child widget to its parent, so a popup is placed in the screen of its owner's
    // top-level window, where it can reach beyond the owner. Without such a screen it falls back
    // to the owner's widget.
    WindowImpl* ownerTop = cs.parent->GetTopLevel() ? cs.parent->GetTopLevel()->Impl() : nullptr;
    parentWidget = ownerTop && ownerTop->screen ? static_cast<QWidget*>(ownerTop->screen.data())
                                                : ParentWidgetOf(cs.parent);
  } else {
    // The screen widget is the outer Qt window with the caption; the window's own widget is placed
    // inside it.
    auto* screen = new detail::ScreenWidget(impl);
    impl->screen = screen;
    screen->SetCaption(gdi::detail::ToQString(cs.text));
    parentWidget = screen;
    // An empty rectangle means the full work area, for top-level windows alone; a child or popup
    // with one simply gets no size.
    if (rect.IsEmpty()) rect = detail::WorkArea();
    // Windows of the program stand where the main window stands.
    if (core.app && core.app->GetMainWindow() && core.app->GetMainWindow()->IsAlive()) {
      if (WindowImpl* main = core.app->GetMainWindow()->Impl(); main->screen && main->screen != screen)
        screen->move(main->screen->pos());
    }
  }
  detail::WidgetBuilder builder{impl, parentWidget, &cs, nullptr};
  BuildWidget(builder);
  if (!builder.widget) builder.widget = new detail::PlainWidget(impl, parentWidget);
  QWidget* w = builder.widget;
  impl->widget = w;
  // Adopts a widget that BuildWidget made without a parent, which Qt would otherwise treat as a
  // separate window.
  if (!w->parentWidget()) w->setParent(parentWidget);
  core.MapWidget(w, impl.get());
  if (!impl->plain) detail::PrepareControlWidget(impl.get(), w);
  w->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
  // For a top-level window the disabled state lives in impl->enabled and the widget stays enabled;
  // EnableWindow makes the same distinction.
  if (!impl->topLevel) w->setEnabled(impl->enabled);
  if (impl->screen) {
    impl->screen->LayoutStrips();
    w->show();
  } else {
    w->hide();
  }

  // The widget exists by now, so the handler can create children. A result of -1 cancels creation.
  // The CreateStruct is a local, so a handler must not keep its address.
  if (core.Dispatch(impl.get(), WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow();
    return false;
  }
  // The handler may have destroyed the window itself without returning -1.
  if (!IsAlive()) return false;
  detail::RouteResize(impl.get(), [] {});
  if (!IsAlive()) return false;
  // Reads cs.style, since the bit was removed from impl->style above.
  if (cs.style & WS_VISIBLE) ShowWindow(SW_SHOW);
  return IsAlive();
}

// Returns false if there is nothing to destroy or destruction is already under way. The record
// stays alive until near the end, so handlers of WM_DESTROY can still use the window and its
// children.
bool Window::DestroyWindow() {
  WindowImpl* im = impl_.get();
  if (!im || !im->alive || im->destroying) return false;
  UI_THREAD_OR(false);
  Core& core = Core::Get();
  // Keeps the record valid to the end of this method, even if a handler or PostNcDestroy lets the
  // object go.
  std::shared_ptr<WindowImpl> keep = impl_;
  // A handler that calls DestroyWindow again during WM_DESTROY now gets false instead of starting
  // over.
  im->destroying = true;
  core.Dispatch(im, WM_DESTROY, 0, 0);
  // Walks a copy, because each child erases itself from im->children as it is destroyed.
  for (Window* c : std::vector<Window*>(im->children)) c->DestroyWindow();
  // The timers are deleted later, not at once, as this may run inside the timeout signal of one of
  // them.
  for (auto& [id, t] : im->timers) {
    t->stop();
    t->deleteLater();
  }
  im->timers.clear();
  if (im->holdTimer) im->holdTimer->stop();
  // Done while the handle still resolves, so the window gets its WM_CAPTURECHANGED.
  if (core.capture == im->handle) ReleaseCapture();
  if (core.ActiveTop() == im) core.Activate(nullptr);
  if (im->parent && im->parent->impl_) {
    auto& siblings = im->parent->impl_->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  QWidget* w = im->Widget();
  if (w) {
    core.UnmapWidget(w);
    if (w->hasFocus()) w->clearFocus();
    w->hide();
  }
  // The window's widget is inside the screen, so Qt deletes it along with the screen. Deletion
  // waits for the event loop, since the call may come from one of the widget's own event handlers.
  if (im->screen) {
    im->screen->hide();
    im->screen->deleteLater();
  } else if (w) {
    w->deleteLater();
  }
  core.Unregister(im->handle);
  im->alive = false;
  // The last message: the object may go now.
  PostNcDestroy();
  return true;
}

// A framework-owned object is handed to Core for deferred deletion, because methods of the object
// are still on the call stack here. Other objects stay with their owner. An override that deletes
// the object must be the last thing to touch it.
void Window::PostNcDestroy() {
  if (impl_ && impl_->frameworkOwned) Core::Get().DeleteLater(this);
}

void Window::SetFrameworkOwned() {
  if (impl_) impl_->frameworkOwned = true;
}

// True from registration in CreateEx, before WM_CREATE, until after WM_DESTROY and the destruction
// of the children.
bool Window::IsAlive() const { return impl_ && impl_->alive; }

Handle Window::GetSafeHwnd() const { return IsAlive() ? impl_->handle : 0; }

// Null for an unknown handle, a destroyed window, or a record whose object is gone. Do not keep
// the pointer across messages; keep the handle and look it up again.
Window* Window::FromHandle(Handle h) {
  Core* core = Core::Existing();
  WindowImpl* impl = core ? core->Find(h) : nullptr;
  return impl && impl->alive ? impl->self : nullptr;
}

bool Window::IsWindow(Handle h) {
  Core* core = Core::Existing();
  return core && core->Exists(h);
}

// Runs the handler before returning, on the UI thread. A dead window answers 0, which cannot be
// told from a handler's own 0.
LRESULT Window::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  UI_THREAD_OR(0);
  if (!IsAlive()) return 0;
  return Core::Get().Dispatch(impl_.get(), msg, wParam, lParam);
}

// Has no UI thread check, unlike SendMessage. A window that was never created posts to handle 0,
// which Post refuses.
bool Window::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) const {
  return Post(impl_ ? impl_->handle : 0, msg, wParam, lParam);
}

LRESULT Window::Send(Handle h, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FromHandle(h);
  return w ? w->SendMessage(msg, wParam, lParam) : 0;
}

bool Window::Post(Handle h, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  Core* core = Core::Existing();
  if (!core || !h) return false;
  return core->Post(h, msg, wParam, lParam);
}

// The receiver gets a pointer to a copy of the text. Passing the shared copy to Core along with
// the message keeps that pointer valid after this call returns, so the caller's text need not
// last.
bool Window::PostText(Handle h, uint32_t msg, WPARAM wParam, platform::WStringView text) {
  Core* core = Core::Existing();
  if (!core || !h) return false;
  auto copy = std::make_shared<platform::WString>(text);
  LPARAM l = reinterpret_cast<LPARAM>(copy->c_str());
  return core->Post(h, msg, wParam, l, copy);
}

// The length is not sent: a receiver sees a zero-terminated string, and bytes after an embedded
// zero are lost to one that reads it as such.
bool Window::PostBytes(Handle h, uint32_t msg, WPARAM wParam, std::string_view bytes) {
  Core* core = Core::Existing();
  if (!core || !h) return false;
  auto copy = std::make_shared<std::string>(bytes);
  LPARAM l = reinterpret_cast<LPARAM>(copy->c_str());
  return core->Post(h, msg, wParam, l, copy);
}

// Each child gets the message before its own descendants. GetChildren returns a copy, so a child
// added by a handler does not upset the loop and is not visited at that level.
void Window::SendMessageToDescendants(uint32_t msg, WPARAM wParam, LPARAM lParam, bool deep) {
  if (!IsAlive()) return;
  for (Window* c : GetChildren()) {
    if (!c->IsAlive()) continue;
    c->SendMessage(msg, wParam, lParam);
    if (deep) c->SendMessageToDescendants(msg, wParam, lParam, true);
  }
}

LRESULT Window::Dispatch(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return Core::Get().Dispatch(impl_.get(), msg, wParam, lParam);
}

// Handlers are appended and searched from the back, so the latest mapping of a code wins: one
// added in a derived constructor hides the base class's. The two reflection lists follow the same
// rule.
void Window::MapMessage(uint32_t msg, MessageFn fn) { messageMap_.emplace_back(msg, std::move(fn)); }
void Window::MapReflectNotify(int code, NotifyFn fn) { reflectNotify_.emplace_back(code, std::move(fn)); }
void Window::MapReflectControl(uint32_t code, CommandFn fn) { reflectControl_.emplace_back(code, std::move(fn)); }

// A mapped handler ends the matter: its result is returned and the On method is not called. It can
// call Default() for the standard behaviour.
LRESULT Window::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  for (auto it = messageMap_.rbegin(); it != messageMap_.rend(); ++it)
    if (it->first == msg) return it->second(w, l);
  // Unpacked for every message, but it is a point just for the mouse and tap-and-hold cases;
  // elsewhere lParam has another meaning.
  Point pt{XOf(l), YOf(l)};
  switch (msg) {
    case WM_CREATE: return OnCreate(*reinterpret_cast<CreateStruct*>(l));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(*reinterpret_cast<gdi::DC*>(w)) ? 1 : 0;
    case WM_SIZE: OnSize(static_cast<uint32_t>(w), LoWord(l), HiWord(l)); return 0;
    case WM_MOVE: OnMove(XOf(l), YOf(l)); return 0;
    case WM_SHOWWINDOW: OnShowWindow(w != 0, static_cast<uint32_t>(l)); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<uint32_t>(w), pt); return 0;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<uint32_t>(w), pt); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<uint32_t>(w), pt); return 0;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<uint32_t>(w), pt); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<uint32_t>(w), LoWord(l), HiWord(l)); return 0;
    case WM_KEYUP: OnKeyUp(static_cast<uint32_t>(w), LoWord(l), HiWord(l)); return 0;
    case WM_CHAR: OnChar(static_cast<uint32_t>(w), LoWord(l), HiWord(l)); return 0;
    case WM_SETFOCUS: OnSetFocus(FromHandle(w)); return 0;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(w)); return 0;
    case WM_TIMER: OnTimer(static_cast<uint32_t>(w)); return 0;
    case WM_ACTIVATE: OnActivate(LoWord(w), FromHandle(static_cast<Handle>(l)), HiWord(w) != 0); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(static_cast<Handle>(l))); return 0;
    case WM_SETTINGCHANGE: OnSettingChange(static_cast<uint32_t>(w), reinterpret_cast<const char16_t*>(l)); return 0;
    case WM_HELP: return OnHelpInfo() ? 1 : 0;
    case WM_INITMENUPOPUP: OnInitMenuPopup(reinterpret_cast<Menu*>(w), LoWord(l), HiWord(l) != 0); return 0;
    // An unhandled command or notification leaves the switch and goes to DefWindowProc; a handled
    // command returns 0, a handled notification returns what the handler stored.
    case WM_COMMAND:
      if (OnCommand(w, l)) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(w, l, &result)) return result;
      break;
    }
    case detail::kTapAndHoldMessage: OnTapAndHold(pt); return 0;
    default: break;
  }
  return DefWindowProc(msg, w, l);
}

// Repeats the message now being handled with its original parameters, so altered arguments passed
// to a base On method have no effect on it. Outside a dispatch to this window it returns 0.
LRESULT Window::Default() {
  detail::DispatchFrame* f = Core::Get().FrameFor(this);
  if (!f) return 0;
  return DefWindowProc(f->msg, f->wParam, f->lParam);
}

// Tries three things in order: F1 as a help request, the toolkit's handling of the current
// message, and the built-in cases below.
LRESULT Window::DefWindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  Core& core = Core::Get();
  // F1 asks for help wherever the focus is; the toolkit never sees it.
  if (msg == WM_KEYDOWN && w == VK_F1) {
    SendMessage(WM_HELP);
    return 0;
  }
  detail::DispatchFrame* f = core.FrameFor(this);
  // The toolkit's handling runs at most once per dispatch, and just for the message that the frame
  // stands for. A second Default() for the same message goes on to the switch instead.
  if (f && f->msg == msg && f->toolkitDefault && !f->defaultRan) {
    f->defaultRan = true;
    f->toolkitDefault();
    return 0;
  }
  WindowImpl* im = impl_.get();
  if (!im) return 0;
  switch (msg) {
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_ERASEBKGND: {
      gdi::Color bg = GetBackgroundColor();
      // Returning 0 reports that nothing was erased, here because there is no colour or no DC.
      if (bg == gdi::kNoColor || !w) return 0;
      auto* dc = reinterpret_cast<gdi::DC*>(w);
      dc->FillSolidRect(dc->GetClipBox(), bg);
      return 1;
    }
    case WM_PAINT:
      // Constructing the PaintDC is the whole job: it erases if needed and marks the area as
      // painted.
      if (im->plain) PaintDC dc(this);
      return 0;
    case WM_SETTEXT: {
      im->text = l ? platform::WString(reinterpret_cast<const char16_t*>(l)) : platform::WString();
      if (im->screen) im->screen->SetCaption(gdi::detail::ToQString(im->text));
      return 1;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char16_t*>(l);
      if (!buf || w == 0) return 0;
      // The size in w counts the closing zero. With w = 5 and a text of 7 characters, 4 are
      // copied, buf[4] becomes 0 and 4 is returned.
      size_t n = std::min<size_t>(im->text.size(), w - 1);
      std::copy_n(im->text.data(), n, buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(im->text.size());
    case WM_SETFONT:
      if (w) im->font = *reinterpret_cast<const gdi::Font*>(w);
      if (l) Invalidate();
      return 0;
    // Points into the record, so it is valid no longer than the record and changes with the next
    // WM_SETFONT.
    case WM_GETFONT: return reinterpret_cast<LRESULT>(&im->font);
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Unhandled, they go up to the parent.
      if ((im->style & WS_CHILD) && im->parent) return im->parent->SendMessage(msg, w, l);
      return 0;
    default: return 0;
  }
}

bool Window::PreTranslateMessage(MSG&) { return false; }

// The base handlers below mostly just call Default, so an override that does not call its base
// suppresses the standard handling. Here a result of -1 also cancels creation.
int Window::OnCreate(CreateStruct&) { return static_cast<int>(Default()); }
void Window::OnDestroy() { Default(); }
void Window::OnPaint() { Default(); }
bool Window::OnEraseBkgnd(gdi::DC&) { return Default() != 0; }
void Window::OnSize(uint32_t, int, int) { Default(); }
void Window::OnMove(int, int) { Default(); }
void Window::OnShowWindow(bool, uint32_t) { Default(); }
void Window::OnLButtonDown(uint32_t, Point) { Default(); }
void Window::OnLButtonUp(uint32_t, Point) { Default(); }
void Window::OnLButtonDblClk(uint32_t, Point) { Default(); }
void Window::OnMouseMove(uint32_t, Point) { Default(); }
void Window::OnKeyDown(uint32_t, uint32_t, uint32_t) { Default(); }
void Window::OnKeyUp(uint32_t, uint32_t, uint32_t) { Default(); }
void Window::OnChar(uint32_t, uint32_t, uint32_t) { Default(); }
void Window::OnSetFocus(Window*) { Default(); }
void Window::OnKillFocus(Window*) { Default(); }
void Window::OnTimer(uint32_t) { Default(); }
void Window::OnActivate(uint32_t, Window*, bool) { Default(); }
void Window::OnClose() { Default(); }
void Window::OnCaptureChanged(Window*) { Default(); }
void Window::OnSettingChange(uint32_t, const char16_t*) { Default(); }
bool Window::OnHelpInfo() { return Default() != 0; }
void Window::OnInitMenuPopup(Menu*, uint32_t, bool) { Default(); }
void Window::DrawItem(DRAWITEMSTRUCT&) {}

// Splits wParam into id and code: 0x00030065 gives id 101 and code 3. With a control handle in
// lParam, the control gets the first chance through OnChildNotify; if it declines, or for a menu,
// the command goes to OnCmdMsg.
bool Window::OnCommand(WPARAM wParam, LPARAM lParam) {
  uint32_t id = LoWord(wParam);
  int code = static_cast<int>(HiWord(wParam));
  Handle control = static_cast<Handle>(lParam);
  if (!control) {
    // Menus and accelerators.
    code = CN_COMMAND;
  } else if (Window* c = FromHandle(control)) {
    LRESULT r = 0;
    if (c != this && c->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return true;
  }
  return OnCmdMsg(id, code, nullptr, false);
}

bool Window::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return false;
  // The sender sees its own notification first. The test against this keeps a window from
  // reflecting a message to itself.
  if (Window* c = FromHandle(header->hwndFrom); c && c != this && c->OnChildNotify(WM_NOTIFY, 0, lParam, result))
    return true;
  // Lives on the stack, so handlers may use it during the call but must not keep it.
  NotifyExtra extra{header, result};
  return OnCmdMsg(static_cast<uint32_t>(header->idFrom), header->code, &extra, false);
}

// Runs the handler mapped for the code on the control itself, and returns true so that the parent
// stops there. Command handlers take no arguments and leave *result as it was; notification
// handlers can set it.
bool Window::OnChildNotify(uint32_t msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_COMMAND) {
    uint32_t code = HiWord(wParam);
    for (auto it = reflectControl_.rbegin(); it != reflectControl_.rend(); ++it)
      if (it->first == code) {
        it->second();
        return true;
      }
  } else if (msg == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    for (auto it = reflectNotify_.rbegin(); it != reflectNotify_.rend(); ++it)
      if (it->first == header->code) {
        it->second(header, result);
        return true;
      }
  }
  return false;
}

// A child reports the gesture to its parent as a notification; a window without WS_CHILD or a
// parent sends itself WM_CONTEXTMENU. The point is converted to screen coordinates in both cases.
void Window::OnTapAndHold(Point point) {
  WindowImpl* im = impl_.get();
  if (!im) return;
  if ((im->style & WS_CHILD) && im->parent) {
    NMRGINFO info;
    info.hdr.code = GN_CONTEXTMENU;
    info.ptAction = ClientToScreen(point);
    detail::NotifyParent(im, info.hdr);
  } else {
    Point s = ClientToScreen(point);
    SendMessage(WM_CONTEXTMENU, im->handle, MakeLParam(s.x, s.y));
  }
}

// Geometry.

Rect Window::GetClientRect() const {
  // The origin is 0,0, and right and bottom equal the widget's size. A dead window gives an empty
  // rectangle.
  if (!IsAlive() || !impl_->Widget()) return {};
  QSize s = impl_->Widget()->size();
  return {0, 0, s.width(), s.height()};
}

// Screen coordinates here are relative to the enclosing Qt window, not to the display. For a
// control at 10,20 in a widget that lies at 0,24 in that window, the point 0,0 becomes 10,44.
Point Window::ClientToScreen(Point p) const {
  if (!IsAlive() || !impl_->Widget()) return p;
  QWidget* w = impl_->Widget();
  QPoint q = w->mapTo(w->window(), QPoint(p.x, p.y));
  return {q.x(), q.y()};
}

Point Window::ScreenToClient(Point p) const {
  if (!IsAlive() || !impl_->Widget()) return p;
  QWidget* w = impl_->Widget();
  QPoint q = w->mapFrom(w->window(), QPoint(p.x, p.y));
  return {q.x(), q.y()};
}

// Converting one corner is enough, as the mapping moves the rectangle without scaling it.
Rect Window::ClientToScreen(const Rect& r) const {
  Point a = ClientToScreen(r.TopLeft());
  return {a.x, a.y, a.x + r.Width(), a.y + r.Height()};
}

Rect Window::ScreenToClient(const Rect& r) const {
  Point a = ScreenToClient(r.TopLeft());
  return {a.x, a.y, a.x + r.Width(), a.y + r.Height()};
}

Rect Window::GetWindowRect() const { return ClientToScreen(GetClientRect()); }

// The position is relative to the Qt parent widget, unlike the result of GetWindowRect. Negative
// sizes become 0.
void Window::MoveWindow(int x, int y, int width, int height, bool repaint) {
  UI_THREAD_OR();
  if (!IsAlive() || !impl_->Widget()) return;
  impl_->Widget()->setGeometry(x, y, std::max(0, width), std::max(0, height));
  if (repaint) Invalidate();
}

// The SWP_NO flags switch steps off: with flags 0 the window is moved, resized, restacked and
// repainted. Position and size start from the present geometry, so a part that is switched off
// stays as it is.
bool Window::SetWindowPos(Handle insertAfter, int x, int y, int cx, int cy, uint32_t flags) {
  UI_THREAD_OR(false);
  if (!IsAlive() || !impl_->Widget()) return false;
  QWidget* w = impl_->Widget();
  QRect g = w->geometry();
  if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
  if (!(flags & SWP_NOSIZE)) g.setSize(QSize(std::max(0, cx), std::max(0, cy)));
  w->setGeometry(g);
  if (!(flags & SWP_NOZORDER)) {
    // A handle other than the special values places this window directly beneath that window,
    // which Qt does just among widgets of the same parent.
    if (insertAfter == HWND_BOTTOM) w->lower();
    else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) w->raise();
    else if (Window* after = FromHandle(insertAfter); after && after->impl_->Widget())
      w->stackUnder(after->impl_->Widget());
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  if (!(flags & SWP_NOREDRAW)) Invalidate();
  return true;
}

// Returns whether the style bit was set before. WM_SHOWWINDOW goes out when that bit changes,
// ahead of the change to the widget, so a handler still finds the old state on screen.
bool Window::ShowWindow(int command) {
  UI_THREAD_OR(false);
  if (!IsAlive()) return false;
  WindowImpl* im = impl_.get();
  bool was = (im->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  if (show) im->style |= WS_VISIBLE;
  else im->style &= ~WS_VISIBLE;
  if (was != show) Core::Get().Dispatch(im, WM_SHOWWINDOW, show ? 1 : 0, 0);
  // The handler of WM_SHOWWINDOW may have destroyed the window.
  if (!IsAlive()) return was;
  if (im->screen) {
    if (!show) {
      im->screen->hide();
    } else {
      if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) im->screen->showMinimized();
      else im->screen->show();
      // Showing also activates, except for the commands that ask for no activation or a minimised
      // window.
      if (command != SW_SHOWNA && command != SW_MINIMIZE && command != SW_SHOWMINIMIZED)
        Core::Get().Activate(im);
    }
  } else if (QWidget* w = im->Widget()) {
    w->setVisible(show);
    // A popup shares its parent widget with other windows and must be raised to be seen above
    // them.
    if (show && im->popup) w->raise();
  }
  return was;
}

// Turning it off also stops a hold already being timed, so no late tap-and-hold follows.
void Window::SetLongPressIsTapAndHold(bool on) {
  if (WindowImpl* im = impl_.get()) {
    im->longPressHolds = on;
    if (!on && im->holdTimer) im->holdTimer->stop();
  }
}

// A child is visible if its own bit is set and its parents are visible too, up to a screen that is
// shown and not minimised. An owned popup is judged by its own bit alone.
bool Window::IsWindowVisible() const {
  if (!IsAlive() || !impl_->Widget()) return false;
  if (!(impl_->style & WS_VISIBLE)) return false;
  if (impl_->screen) return impl_->screen->isVisible() && !impl_->screen->isMinimized();
  Window* p = impl_->parent;
  if ((impl_->style & WS_CHILD) && p) return p->IsWindowVisible();
  return true;
}

// Returns whether the window was disabled before, not whether the call succeeded.
bool Window::EnableWindow(bool enable) {
  UI_THREAD_OR(false);
  if (!IsAlive()) return false;
  bool wasDisabled = !impl_->enabled;
  impl_->enabled = enable;
  if (enable) impl_->style &= ~WS_DISABLED;
  else impl_->style |= WS_DISABLED;
  if (!impl_->topLevel && impl_->Widget()) impl_->Widget()->setEnabled(enable);
  // Equality here means a change: a disabled window (true) being enabled (true), or an enabled one
  // (false) being disabled (false). Repeating the present state sends nothing.
  if (wasDisabled == enable) SendMessage(WM_ENABLE, enable ? 1 : 0);
  return wasDisabled;
}

bool Window::IsWindowEnabled() const { return IsAlive() && impl_->enabled; }

// Turning redraw off lets many changes be made without repainting; turning it on again invalidates
// the whole client area, since the parts changed meanwhile are not tracked. Each call with false
// needs a later one with true.
void Window::SetRedraw(bool redraw) {
  UI_THREAD_OR();
  if (!IsAlive()) return;
  impl_->redraw = redraw;
  SendMessage(WM_SETREDRAW, redraw ? 1 : 0);
  if (QWidget* w = impl_->Widget()) {
    w->setUpdatesEnabled(redraw);
    if (redraw) Invalidate();
  }
}

void Window::SetWindowText(platform::WStringView text) {
  UI_THREAD_OR();
  if (!IsAlive()) return;
  // The view need not end in a zero, but the receiver of WM_SETTEXT reads up to one.
  platform::WString copy(text);
  SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

// Asks by message, so a control can answer with its own text. For 5 characters the buffer holds 6;
// WM_GETTEXT fills in 5 and the zero, and the resize drops the spare place.
platform::WString Window::GetWindowText() const {
  if (!IsAlive()) return {};
  auto* self = const_cast<Window*>(this);
  LRESULT n = self->SendMessage(WM_GETTEXTLENGTH);
  platform::WString out(static_cast<size_t>(n) + 1, u'\0');
  LRESULT got = self->SendMessage(WM_GETTEXT, out.size(), reinterpret_cast<LPARAM>(out.data()));
  out.resize(static_cast<size_t>(std::max<LRESULT>(0, got)));
  return out;
}

int Window::GetWindowTextLength() const {
  return IsAlive() ? static_cast<int>(const_cast<Window*>(this)->SendMessage(WM_GETTEXTLENGTH)) : 0;
}

void Window::SetFont(const gdi::Font& font, bool redraw) {
  UI_THREAD_OR();
  if (!IsAlive()) return;
  // Sends the address of the caller's font; the call is synchronous, and the default handling
  // copies the font before it returns.
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(&font), redraw ? 1 : 0);
}

gdi::Font Window::GetFont() const { return IsAlive() ? impl_->font : gdi::Font::System(); }

uint32_t Window::GetStyle() const {
  if (!IsAlive()) return 0;
  uint32_t s = impl_->style;
  // Without a screen, the visible bit follows the widget, which may be shown or hidden other than
  // by ShowWindow. isHidden looks at the widget's own state, so a child in a hidden parent can
  // still count as visible.
  if (impl_->Widget() && !impl_->screen) {
    if (impl_->Widget()->isHidden()) s &= ~WS_VISIBLE;
    else s |= WS_VISIBLE;
  }
  return s;
}

uint32_t Window::GetExStyle() const { return IsAlive() ? impl_->exStyle : 0; }

bool Window::ModifyStyle(uint32_t remove, uint32_t add) {
  if (!IsAlive()) return false;
  uint32_t before = impl_->style;
  // Bits in both masks end up set. Style 0x5 with remove 0x4 and add 0x2 gives 0x3.
  impl_->style = (impl_->style & ~remove) | add;
  if ((remove & WS_VISIBLE) || (add & WS_VISIBLE)) ShowWindow((add & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
  if ((remove & WS_DISABLED) || (add & WS_DISABLED)) EnableWindow(!(add & WS_DISABLED));
  if (before != impl_->style) SendMessage(detail::kStyleChangedMessage, before, static_cast<LPARAM>(impl_->style));
  return before != impl_->style;
}

uint32_t Window::GetDlgCtrlID() const { return IsAlive() ? impl_->id : 0; }
void Window::SetDlgCtrlID(uint32_t id) {
  if (IsAlive()) impl_->id = id;
}

// For an owned popup or top-level window this is the owner, not just a WS_CHILD parent.
Window* Window::GetParent() const { return IsAlive() ? impl_->parent : nullptr; }

// Climbs as long as the window is a child, so it stops at a popup and returns that, not the
// popup's owner.
Window* Window::GetTopLevel() const {
  const Window* w = this;
  while (w && w->IsAlive() && (w->impl_->style & WS_CHILD) && w->impl_->parent) w = w->impl_->parent;
  return const_cast<Window*>(w);
}

// Looks at direct children, not deeper ones; if an id occurs twice, the first in the list wins.
Window* Window::GetDlgItem(uint32_t id) const {
  if (!IsAlive()) return nullptr;
  for (Window* c : impl_->children)
    if (c->IsAlive() && c->impl_->id == id) return c;
  return nullptr;
}

std::vector<Window*> Window::GetChildren() const { return IsAlive() ? impl_->children : std::vector<Window*>{}; }

// Swaps the object behind an existing control: this object takes over the record, and with it the
// handle, widget, text and timers. The object must not have a window yet and must be of the same
// kind as the one it replaces.
bool Window::SubclassDlgItem(uint32_t id, Window* parent) {
  UI_THREAD_OR(false);
  if (IsAlive() || !parent) return false;
  Window* old = parent->GetDlgItem(id);
  if (!old || old->ControlKind() != ControlKind() || old == this) return false;
  impl_ = std::move(old->impl_);
  impl_->self = this;
  // The new object belongs to the caller, so PostNcDestroy must not delete it.
  impl_->frameworkOwned = false;
  // Replaced in place, which keeps the order of the children.
  for (Window*& c : parent->impl_->children)
    if (c == old) c = this;
  // The framework's object for the control has nothing left to own.
  delete old;
  return true;
}

// Painting.

void Window::Invalidate(bool erase) { InvalidateRect(nullptr, erase); }

// A null rect means the whole client area. Areas add up in one rectangle until painted, and a
// request to erase is not undone by a later call without one.
void Window::InvalidateRect(const Rect* rect, bool erase) {
  UI_THREAD_OR();
  if (!IsAlive() || !impl_->Widget()) return;
  Rect r = rect ? rect->Intersect(GetClientRect()) : GetClientRect();
  if (r.IsEmpty()) return;
  impl_->invalid = impl_->invalid.Union(r);
  impl_->eraseNeeded = impl_->eraseNeeded || erase;
  // A scrolled control (list, tree, multi-line edit) shows its content in
  // its viewport; its frame, header and scroll bars repaint themselves when
  // they change. Updating the whole control would repaint those and, as the
  // frame is not opaque, the parent's picture under it too.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(impl_->Widget())) {
    QWidget* view = area->viewport();
    // From window to viewport coordinates: with the viewport at 1,25, a rectangle at 1,30 moves to
    // 0,5. It is then cut to the viewport.
    QRect inView = QRect(r.left, r.top, r.Width(), r.Height()).translated(-view->pos()) & view->rect();
    if (!inView.isEmpty()) view->update(inView);
    return;
  }
  impl_->Widget()->update(r.left, r.top, r.Width(), r.Height());
}

void Window::ValidateRect(const Rect* rect) {
  if (!IsAlive()) return;
  // The invalid area is dropped as a whole or kept as a whole: a rect that covers part of it
  // changes nothing.
  if (!rect || rect->Intersect(impl_->invalid) == impl_->invalid) impl_->invalid = {};
}

void Window::UpdateWindow() {
  UI_THREAD_OR();
  if (!IsAlive() || !impl_->Widget()) return;
  // repaint() paints before it returns, while update() would wait for the event loop.
  if (impl_->Widget()->isVisible()) impl_->Widget()->repaint();
}

void Window::SetBackgroundColor(gdi::Color color) {
  if (IsAlive()) impl_->cls.background = color;
}

// A toolkit control takes the colour of its parent, and so on upwards to a window that is plain or
// has no parent, so it blends in with what is around it.
gdi::Color Window::GetBackgroundColor() const {
  if (!IsAlive()) return gdi::kNoColor;
  if (!impl_->plain && impl_->parent) return impl_->parent->GetBackgroundColor();
  return impl_->cls.background;
}

// Capture, focus and activation.

Window* Window::SetCapture() {
  UI_THREAD_OR(nullptr);
  if (!IsAlive()) return nullptr;
  Core& core = Core::Get();
  Window* old = FromHandle(core.capture);
  // Set before the former holder is told, so its handler already sees the new one through
  // GetCapture.
  core.capture = impl_->handle;
  // The window the stylus went down on has it already.
  if (core.pressed != impl_->handle && impl_->Widget()) impl_->Widget()->grabMouse();
  if (old && old != this) old->SendMessage(WM_CAPTURECHANGED, 0, static_cast<LPARAM>(impl_->handle));
  return old;
}

bool Window::ReleaseCapture() {
  Core& core = Core::Get();
  Window* old = FromHandle(core.capture);
  // Cleared before the message goes out: a handler that calls ReleaseCapture again finds no
  // holder, and the calls do not recurse.
  core.capture = 0;
  if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
  if (old) old->SendMessage(WM_CAPTURECHANGED, 0, 0);
  return true;
}

Window* Window::GetCapture() { return FromHandle(Core::Get().capture); }

Window* Window::SetFocus() {
  UI_THREAD_OR(nullptr);
  // Read before the focus moves, as it is the return value. It may be null.
  Window* old = GetFocus();
  if (IsAlive() && impl_->Widget()) {
    QWidget* w = impl_->Widget();
    if (auto* proxy = w->focusProxy()) w = proxy;
    w->setFocus(Qt::OtherFocusReason);
  }
  return old;
}

Window* Window::GetFocus() {
  Core& core = Core::Get();
  QWidget* f = QApplication::focusWidget();
  // Qt reports no focus widget while the program is not active; the active window still remembers
  // which of its widgets had it.
  if (!f) {
    if (WindowImpl* top = core.ActiveTop(); top && top->screen) f = top->screen->focusWidget();
  }
  WindowImpl* impl = f ? core.WindowOfWidget(f) : nullptr;
  return impl && impl->alive ? impl->self : nullptr;
}

Window* Window::GetActiveWindow() {
  WindowImpl* top = Core::Get().ActiveTop();
  return top && top->alive ? top->self : nullptr;
}

// Can be called on a child: its top-level window is the one activated.
void Window::SetForegroundWindow() {
  if (!IsAlive()) return;
  Window* top = GetTopLevel();
  if (top && top->IsAlive()) Core::Get().Activate(top->impl_.get());
}

// Timers.

uint32_t Window::SetTimer(uint32_t id, uint32_t ms) {
  UI_THREAD_OR(0);
  if (!IsAlive() || !impl_->Widget()) return 0;
  // A reference to the map's slot, so the timer made below is stored there. Setting an id that
  // exists restarts the same timer with the new period.
  QTimer*& t = impl_->timers[id];
  if (!t) {
    t = new QTimer(impl_->Widget());
    // The callback holds no share in the record, so a running timer does not keep a destroyed
    // window's data in memory.
    std::weak_ptr<WindowImpl> weak = impl_;
    QObject::connect(t, &QTimer::timeout, t, [weak, id] {
      auto impl = weak.lock();
      if (impl && impl->alive) Core::Get().PostTimer(impl.get(), id);
    });
  }
  // Periods under 10 ms count as 10 before the clock converts them. The result is held between 1
  // and INT32_MAX, since QTimer takes an int and a 0 would fire without pause.
  auto real = std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::Real(std::max<uint32_t>(ms, 10)));
  t->start(static_cast<int>(std::clamp<int64_t>(real.count(), 1, INT32_MAX)));
  return id;
}

bool Window::KillTimer(uint32_t id) {
  if (!IsAlive()) return false;
  auto it = impl_->timers.find(id);
  if (it == impl_->timers.end()) return false;
  it->second->stop();
  // Deleted later because the call may come from this timer's own timeout.
  it->second->deleteLater();
  impl_->timers.erase(it);
  return true;
}

// The search begins at the parent, so a frame window does not find itself.
Window* Window::GetParentFrame() const {
  for (Window* w = GetParent(); w; w = w->GetParent())
    if (dynamic_cast<FrameWindow*>(w)) return w;
  return nullptr;
}

// Device contexts.

PaintDC::PaintDC(Window* window) : window_(window) {
  WindowImpl* im = window ? window->Impl() : nullptr;
  if (!im || !im->alive) return;
  // Drawing goes to the backing bitmap, not to the widget. The Window object must outlive this DC,
  // whose destructor uses it again.
  EnsureBacking(im);
  SelectBitmap(&im->backing);
  SelectFont(im->font);
  gdi::Color bg = window->GetBackgroundColor();
  SetBkColor(bg == gdi::kNoColor ? gdi::Rgb(255, 255, 255) : bg);
  bool erase = false;
  // Within a widget's paint event the area and erase flag come from that event. Outside one they
  // come from the record, and if nothing is invalid the whole client area is painted.
  if (im->paint) {
    paint_ = im->paint->update;
    erase = im->paint->erase;
    // Cleared so that a second PaintDC in the same event does not wipe what the first one drew.
    im->paint->erase = false;
    im->paint->painted = true;
  } else {
    paint_ = im->invalid.IsEmpty() ? window->GetClientRect() : im->invalid;
    erase = im->eraseNeeded;
    im->invalid = {};
    im->eraseNeeded = false;
  }
  // Set before the erase, because the default WM_ERASEBKGND fills the clip box and so leaves the
  // rest of the bitmap alone.
  SetClipRect(paint_);
  // The cast to gdi::DC* comes first since the receiver turns wParam back into that type; the
  // address of the derived object might differ.
  if (erase) Core::Get().Dispatch(im, WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<gdi::DC*>(this)), 0);
}

PaintDC::~PaintDC() {
  WindowImpl* im = window_ ? window_->Impl() : nullptr;
  // Outside a paint event the widget must be told to show the bitmap. Inside one this is skipped,
  // as it would ask for another paint each time.
  if (im && im->alive && !im->paint && im->Widget())
    im->Widget()->update(paint_.left, paint_.top, paint_.Width(), paint_.Height());
}

// For drawing at any time: it sets no clip, erases nothing and leaves the invalid area as it is.
ClientDC::ClientDC(Window* window) : window_(window) {
  WindowImpl* im = window ? window->Impl() : nullptr;
  if (!im || !im->alive) return;
  EnsureBacking(im);
  SelectBitmap(&im->backing);
  SelectFont(im->font);
}

ClientDC::~ClientDC() {
  WindowImpl* im = window_ ? window_->Impl() : nullptr;
  // The area drawn is not recorded, so the whole widget is updated.
  if (im && im->alive && im->Widget()) im->Widget()->update();
}

}  // namespace ui
