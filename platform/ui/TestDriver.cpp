/*
 * Plays the user in tests: a script of expected steps answers dialogs, message boxes and popup
 * menus, and other methods send mouse and key events straight to the widgets. When a modal dialog
 * starts, it is logged and a call is queued into its own event loop; that call takes the first
 * matching step, removes it, and acts on the dialog. Messages and menus are looked up at once, in
 * the call that would have shown them. Whatever no step expects is recorded as a failure and given
 * a default answer or cancelled, so the run does not hang.
 */
#include "platform/ui/TestDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/core/Debug.h"
#include "platform/core/FileIO.h"
#include "platform/gdi/QtBridge.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/detail/Core.h"
#include "platform/ui/detail/Keys.h"

namespace ui {
namespace {

std::string Narrow(platform::WStringView t) { return platform::Utf16ToUtf8(t); }

// The answer when the script gives none, chosen to commit to as little as the buttons allow: a
// yes/no box gets No, and types not listed get Cancel.
int DefaultAnswer(uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
  }
}

QWidget* WidgetOf(Window& w) { return w.Impl() ? w.Impl()->Widget() : nullptr; }

// The innermost widget at a point of the window and the point in it.
QWidget* TargetAt(Window& w, Point p, QPoint& local) {
  QWidget* base = WidgetOf(w);
  if (!base) return nullptr;
  QWidget* target = base->childAt(QPoint(p.x, p.y));
  // No child lies at the point, so the window's own widget receives the event.
  if (!target) target = base;
  local = target->mapFrom(base, QPoint(p.x, p.y));
  return target;
}

}  // namespace

namespace {

// An id of 0 or an empty text acts as a wildcard in FindStep, so a step made with neither matches
// anything of its kind.
Step MakeStep(Step::Kind kind, uint32_t id, platform::WStringView text) {
  Step s;
  s.kind = kind;
  s.id = id;
  s.text = platform::WString(text);
  return s;
}

}  // namespace

Step Step::ForDialog(uint32_t dialogId) { return MakeStep(Kind::Dialog, dialogId, {}); }
Step Step::ForCaption(platform::WStringView captionPart) { return MakeStep(Kind::Dialog, 0, captionPart); }
Step Step::ForMessage(uint32_t textId) { return MakeStep(Kind::Message, textId, {}); }
Step Step::ForMessageText(platform::WStringView textPart) { return MakeStep(Kind::Message, 0, textPart); }
Step Step::ForMenu() { return MakeStep(Kind::Menu, 0, {}); }

Step& Step::Then(std::function<void(Dialog&)> fn) {
  act = std::move(fn);
  return *this;
}
Step& Step::Press(uint32_t buttonId) {
  // Press and Answer set the same field, so the later call wins. Zero counts as no answer.
  answer = static_cast<int>(buttonId);
  return *this;
}
Step& Step::Answer(int button) {
  answer = button;
  return *this;
}
Step& Step::Choose(uint32_t commandId) {
  command = commandId;
  return *this;
}
Step& Step::LetRun(uint32_t ms) {
  letRun = true;
  timeoutMs = ms;
  return *this;
}
Step& Step::Snapshot(std::string artifactName) {
  snapshot = std::move(artifactName);
  return *this;
}
Step& Step::ChooseFile(platform::WStringView devicePath) {
  // Copied, because the step runs later, when the caller's text may be gone. The step has room for
  // one action, so this replaces one given through Then.
  platform::WString path(devicePath);
  // Through the dialog's own controls, as a user chooses.
  act = [path](Dialog& d) {
    d.SetDlgItemText(kFileNameEdit, path);
    d.PressButton(IDOK);
  };
  return *this;
}

TestDriver::TestDriver() {
  detail::Core& core = detail::Core::Get();
  if (core.driver) Fail("a second test driver");
  core.driver = this;
  // Each driver gets a new number. Calls queued by an earlier driver compare it and drop out.
  serial_ = ++core.driverSerial;
}

TestDriver::~TestDriver() {
  // The core may already be gone at shutdown, and another driver may have taken the place; neither
  // case must be touched.
  if (detail::Core* core = detail::Core::Existing(); core && core->driver == this) core->driver = nullptr;
}

