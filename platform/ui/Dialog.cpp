/*
 * Turns a dialog template into a live window and runs it, modal or modeless. DoModal and
 * CreateModeless both go through CreateFromTemplate, which converts dialog units with the cached
 * base units of the template's font, makes the controls and sends WM_INITDIALOG, so that
 * OnInitDialog can fill them. Enter, Esc and the close request become commands that end in OnOK or
 * OnCancel, and from there in EndDialog. The flags modal_ and ended_ and the pointer loop_ tie
 * EndDialog to DoModal: program code may end the dialog early, so DoModal tests ended_ before
 * showing the window and again before entering the loop.
 */
#include "platform/ui/Dialog.h"

#include <QEventLoop>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Static.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/detail/Core.h"
#include "platform/ui/detail/DriverHooks.h"

namespace ui {
namespace {

// Multiplies in 64 bits and adds half the divisor, so a non-negative value rounds to the nearest:
// 7 units at a base width of 5 give (35 + 2) / 4 = 9.
int MulDiv(int a, int b, int c) { return static_cast<int>((static_cast<int64_t>(a) * b + c / 2) / c); }

// The caller owns the new object. A Custom item gets a plain Window; SipPref items are filtered
// out before this call.
Window* MakeControl(const DialogItem& item) {
  switch (item.cls) {
    case ControlClass::Button: return new Button();
    case ControlClass::Edit: return new Edit();
    case ControlClass::Static: return new Static();
    case ControlClass::ComboBox: return new ComboBox();
    case ControlClass::ListView: return new ListControl();
    case ControlClass::TreeView: return new TreeControl();
    case ControlClass::Progress: return new ProgressBar();
    default: return new Window();
  }
}

bool IsTabStop(Window* w) {
  return w->IsAlive() && (w->GetStyle() & WS_TABSTOP) && (w->GetStyle() & WS_VISIBLE) && w->IsWindowEnabled();
}

}  // namespace

Dialog::Dialog(const DialogTemplate& tmpl, Window* parent) : tmpl_(&tmpl), parent_(parent) {
  MapCommand(IDOK, [this] { OnOK(); });
  MapCommand(IDCANCEL, [this] { OnCancel(); });
}

// A null template is tolerated here: DoModal then returns -1 and CreateModeless returns false.
Dialog::Dialog(uint32_t templateId, Window* parent) : tmpl_(Resources::FindDialog(templateId)), parent_(parent) {
  MapCommand(IDOK, [this] { OnOK(); });
  MapCommand(IDCANCEL, [this] { OnCancel(); });
}

Dialog::~Dialog() {
  // Done while the Dialog part still exists; from the base destructor, virtual calls would no
  // longer reach Dialog's overrides.
  if (IsAlive()) DestroyWindow();
}

int Dialog::ControlKind() const { return detail::kDialogKind; }

namespace {

gdi::Font FontOf(const DialogTemplate& tmpl) {
  return gdi::Font::Make(tmpl.fontFace ? tmpl.fontFace : u"Tahoma",
                         gdi::Font::HeightFromPoints(tmpl.fontPoints > 0 ? tmpl.fontPoints : 8));
}

Size MeasureBaseUnits(const gdi::Font& font) {
  gdi::DC dc;
  dc.SelectFont(font);
  // The dialog base unit: the average width of the 52 letters, rounded.
  int letters = dc.GetTextExtent(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx;
  // Adding 26, half of 52, rounds the average: 290 pixels give 316 / 52 = 6. The lower bound of 1
  // keeps either unit from becoming zero.
  return {std::max(1, (letters + 26) / 52), std::max(1, dc.GetTextMetrics().height)};
}

// Measured once per font: the program's templates use a handful of fonts,
// and a font's metrics do not change while it runs.
Size BaseUnitsOf(const gdi::Font& font) {
  static std::mutex mutex;
  static std::vector<std::pair<gdi::Font, Size>> known;
  // Held while measuring too, so two threads that ask for the same new font add one entry between
  // them.
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& [f, base] : known)
    if (f == font) return base;
  Size base = MeasureBaseUnits(font);
  known.emplace_back(font, base);
  return base;
}

// Converts the edges, not the width and height, so controls that share an edge in dialog units
// share it in pixels. With a base of 6 by 13, {7, 7, 57, 21} becomes {11, 11, 86, 34}.
Rect MapWithBase(const Rect& r, Size base) {
  return {MulDiv(r.left, base.cx, 4), MulDiv(r.top, base.cy, 8), MulDiv(r.right, base.cx, 4),
          MulDiv(r.bottom, base.cy, 8)};
}

}  // namespace

// Until CreateFromTemplate has set base_, it is 4 by 8 and the units map to pixels one to one.
Rect Dialog::MapDialogRect(const Rect& r) const { return MapWithBase(r, base_); }

Rect Dialog::MapTemplateRect(const DialogTemplate& tmpl, const Rect& r) {
  return MapWithBase(r, BaseUnitsOf(FontOf(tmpl)));
}

bool Dialog::CreateFromTemplate(Window* parent, bool child, uint32_t extraStyle) {
  if (!tmpl_) return false;
  gdi::Font font = FontOf(*tmpl_);
  base_ = BaseUnitsOf(font);
  uint32_t style = tmpl_->style | extraStyle;
  Rect rect;
  if (child) {
    style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD;
    rect = MapDialogRect({0, 0, tmpl_->cx, tmpl_->cy});
  } else {
    style &= ~WS_CHILD;
  }
  // Created without WS_VISIBLE even if the template has it; the callers show the window after the
  // controls exist and OnInitDialog has run.
  if (!CreateEx(0, u"", tmpl_->caption ? tmpl_->caption : u"", style & ~WS_VISIBLE, rect, parent, tmpl_->id))
    return false;
  SetBackgroundColor(gdi::GetSysColor(gdi::COLOR_STATIC));
  SetFont(font, false);
  // Controls made below take the font from here instead of each setting it.
  if (QWidget* w = Impl()->Widget()) detail::ApplyFont(w, font);
  // Enter falls back to IDOK; a BS_DEFPUSHBUTTON among the items replaces it, and the last one
  // wins.
  defId_ = IDOK;
  for (const DialogItem& item : tmpl_->items) {
    // This item makes no window. It only sets the flag that edits read through HasSipPref when
    // their focus changes.
    if (item.cls == ControlClass::SipPref) {
      sipPref_ = true;
      continue;
    }
    Rect r = MapDialogRect({item.x, item.y, item.x + item.cx, item.y + item.cy});
    Window* control = MakeControl(item);
    platform::WString className = item.cls == ControlClass::Custom && item.className ? item.className : u"";
    if (!control->CreateEx(item.exStyle, className, item.text ? item.text : u"", item.style | WS_CHILD, r, this,
                           item.id)) {
      // A control that cannot be created is dropped and the dialog goes on without it, so
      // GetDlgItem callers must expect null.
      delete control;
      continue;
    }
    control->SetFrameworkOwned();
    control->SetFont(font, false);
    if (item.cls == ControlClass::Static && item.imageId) static_cast<Static*>(control)->SetBitmapResource(item.imageId);
    if (item.cls == ControlClass::Button && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) defId_ = item.id;
  }
  if (!child) SetDoneButton(GetDlgItem(IDOK) == nullptr);
  LRESULT focusDefault = SendMessage(WM_INITDIALOG, 0, 0);
  // A true result from OnInitDialog asks for the default focus. The handler may also have ended or
  // destroyed the dialog, hence the two tests.
  if (focusDefault && IsAlive() && !ended_) NextDlgCtrl();
  return IsAlive();
}

bool Dialog::CreateModeless(Window* parent, uint32_t extraStyle) {
  modal_ = false;
  ended_ = false;
  parent_ = parent;
  owner_ = parent;
  bool child = ((tmpl_ ? tmpl_->style : 0) | extraStyle) & WS_CHILD;
  if (!CreateFromTemplate(parent, child, extraStyle)) return false;
  // Without WS_VISIBLE in the template or the extra style the window stays hidden, and the caller
  // has to show it.
  if (tmpl_ && ((tmpl_->style | extraStyle) & WS_VISIBLE)) ShowWindow(SW_SHOW);
  return true;
}

intptr_t Dialog::DoModal() {
  detail::Core& core = detail::Core::Get();
  if (!core.CheckThread("DoModal") || IsAlive() || !tmpl_) return -1;
  Window* owner = parent_ ? parent_->GetTopLevel() : nullptr;
  if (!owner && core.app) owner = core.app->GetMainWindow();
  if (owner && !owner->IsAlive()) owner = nullptr;
  owner_ = owner;
  // Remembered so that an owner that was already disabled, for instance by another dialog, is not
  // enabled when this one closes.
  bool ownerEnabled = owner && owner->IsWindowEnabled();
  if (owner) owner->EnableWindow(false);
  modal_ = true;
  ended_ = false;
  // The result if the loop is left without a call of EndDialog.
  result_ = IDCANCEL;
  core.modalStack.push_back(this);
  if (!CreateFromTemplate(owner, false, 0)) {
    core.modalStack.pop_back();
    if (owner && ownerEnabled) owner->EnableWindow(true);
    modal_ = false;
    return -1;
  }
  if (!ended_) {
    // Set before the window is shown, because Qt does not apply a changed modality to a window
    // that is already visible.
    if (Impl()->screen) Impl()->screen->setWindowModality(Qt::ApplicationModal);
    ShowWindow(SW_SHOW);
    if (core.driver) core.driver->OnModalStarted(*this);
    // Showing the window and the driver's hook can both run code that calls EndDialog. With loop_
    // still null there would be no loop to exit, so exec() must not start.
    if (!ended_ && !core.quitting) {
      QEventLoop loop;
      loop_ = &loop;
      core.modalLoops.push_back(&loop);
      loop.exec();
      core.modalLoops.erase(std::remove(core.modalLoops.begin(), core.modalLoops.end(), &loop), core.modalLoops.end());
      // The loop lives on this stack frame, so the pointer must not outlast it.
      loop_ = nullptr;
    }
  }
  if (core.driver) core.driver->OnModalEnded(*this);
  core.modalStack.erase(std::remove(core.modalStack.begin(), core.modalStack.end(), this), core.modalStack.end());
  // The owner is enabled before this dialog is hidden, so it can take the activation again.
  if (owner && owner->IsAlive() && ownerEnabled) owner->EnableWindow(true);
  if (IsAlive()) {
    ShowWindow(SW_HIDE);
    DestroyWindow();
  }
  if (owner && owner->IsAlive()) {
    // The next dialog down, or the owner, becomes active again.
    Window* next = core.modalStack.empty() ? owner : core.modalStack.back();
    if (next->IsAlive()) next->SetForegroundWindow();
  }
  modal_ = false;
  return result_;
}

// For a modal dialog this only records the result and leaves the loop; DoModal destroys the window
// afterwards. A modeless one is destroyed at once, so callers must not rely on its window after
// this.
void Dialog::EndDialog(intptr_t result) {
  result_ = result;
  ended_ = true;
  if (loop_) static_cast<QEventLoop*>(loop_)->exit(0);
  else if (!modal_ && IsAlive()) DestroyWindow();
}

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::DoDataExchange(DataExchange&) {}

// Sent as a command rather than calling OnCancel, so closing takes the same route as the Cancel
// button.
void Dialog::OnClose() { SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0); }

