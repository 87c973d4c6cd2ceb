#pragma once
// The window base of every page, dialog, bar and control. A window has a
// handle that is never reused, a parent, an id, a style, a text and a font;
// it receives its messages through WindowProc, which hands the standard
// ones to the virtual On... handlers and the rest to the message map. A
// handler that wants the framework's own processing calls the base
// handler, which calls Default().
//
// Windows live on the user-interface thread. Other threads only post
// (Window::Post, thread-safe, in order, dropped when the target is gone)
// or call through CallOnUiThread; in debug builds every other call from
// another thread is refused and traced.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Text.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Notify.h"
#include "platform/ui/Styles.h"

namespace ui {

namespace detail {
struct WindowImpl;
struct WidgetBuilder;
class Core;
}  // namespace detail

class Window;

struct CreateStruct {
  uint32_t exStyle = 0;
  platform::WString className;  // a class registered with RegisterWindowClass, or empty
  platform::WString text;
  uint32_t style = 0;
  Rect rect;                     // parent client coordinates (children) or screen coordinates
  Window* parent = nullptr;
  uint32_t id = 0;
};

// Window classes: what PreCreateWindow may choose (background, double
// clicks). RegisterWindowClass is false when the name is taken.
struct WindowClass {
  platform::WString name;
  uint32_t style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  gdi::Color background = gdi::kNoColor;  // kNoColor: no erasing
};
bool RegisterWindowClass(const WindowClass& cls);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

constexpr uint32_t SWP_NOSIZE = 0x1;
constexpr uint32_t SWP_NOMOVE = 0x2;
constexpr uint32_t SWP_NOZORDER = 0x4;
constexpr uint32_t SWP_NOREDRAW = 0x8;
constexpr uint32_t SWP_NOACTIVATE = 0x10;
constexpr uint32_t SWP_SHOWWINDOW = 0x40;
constexpr uint32_t SWP_HIDEWINDOW = 0x80;
// insertAfter values of SetWindowPos.
constexpr Handle HWND_TOP = 0;
constexpr Handle HWND_BOTTOM = 1;
constexpr Handle HWND_TOPMOST = static_cast<Handle>(-1);

class Window : public CommandTarget {
 public:
  Window();
  ~Window() override;  // destroys the window when it still exists

  // Creation. rect is in the parent's client coordinates for WS_CHILD,
  // otherwise in screen coordinates (the 240 x 320 screen). A window
  // without WS_CHILD and without a parent is a top-level window: it fills
  // the screen's work area between the navigation bar and the menu strip
  // unless rect says otherwise.
  bool Create(platform::WStringView text, uint32_t style, const Rect& rect, Window* parent, uint32_t id);
  bool CreateEx(uint32_t exStyle, platform::WStringView className, platform::WStringView text, uint32_t style,
                const Rect& rect, Window* parent, uint32_t id);
  bool DestroyWindow();
  // The window exists (created and not destroyed).
  bool IsAlive() const;

  Handle GetSafeHwnd() const;
  static Window* FromHandle(Handle h);
  // Safe from any thread.
  static bool IsWindow(Handle h);