TestDriver& TestDriver::Expect(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

std::vector<TestDriver::Event> TestDriver::LogOf(Event::Kind kind) const {
  std::vector<Event> out;
  for (const Event& e : log_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

// Only records and prints the failure; it neither throws nor stops, so the test has to look at the
// failures itself.
void TestDriver::Fail(std::string what) {
  platform::DebugOutput("ui test driver: " + what);
  failures_.push_back(std::move(what));
}

// Returns the first step that fits, not just the front one, so a waiting dialog step does not
// block a message step behind it. With a caption step "Save" ahead of a step for dialog 100,
// dialog 100 titled "Save As" takes the caption step. The text match is a case-sensitive search
// for a part.
int TestDriver::FindStep(Step::Kind kind, uint32_t id, platform::WStringView text) const {
  for (size_t i = 0; i < steps_.size(); ++i) {
    const Step& s = steps_[i];
    if (s.kind != kind) continue;
    if (s.id && s.id != id) continue;
    if (!s.text.empty() && text.find(s.text) == platform::WString::npos) continue;
    return static_cast<int>(i);
  }
  return -1;
}

void TestDriver::OnModalStarted(Dialog& dialog) {
  log_.push_back({Event::Kind::Dialog, dialog.TemplateId(), dialog.GetWindowText(), {}, 0, 0, {}, {}});
  Handle h = dialog.GetSafeHwnd();
  // Queued calls carry the handle and look the dialog up here, so none of them holds a pointer to
  // a dialog that has ended.
  open_[h] = &dialog;
  // The caption is kept from the start, so OnModalEnded can match by the text the dialog opened
  // with.
  unrun_[&dialog] = dialog.GetWindowText();
  QueueDialogSteps(h);
}

// The steps run from the loop the dialog starts, and only while this driver
// is still the one installed.
void TestDriver::QueueDialogSteps(Handle h) {
  uint64_t serial = serial_;
  QMetaObject::invokeMethod(
      &detail::Core::Get(),
      [this, h, serial] {
        // Checked before any member is used, because this driver may have been destroyed while the
        // call waited in the queue.
        if (detail::Core::Get().driverSerial == serial && detail::Core::Get().driver) RunDialogSteps(h);
      },
      Qt::QueuedConnection);
}

void TestDriver::OnModalEnded(Dialog& dialog) {
  // A dialog that ended by itself before its turn came (a progress dialog
  // whose job was quick) has used up the step that only let it run.
  if (auto it = unrun_.find(&dialog); it != unrun_.end()) {
    int i = FindStep(Step::Kind::Dialog, dialog.TemplateId(), it->second);
    // Only a LetRun step is used up this way. Any other step stays in the script, since its action
    // never ran.
    if (i >= 0 && steps_[static_cast<size_t>(i)].letRun) steps_.erase(steps_.begin() + i);
    unrun_.erase(it);
  }
  // Searched by dialog rather than by handle, and every entry for that dialog is removed.
  for (auto it = open_.begin(); it != open_.end();)
    it = it->second == &dialog ? open_.erase(it) : std::next(it);
}

// Handles one step for a dialog per call, and queues itself again while the dialog stays open.
void TestDriver::RunDialogSteps(Handle h) {
  auto open = open_.find(h);
  // The dialog may have closed between the queuing and this call.
  if (open == open_.end() || !Window::IsWindow(h)) return;
  Dialog* d = open->second;
  if (d->IsEnded()) return;
  // From here on the dialog has had its turn, so OnModalEnded must not take a second step on its
  // behalf.
  unrun_.erase(d);
  platform::WString caption = d->GetWindowText();
  int i = FindStep(Step::Kind::Dialog, d->TemplateId(), caption);
  if (i < 0) {
    Fail("unexpected dialog " + std::to_string(d->TemplateId()) + " \"" + Narrow(caption) + "\" closed");
    // Cancelled so that its loop ends and the test can go on to report the failure.
    d->EndDialog(IDCANCEL);
    return;
  }
  // Copied and removed before the action runs. The action may open another dialog or a message
  // box, which searches and shortens the same list, and then the index would no longer fit.
  Step step = steps_[static_cast<size_t>(i)];
  steps_.erase(steps_.begin() + i);
  if (!step.snapshot.empty()) SavePng(*d, ArtifactPath(step.snapshot));
  // A step that lets the dialog run performs no action and presses nothing; it only sets a time
  // limit.
  if (step.letRun) {
    uint32_t id = d->TemplateId();
    uint64_t serial = serial_;
    QTimer::singleShot(static_cast<int>(step.timeoutMs), &detail::Core::Get(), [this, h, id, serial] {
      if (detail::Core::Get().driverSerial != serial || !detail::Core::Get().driver) return;
      auto open = open_.find(h);
      // A dialog that finished in time is no longer open under this handle, and the timer then
      // does nothing.
      if (open == open_.end() || !Window::IsWindow(h) || open->second->IsEnded()) return;
      Dialog* still = open->second;
      Fail("dialog " + std::to_string(id) + " did not end in time");
      still->EndDialog(IDCANCEL);
    });
    return;
  }
  // Looks the dialog up afresh each time, because the action or the button press may have ended it
  // or destroyed it.
  auto stillOpen = [this, h]() -> Dialog* {
    auto it = open_.find(h);
    return it != open_.end() && Window::IsWindow(h) && !it->second->IsEnded() ? it->second : nullptr;
  };
  if (step.act) step.act(*d);
  if (step.answer) {
    if (Dialog* again = stillOpen()) again->PressButton(static_cast<uint32_t>(step.answer));
  }
  // A button may leave the dialog open, for example when its OK finds bad input. The next matching
  // step then gets its turn; if there is none, the dialog counts as unexpected and is cancelled.
  if (stillOpen()) QueueDialogSteps(h);
}

// Returns the button to report, or -1 when the box must really be shown because its step wants a
// picture. In that case the answer comes through a dialog step put into the script here.
int TestDriver::AnswerMessageBox(platform::WStringView text, platform::WStringView caption, uint32_t type,
                                 uint32_t textId) {
  Event e{Event::Kind::Message, textId, platform::WString(text), platform::WString(caption), type, 0, {}, {}};
  int i = FindStep(Step::Kind::Message, textId, text);
  if (i < 0) {
    Fail("unexpected message " + std::to_string(textId) + " \"" + Narrow(text) + "\"");
    e.result = DefaultAnswer(type);
  } else {
    Step step = steps_[static_cast<size_t>(i)];
    steps_.erase(steps_.begin() + i);
    e.result = step.answer ? step.answer : DefaultAnswer(type);
    if (!step.snapshot.empty()) {
      // Shown as the dialog it is, pictured, then answered.
      Step shown = Step::ForDialog(kMessageBoxDialogId).Snapshot(step.snapshot).Press(static_cast<uint32_t>(e.result));
      // What the script does while the box is open (a call ending meanwhile).
      shown.act = step.act;
      // Put at the front so that FindStep meets it before any other dialog step that might fit the
      // box.
      steps_.insert(steps_.begin(), shown);
      // Logged here because this path returns early; the log already holds the button that will be
      // pressed.
      log_.push_back(e);
      return -1;
    }
  }
  log_.push_back(e);
  return static_cast<int>(e.result);
}

uint32_t TestDriver::AnswerPopupMenu(Menu& menu, Point, Window*, Rect place) {
  Event e{Event::Kind::Menu, 0, {}, {}, 0, 0, menu.Items(), place};
  int i = FindStep(Step::Kind::Menu, 0, {});
  uint32_t chosen = 0;
  if (i < 0) {
    Fail("unexpected popup menu");
  } else {
    chosen = steps_[static_cast<size_t>(i)].command;
    steps_.erase(steps_.begin() + i);
    // Zero stands for closing the menu without a choice, so there is nothing to check.
    if (chosen) {
      uint32_t state = menu.GetMenuState(chosen, MF_BYCOMMAND);
      // A user could not pick an item that is missing or greyed, so the script may not either: it
      // counts as a failure and as no choice.
      if (state == kMenuItemNotFound || (state & (MF_GRAYED | MF_DISABLED))) {
        Fail("menu command " + std::to_string(chosen) + " is not available");
        chosen = 0;
      }
    }
  }
  e.id = chosen;
  e.result = chosen;
  log_.push_back(e);
  return chosen;
}

void TestDriver::RecordBeep(uint32_t type) { log_.push_back({Event::Kind::Beep, type, {}, {}, type, 0, {}, {}}); }

namespace {

// The event is delivered before this returns, and its handler may delete the target. Callers that
// send more than one event therefore guard the widget with a QPointer.
void SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons,
               uint64_t stamp) {
  QPointF global = target->mapToGlobal(QPointF(local));
  QPointF inWindow = target->mapTo(target->window(), QPointF(local));
  QMouseEvent e(type, QPointF(local), inWindow, global, button, buttons, Qt::NoModifier);
  e.setTimestamp(stamp);
  QApplication::sendEvent(target, &e);
}

}  // namespace

namespace {

// The button is the one that changed, while buttons are those still held after the event, so a
// release names the left button with none held.
struct MouseStep {
  QEvent::Type type;
  Qt::MouseButton button;
  Qt::MouseButtons buttons;
};
constexpr MouseStep kDown{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton};
constexpr MouseStep kUp{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton};
constexpr MouseStep kDouble{QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton};

// Sends the steps to the widget under the point, as long as it exists;
// afterFirst runs between the first step and the others.
void Gesture(Window& window, Point p, std::initializer_list<MouseStep> steps, uint64_t& stamp,
                    const std::function<void(QWidget*)>& afterFirst = nullptr) {
  QPoint local;
  QWidget* t = TargetAt(window, p, local);
  if (!t) return;
  QPointer<QWidget> guard(t);
  bool first = true;
  for (const MouseStep& s : steps) {
    // An earlier step may have closed the window and taken the widget with it.
    if (!guard) return;
    // The stamp is the driver's own counter, passed by reference, so times keep rising from one
    // gesture to the next.
    SendMouse(t, s.type, local, s.button, s.buttons, stamp++);
    if (first && afterFirst && guard) afterFirst(t);
    first = false;
  }
}

}  // namespace

void TestDriver::Tap(Window& window, Point p) { Gesture(window, p, {kDown, kUp}, stamp_); }
namespace {

// The widget under a point of the window's screen; null without a screen.
QWidget* ScreenTarget(Window& window, Point p, QPoint& local) {
  // The screen belongs to the top-level window, so here the point counts from the screen's corner,
  // not from the given window's.
  Window* top = window.GetTopLevel();
  QWidget* screen = top && top->Impl() ? top->Impl()->screen.data() : nullptr;
  if (!screen) return nullptr;
  QWidget* t = screen->childAt(QPoint(p.x, p.y));
  if (!t) t = screen;
  local = t->mapFrom(screen, QPoint(p.x, p.y));
  return t;
}

}  // namespace

void TestDriver::TapScreen(Window& window, Point p) {
  QPoint local;
  QWidget* t = ScreenTarget(window, p, local);
  if (!t) {
    Fail("TapScreen on a window without a screen");
    return;
  }
  QPointer<QWidget> guard(t);
  SendMouse(t, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton, stamp_++);
  // The press alone may close the screen, and then no release is sent.
  if (guard) SendMouse(t, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton, stamp_++);
}

namespace {

// The widget the stylus went down on: it gets the release wherever that is,
// as the toolkit's mouse grab gives it.
QPointer<QWidget>& ScreenPressTarget() {
  // Shared by PressScreen and ReleaseScreen across calls. It turns null by itself when the widget
  // is deleted.
  static QPointer<QWidget> target;
  return target;
}

}  // namespace

void TestDriver::PressScreen(Window& window, Point p) {
  QPoint local;
  QWidget* t = ScreenTarget(window, p, local);
  // Set even when null, so an earlier press without a release is forgotten.
  ScreenPressTarget() = t;
  if (t)
    SendMouse(t, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton, stamp_++);
  else
    Fail("PressScreen on a window without a screen");
}

void TestDriver::ReleaseScreen(Window& window, Point p) {
  QPoint local;
  QWidget* under = ScreenTarget(window, p, local);
  // Falls back to the widget under the point when nothing was pressed or the pressed widget is
  // gone.
  QWidget* t = ScreenPressTarget() ? ScreenPressTarget().data() : under;
  ScreenPressTarget() = nullptr;
  if (!t) {
    Fail("ReleaseScreen on a window without a screen");
    return;
  }
  // The position was worked out for the widget under the point, so it is redone for the pressed
  // one. A button whose top is at 290, released at y 100, gets y -190 and can tell that the
  // release was outside it.
  if (t != under) local = t->mapFrom(t->window(), QPoint(p.x, p.y));
  SendMouse(t, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton, stamp_++);
}

void TestDriver::HoverScreen(Window& window, Point p) {
  QPoint local;
  QWidget* t = ScreenTarget(window, p, local);
  if (!t) {
    Fail("HoverScreen on a window without a screen");
    return;
  }
  // The mouse comes onto the widget and moves on it, no button down.
  QPointer<QWidget> guard(t);
  QEnterEvent enter(QPointF(local), t->mapTo(t->window(), QPointF(local)), t->mapToGlobal(QPointF(local)));
  QApplication::sendEvent(t, &enter);
  if (guard) SendMouse(t, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton, stamp_++);
}

void TestDriver::LeaveScreen(Window& window, Point p) {
  QPoint local;
  // Without a screen nothing is sent, and no failure is recorded either.
  if (QWidget* t = ScreenTarget(window, p, local)) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t, &leave);
  }
}