LRESULT Dialog::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
  return Window::WindowProc(msg, w, l);
}

bool Dialog::OnCmdMsg(uint32_t id, int code, void* extra, bool probe) {
  if (DispatchOwnMap(id, code, extra, probe)) return true;
  // Only commands and their update requests go on to the application; other notification codes
  // stop at the dialog.
  if (code != CN_COMMAND && code != CN_UPDATE_COMMAND_UI) return false;
  Application* app = Application::Current();
  return app && app->OnCmdMsg(id, code, extra, probe);
}

bool Dialog::PreTranslateMessage(MSG& msg) {
  // A child dialog leaves Enter and Esc to the top-level dialog that contains it.
  if (msg.message != WM_KEYDOWN || (GetStyle() & WS_CHILD)) return false;
  if (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE) return false;
  Window* target = FromHandle(msg.hwnd);
  if (!target || target->GetTopLevel() != this) return false;
  if (msg.wParam == VK_ESCAPE) {
    SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
    return true;
  }
  auto* edit = dynamic_cast<Edit*>(target);
  if (edit && edit->IsMultiLine() && (edit->GetStyle() & ES_WANTRETURN)) return false;
  // A focused push button takes Enter before the default button does; check boxes and radio
  // buttons let it through to the default.
  if (auto* button = dynamic_cast<Button*>(target);
      button && (button->GetButtonStyle() == BS_PUSHBUTTON || button->GetButtonStyle() == BS_DEFPUSHBUTTON)) {
    button->Click();
    return true;
  }
  Window* def = GetDlgItem(defId_);
  // A disabled default button swallows Enter. If no control has the default id the command is
  // still sent, so Enter reaches OnOK in a dialog without an IDOK button.
  if (def && !def->IsWindowEnabled()) return true;
  SendMessage(WM_COMMAND, MakeWParam(defId_, BN_CLICKED), static_cast<LPARAM>(def ? def->GetSafeHwnd() : 0));
  return true;
}