  // Messages. Send runs the target's WindowProc at once (user-interface
  // thread). Post queues it; the queue keeps the order of all posts and
  // drops a message whose window is gone.
  LRESULT SendMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  static LRESULT Send(Handle h, uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  static bool Post(Handle h, uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Posts with a copy of text (lParam points to it, NUL-terminated, while
  // the message is handled): how threads hand text to windows.
  static bool PostText(Handle h, uint32_t msg, WPARAM wParam, platform::WStringView text);
  static bool PostBytes(Handle h, uint32_t msg, WPARAM wParam, std::string_view bytes);
  // Sends to every child (and, with deep, to their children too).
  void SendMessageToDescendants(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0, bool deep = false);

  virtual LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam);
  // The framework's processing of the message being handled.
  LRESULT Default();
  // Input messages (stylus, keys) before they are dispatched: asked for
  // the target window and each of its parents up to the top-level window;
  // true swallows the message.
  virtual bool PreTranslateMessage(MSG& msg);

  // Geometry.
  Rect GetClientRect() const;
  Rect GetWindowRect() const;  // screen coordinates
  void MoveWindow(int x, int y, int width, int height, bool repaint = true);
  void MoveWindow(const Rect& rect, bool repaint = true) { MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint); }
  bool SetWindowPos(Handle insertAfter, int x, int y, int cx, int cy, uint32_t flags);
  Point ClientToScreen(Point p) const;
  Rect ClientToScreen(const Rect& r) const;
  Point ScreenToClient(Point p) const;
  Rect ScreenToClient(const Rect& r) const;

  bool ShowWindow(int command);
  bool IsWindowVisible() const;
  // A window that times its own presses (a keypad) takes no long press as
  // tap and hold: it gets every release. A right click still is one.
  void SetLongPressIsTapAndHold(bool on);
  bool EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  void SetRedraw(bool redraw);

  void SetWindowText(platform::WStringView text);
  platform::WString GetWindowText() const;
  int GetWindowTextLength() const;
  void SetFont(const gdi::Font& font, bool redraw = true);
  gdi::Font GetFont() const;

  uint32_t GetStyle() const;
  uint32_t GetExStyle() const;
  bool ModifyStyle(uint32_t remove, uint32_t add);
  uint32_t GetDlgCtrlID() const;
  void SetDlgCtrlID(uint32_t id);

  Window* GetParent() const;
  // The top-level window this window belongs to (itself for a top-level).
  Window* GetTopLevel() const;
  Window* GetDlgItem(uint32_t id) const;
  template <class T>
  T* GetDlgItemAs(uint32_t id) const {
    return dynamic_cast<T*>(GetDlgItem(id));
  }
  std::vector<Window*> GetChildren() const;
  // Makes this object the window of child id (created by a template or by
  // the framework): the object takes over the child's handle, state and
  // place; the framework's object for it is released. Both must be of the
  // same control kind (an Edit for an edit, ...). False otherwise.
  bool SubclassDlgItem(uint32_t id, Window* parent);

  // Painting: Invalidate marks the area for the next WM_PAINT; UpdateWindow
  // paints what is marked at once.
  void Invalidate(bool erase = true);
  void InvalidateRect(const Rect* rect, bool erase = true);
  void ValidateRect(const Rect* rect);
  void UpdateWindow();
  void RedrawWindow() {
    Invalidate(true);
    UpdateWindow();
  }
  // The background the framework erases with (kNoColor: none).
  void SetBackgroundColor(gdi::Color color);
  gdi::Color GetBackgroundColor() const;

  // Stylus capture and focus.
  Window* SetCapture();
  static bool ReleaseCapture();
  static Window* GetCapture();
  Window* SetFocus();
  static Window* GetFocus();
  static Window* GetActiveWindow();
  void SetForegroundWindow();

  // Timers count clock time (platform::Clock): ms is scaled with the clock.
  uint32_t SetTimer(uint32_t id, uint32_t ms);
  bool KillTimer(uint32_t id);

  // The command routing of the frame this window belongs to.
  Window* GetParentFrame() const;

  // A window the framework created for the program (template controls,
  // message boxes): deleted by the framework once it is destroyed.
  void SetFrameworkOwned();
  // The framework's own state of the window (opaque outside platform/ui).
  detail::WindowImpl* Impl() const { return impl_.get(); }

 protected:
  // May change the creation values (style, class); false cancels creation.
  virtual bool PreCreateWindow(CreateStruct& cs);
  // Standard messages. Each default calls Default().
  virtual int OnCreate(CreateStruct& cs);
  virtual void OnDestroy();
  // After the window and its children are gone (the last message).
  virtual void PostNcDestroy();
  virtual void OnPaint();
  virtual bool OnEraseBkgnd(gdi::DC& dc);
  virtual void OnSize(uint32_t type, int cx, int cy);
  virtual void OnMove(int x, int y);
  virtual void OnShowWindow(bool show, uint32_t status);
  virtual void OnLButtonDown(uint32_t flags, Point point);
  virtual void OnLButtonUp(uint32_t flags, Point point);
  virtual void OnLButtonDblClk(uint32_t flags, Point point);
  virtual void OnMouseMove(uint32_t flags, Point point);
  virtual void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags);
  virtual void OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags);
  virtual void OnChar(uint32_t ch, uint32_t repeat, uint32_t flags);
  virtual void OnSetFocus(Window* oldWindow);
  virtual void OnKillFocus(Window* newWindow);
  virtual void OnTimer(uint32_t id);
  virtual void OnActivate(uint32_t state, Window* other, bool minimized);
  virtual void OnClose();
  virtual void OnCaptureChanged(Window* newCapture);
  virtual void OnSettingChange(uint32_t flags, const char16_t* section);
  // F1 or the help command: true when handled.
  virtual bool OnHelpInfo();
  // Before a popup menu opens (update-UI runs after this).
  virtual void OnInitMenuPopup(Menu* popup, uint32_t index, bool systemMenu);
  // WM_COMMAND: control notifications go to the control first (reflection),
  // then everything goes through OnCmdMsg. True when handled.
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_NOTIFY: reflected to the sending control first, then the map.
  virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A control's own handling of the notifications it sends (message
  // reflection): true keeps the parent from seeing them.
  virtual bool OnChildNotify(uint32_t msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Tap and hold (a long press or a right click) at point (client
  // coordinates). The default sends GN_CONTEXTMENU to the parent (after
  // reflection) for a child window and WM_CONTEXTMENU to a top-level one.
  virtual void OnTapAndHold(Point point);
  // Owner-drawn rows and buttons call this on the control itself.
  virtual void DrawItem(DRAWITEMSTRUCT& dis);

  // Messages without a virtual handler (the program's own numbers, ...).
  using MessageFn = std::function<LRESULT(WPARAM, LPARAM)>;
  void MapMessage(uint32_t msg, MessageFn fn);
  // The control's own handlers of its notifications (reflection).
  void MapReflectNotify(int code, NotifyFn fn);
  void MapReflectControl(uint32_t code, CommandFn fn);

  // What a derived control class builds under the hood; the default is a
  // window the program paints itself.
  virtual void BuildWidget(detail::WidgetBuilder& builder);
  // Control kind for SubclassDlgItem (0: plain window).
  virtual int ControlKind() const { return 0; }


 private:
  friend class detail::Core;
  friend struct detail::WindowImpl;
  friend class PaintDC;
  friend class ClientDC;
  LRESULT Dispatch(uint32_t msg, WPARAM wParam, LPARAM lParam);

  std::shared_ptr<detail::WindowImpl> impl_;
  std::vector<std::pair<uint32_t, MessageFn>> messageMap_;
  std::vector<std::pair<int, NotifyFn>> reflectNotify_;
  std::vector<std::pair<uint32_t, CommandFn>> reflectControl_;
};

// Drawing in WM_PAINT: erases the marked area when asked (WM_ERASEBKGND) and
// clips to it; the picture reaches the screen when the handler returns.
class PaintDC : public gdi::DC {
 public:
  explicit PaintDC(Window* window);
  ~PaintDC() override;
  const Rect& PaintRect() const { return paint_; }

 private:
  Window* window_;
  Rect paint_;
};

// Drawing outside WM_PAINT; shown when the object goes.
class ClientDC : public gdi::DC {
 public:
  explicit ClientDC(Window* window);
  ~ClientDC() override;

 private:
  Window* window_;
};

// A call that a worker thread needs the user-interface thread for (a
// modal dialog): the user-interface thread runs fn when it next handles
// messages, also inside modal loops, and the worker waits for the result.
// On the user-interface thread fn runs at once. While the user-interface
// thread waits in WaitForWorker, such calls get refusedResult instead.
intptr_t CallOnUiThread(std::function<intptr_t()> fn, intptr_t refusedResult);
// The user-interface thread waits until done() holds, looking every stepMs
// of clock time; meanwhile calls from workers are refused (see above), so a
// worker that needs the user-interface thread cannot block the wait.
void WaitForWorker(const std::function<bool()>& done, uint32_t stepMs = 100);
bool IsUiThread();

}  // namespace ui