Rect TestDriver::OkButtonOf(Window& window) const {
  Window* top = window.GetTopLevel();
  detail::ScreenWidget* screen = top && top->Impl() ? top->Impl()->screen.data() : nullptr;
  QRect r = screen ? screen->OkRect() : QRect();
  // An empty rectangle means there is no screen or no button on it. Otherwise the inclusive Qt
  // edges become exclusive ones.
  return r.isEmpty() ? Rect{} : Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void TestDriver::Press(Window& window, Point p) { Gesture(window, p, {kDown}, stamp_); }
void TestDriver::Release(Window& window, Point p) { Gesture(window, p, {kUp}, stamp_); }
// Follows Qt's own order, in which the second press arrives as a double-click event instead of a
// press.
void TestDriver::DoubleTap(Window& window, Point p) { Gesture(window, p, {kDown, kUp, kDouble, kUp}, stamp_); }

void TestDriver::RightClick(Window& window, Point p) {
  Gesture(window, p,
          {{QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton},
           {QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton}},
          stamp_);
}

void TestDriver::LongPress(Window& window, Point p) {
  // The hold elapses at once.
  Gesture(window, p, {kDown, kUp}, stamp_, [](QWidget* t) {
    detail::Core& core = detail::Core::Get();
    detail::WindowImpl* impl = core.WindowOfWidget(t);
    if (!impl || !impl->alive) return;
    // Stopped so that the real timer cannot report the same hold again.
    if (impl->holdTimer) impl->holdTimer->stop();
    impl->holdFired = true;
    // Set before the release follows, and before the message goes out, since its handler may run
    // code of any length.
    impl->suppressClick = true;
    // Uses the hold's recorded start point rather than the point given to LongPress.
    core.Dispatch(impl, detail::kTapAndHoldMessage, 0, MakeLParam(impl->holdStart.x(), impl->holdStart.y()));
  });
}

void TestDriver::Drag(Window& window, Point from, Point to, int steps) {
  QPoint local;
  QWidget* t = TargetAt(window, from, local);
  if (!t) return;
  // All events go to the widget that was pressed, even when the path leaves it, as with a real
  // mouse grab.
  QPointer<QWidget> guard(t);
  QWidget* base = WidgetOf(window);
  SendMouse(t, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton, stamp_++);
  for (int i = 1; i <= steps && guard; ++i) {
    // Whole-number steps that end exactly on the target: from 0 to 10 in 4 steps gives 2, 5, 7 and
    // 10. With 0 steps there is only a press and a release.
    QPoint p(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    SendMouse(t, QEvent::MouseMove, t->mapFrom(base, p), Qt::NoButton, Qt::LeftButton, stamp_++);
  }
  if (guard) SendMouse(t, QEvent::MouseButtonRelease, t->mapFrom(base, QPoint(to.x, to.y)), Qt::LeftButton,
                       Qt::NoButton, stamp_++);
}

namespace {

QWidget* KeyTarget(Window& window) {
  QWidget* w = WidgetOf(window);
  if (!w) return nullptr;
  // An editable combo box takes its typing in the inner line edit, so keys must go there.
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) return combo->lineEdit();
  // A widget that hands its focus on gets its keys through that proxy.
  return w->focusProxy() ? w->focusProxy() : w;
}

}  // namespace

void TestDriver::Key(Window& window, uint32_t vk, bool control, bool shift) {
  QWidget* t = KeyTarget(window);
  if (!t) return;
  QPointer<QWidget> guard(t);
  Qt::KeyboardModifiers mods;
  if (control) mods |= Qt::ControlModifier;
  if (shift) mods |= Qt::ShiftModifier;
  // With Control held the event carries no text, so a shortcut is not also typed as a character.
  QString text = control ? QString() : detail::TextOfKey(vk, shift);
  QKeyEvent down(QEvent::KeyPress, detail::ToolkitKeyOf(vk), mods, text);
  down.setTimestamp(stamp_++);
  QApplication::sendEvent(t, &down);
  // The key press may have closed the window, as Enter or Escape can, and then there is no release
  // to send.
  if (!guard) return;
  QKeyEvent up(QEvent::KeyRelease, detail::ToolkitKeyOf(vk), mods, text);
  up.setTimestamp(stamp_++);
  QApplication::sendEvent(t, &up);
}

void TestDriver::TypeToFocus(platform::WStringView text) {
  QWidget* t = QApplication::focusWidget();
  if (!t) {
    // The application may have no focus widget, for instance when none of its windows is active,
    // so the active screen's own is tried.
    if (detail::WindowImpl* top = detail::Core::Get().ActiveTop(); top && top->screen) t = top->screen->focusWidget();
  }
  if (!t) {
    Fail("nothing has the focus to type into");
    return;
  }
  for (char16_t c : text) {
    // Key code 0 means that only the text counts; a widget that acts on key codes sees nothing it
    // knows.
    QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    e.setTimestamp(stamp_++);
    QApplication::sendEvent(t, &e);
  }
}

void TestDriver::Type(Window& window, platform::WStringView text) {
  for (char16_t c : text) {
    // Looked up again for each character, because handling one may change or remove the widget.
    QWidget* t = KeyTarget(window);
    if (!t) return;
    // Letters of either case share one code: "c" and "C" both give Key_A plus 2, and only the
    // capital carries Shift. Other characters keep 0 and are known by their text.
    int key = 0;
    if (c >= u'a' && c <= u'z') key = Qt::Key_A + (c - u'a');
    else if (c >= u'A' && c <= u'Z') key = Qt::Key_A + (c - u'A');
    else if (c >= u'0' && c <= u'9') key = Qt::Key_0 + (c - u'0');
    else if (c == u' ') key = Qt::Key_Space;
    QKeyEvent e(QEvent::KeyPress, key, (c >= u'A' && c <= u'Z') ? Qt::ShiftModifier : Qt::NoModifier,
                QString(QChar(c)));
    e.setTimestamp(stamp_++);
    QApplication::sendEvent(t, &e);
  }
}

void TestDriver::SetText(Window& control, platform::WStringView text) {
  QWidget* w = WidgetOf(control);
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->lineEdit()) {
      combo->lineEdit()->setText(gdi::detail::ToQString(text));
    } else {
      // A combo box without an edit field can only choose an existing entry, so the text is looked
      // up in its list.
      int i = combo->findText(gdi::detail::ToQString(text));
      if (i >= 0) SelectComboItem(static_cast<ComboBox&>(control), i);
    }
  } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
    line->setText(gdi::detail::ToQString(text));
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    // Each "\r\n" becomes a single "\n", so the editor does not get an extra break: "a\r\nb" turns
    // into two lines. A "\r" on its own is kept.
    QString q;
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) q += QChar(text[i]);
    plain->setPlainText(q);
  } else {
    Fail("SetText on a window that is no edit");
  }
}