void Dialog::OnActivate(uint32_t state, Window* other, bool minimized) {
  Window::OnActivate(state, other, minimized);
  if (!IsAlive()) return;
  if (state == WA_INACTIVE) {
    Window* f = GetFocus();
    // Kept as a handle, not a pointer, because the control may be gone when the dialog is
    // activated again.
    if (f && f->GetTopLevel() == this) lastFocus_ = f->GetSafeHwnd();
  } else if (Window* f = FromHandle(lastFocus_)) {
    f->SetFocus();
  }
}

void Dialog::OnSettingChange(uint32_t flags, const char16_t* section) { Window::OnSettingChange(flags, section); }

bool Dialog::UpdateData(bool save) {
  DataExchange dx(this, save);
  try {
    DoDataExchange(dx);
  } catch (const DataExchange*) {
    return false;
  }
  return true;
}

void Dialog::SetDlgItemText(uint32_t id, platform::WStringView text) {
  if (Window* w = GetDlgItem(id)) w->SetWindowText(text);
}

platform::WString Dialog::GetDlgItemText(uint32_t id) const {
  Window* w = GetDlgItem(id);
  return w ? w->GetWindowText() : platform::WString();
}

void Dialog::SetDlgItemInt(uint32_t id, int value, bool isSigned) {
  SetDlgItemText(id, isSigned ? platform::FormatText(u"%d", value) : platform::FormatText(u"%u", static_cast<unsigned>(value)));
}