void TestDriver::Click(Window& button) {
  Rect r = button.GetClientRect();
  Tap(button, r.Center());
}

void TestDriver::SelectComboItem(ComboBox& combo, int index) {
  auto* c = qobject_cast<QComboBox*>(WidgetOf(combo));
  if (!c || index < 0 || index >= c->count()) {
    Fail("combo item " + std::to_string(index) + " missing");
    return;
  }
  // Qt signals the index change only if the index differs.
  c->setCurrentIndex(index);
  // Qt sends this only for a choice by the user, so it is sent by hand; it goes out even when the
  // item was already current.
  emit c->activated(index);
}

void TestDriver::TapListItem(ListControl& list, int row, int column) {
  // Scrolled into view first, because a tap needs a point that lies inside the list's visible
  // area.
  list.EnsureVisible(row);
  Rect r = column == 0 ? list.GetItemRect(row, LVIR_LABEL) : list.GetSubItemRect(row, column);
  if (r.IsEmpty()) {
    Fail("list row " + std::to_string(row) + " missing");
    return;
  }
  Tap(list, r.Center());
}

void TestDriver::DoubleTapListItem(ListControl& list, int row) {
  list.EnsureVisible(row);
  Rect r = list.GetItemRect(row, LVIR_LABEL);
  if (r.IsEmpty()) {
    Fail("list row " + std::to_string(row) + " missing");
    return;
  }
  DoubleTap(list, r.Center());
}

void TestDriver::TapHeader(ListControl& list, int column) {
  auto* view = qobject_cast<QTreeView*>(WidgetOf(list));
  if (!view || view->isHeaderHidden()) {
    Fail("list without header");
    return;
  }
  QHeaderView* h = view->header();
  // The middle of the column in the header's scrolled coordinates: a section at 40 that is 60 wide
  // is tapped at x 70.
  QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
  // In Qt's scrolling views the viewport, not the view itself, receives the mouse.
  QWidget* t = h->viewport();
  SendMouse(t, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, stamp_++);
  SendMouse(t, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, stamp_++);
}

void TestDriver::TapTreeItem(TreeControl& tree, TreeItem item) {
  // As with list rows, the item must be in view before its rectangle can be tapped.
  tree.EnsureVisible(item);
  Rect r = tree.GetItemRect(item);
  if (r.IsEmpty()) {
    Fail("tree item missing");
    return;
  }
  Tap(tree, r.Center());
}

void TestDriver::PressBarButton(ToolBar& bar, int index) {
  Rect r = bar.GetItemRect(index);
  // An empty rectangle is taken to mean that the bar has no such button to tap.
  if (r.IsEmpty()) {
    Fail("bar button " + std::to_string(index) + " missing");
    return;
  }
  Tap(bar, r.Center());
}