int Dialog::GetDlgItemInt(uint32_t id, bool* ok, bool isSigned) const {
  platform::WString t = GetDlgItemText(id);
  size_t i = 0;
  while (i < t.size() && t[i] == u' ') ++i;
  bool negative = false;
  if (isSigned && i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  int64_t v = 0;
  size_t digits = 0;
  // Stops once v passes INT32_MAX, so v cannot overflow: "99999999999" stops after ten digits, and
  // the digit left over makes the text invalid.
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && v <= INT32_MAX) {
    v = v * 10 + (t[i++] - u'0');
    ++digits;
  }
  while (i < t.size() && t[i] == u' ') ++i;
  // The negative range reaches one further, so "-2147483648" is accepted. A failure returns 0,
  // which only ok tells apart from a real 0.
  bool good = digits > 0 && i == t.size() && v <= (negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX});
  if (ok) *ok = good;
  if (!good) return 0;
  return static_cast<int>(negative ? -v : v);
}

void Dialog::CheckDlgButton(uint32_t id, int check) {
  if (auto* b = GetDlgItemAs<Button>(id)) b->SetCheck(check);
}

int Dialog::IsDlgButtonChecked(uint32_t id) const {
  auto* b = GetDlgItemAs<Button>(id);
  return b ? b->GetCheck() : 0;
}

// The ids must be consecutive. A check outside the range clears the whole group.
void Dialog::CheckRadioButton(uint32_t first, uint32_t last, uint32_t check) {
  for (uint32_t id = first; id <= last; ++id) CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

uint32_t Dialog::GetCheckedRadioButton(uint32_t first, uint32_t last) const {
  for (uint32_t id = first; id <= last; ++id)
    if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
  return 0;
}

void Dialog::GotoDlgCtrl(Window* control) {
  if (!control) return;
  control->SetFocus();
  if (auto* e = dynamic_cast<Edit*>(control)) e->SetSel(0, -1);
}

void Dialog::NextDlgCtrl() {
  std::vector<Window*> kids = GetChildren();
  Window* focus = GetFocus();
  auto it = std::find(kids.begin(), kids.end(), focus);
  size_t start = it == kids.end() ? 0 : static_cast<size_t>(it - kids.begin()) + 1;
  // Starts after the focused child and wraps round to it last: with four children and the focus on
  // index 2 it tries 3, 0, 1, 2. Without a focused child it starts at 0.
  for (size_t k = 0; k < kids.size(); ++k) {
    Window* w = kids[(start + k) % kids.size()];
    if (IsTabStop(w)) {
      GotoDlgCtrl(w);
      return;
    }
  }
}

void Dialog::SetDoneButton(bool shown) {
  if (IsAlive() && Impl()->screen) Impl()->screen->SetOkButton(shown);
}

void Dialog::PressButton(uint32_t id) {
  if (auto* b = GetDlgItemAs<Button>(id)) {
    b->Click();
    return;
  }
  SendMessage(WM_COMMAND, MakeWParam(id, BN_CLICKED), 0);
}

}  // namespace ui