void TestDriver::Pump() { PumpMessages(); }

// Turns the event loop by hand until the condition holds. The condition is tested before the
// clock, so one that already holds succeeds even with a limit of 0. The time is checked only
// between rounds, so a slow handler can overrun the limit.
bool TestDriver::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents();
    // Idle work has to be run here, since this loop stands in for the application's own.
    detail::Core::Get().RunIdle();
    // A short rest keeps the wait from using a whole processor core and lets worker threads run.
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Sleeps without handling any events, so the worker's call is still waiting in the queue when this
// returns.
bool TestDriver::HoldUntilAWorkerCalls(uint32_t timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!detail::Core::Get().HasPendingCalls()) {
    if (timer.elapsed() > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string TestDriver::ArtifactPath(const std::string& name) {
  const char* root = std::getenv("KALUMO_BINARY_DIR");
  // A variable that is unset or empty means the current directory. An error in making the folder
  // is ignored here and shows up later when the file cannot be written.
  std::filesystem::path dir = std::filesystem::path(root && *root ? root : ".") / "artifacts";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return (dir / (name + ".png")).string();
}

namespace {

// A top-level window's whole screen; a child as it shows inside its screen.
QPixmap Picture(Window& window) {
  detail::WindowImpl* impl = window.Impl();
  if (!impl || !impl->alive) return {};
  if (impl->screen) {
    // With the drop lists open over it, as the user sees the screen.
    QWidget* screen = impl->screen.data();
    QPixmap picture = screen->grab();
    QPainter painter(&picture);
    // A drop list is a top-level window of its own, so the screen's picture lacks it. Only visible
    // popups that belong to this screen are painted in, at their place on it.
    for (QWidget* popup : QApplication::topLevelWidgets()) {
      if (!popup->isVisible() || !(popup->windowType() == Qt::Popup) || !popup->parentWidget() ||
          popup->parentWidget()->window() != screen)
        continue;
      painter.drawPixmap(screen->mapFromGlobal(popup->geometry().topLeft()), popup->grab());
    }
    return picture;
  }
  QWidget* w = impl->Widget();
  if (!w) return {};
  QWidget* top = w->window();
  // Cut out of the whole window's picture, so the child appears with whatever lies behind or over
  // it.
  return top->grab(QRect(w->mapTo(top, QPoint(0, 0)), w->size()));
}

}  // namespace

// Makes the window draw itself, so its paint code runs, without writing a file.
bool TestDriver::Paint(Window& window) { return !Picture(window).isNull(); }

bool TestDriver::SavePng(Window& window, const std::string& hostPath) {
  QPixmap picture = Picture(window);
  if (picture.isNull()) return false;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Encoded in memory first, so a picture that cannot be encoded never touches the file on disk.
  if (!picture.toImage().save(&buffer, "PNG")) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path(), ec);
  return platform::WriteFileAtomically(hostPath, png.constData(), static_cast<size_t>(png.size()));
}

}  // namespace ui
