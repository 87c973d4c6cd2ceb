/*
 * Stacks control bars along the top and bottom of a frame's client area, and routes commands and
 * accelerator keys. A command passes from the active view to the frame's own map and on to the
 * application until one takes it; a matching key press becomes a WM_COMMAND to the frame itself.
 * The bars are held as plain pointers in the order they were added, and each size change lays them
 * out again in that order.
 */
#include "platform/ui/FrameWindow.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/detail/Core.h"

namespace ui {

// Both flags are ignored: a bar asks for the size its window has now, so its height survives each
// layout.
Size ControlBar::CalcFixedLayout(bool, bool) {
  Rect r = GetWindowRect();
  return {r.Width(), r.Height()};
}

Size ControlBar::CalcDynamicLayout(int, uint32_t) { return CalcFixedLayout(false, true); }

FrameWindow::FrameWindow() = default;

bool FrameWindow::LoadFrame(uint32_t resourceId, uint32_t style, Window* parent) {
  platform::WString title;
  Resources::LoadString(resourceId, title);
  accelerators_ = Resources::LoadAccelerators(resourceId);
  return CreateEx(0, u"", title, style & ~WS_CHILD, Rect{}, parent, 0);
}

void FrameWindow::AddControlBar(ControlBar* bar) {
  // A bar listed twice would take its height from the free area twice.
  if (bar && std::find(bars_.begin(), bars_.end(), bar) == bars_.end()) bars_.push_back(bar);
}

void FrameWindow::RemoveControlBar(ControlBar* bar) { bars_.erase(std::remove(bars_.begin(), bars_.end(), bar), bars_.end()); }

void FrameWindow::RecalcLayout() {
  // In a 240 by 320 client area a top bar 26 high gets 0 to 26, then a bottom bar 24 high gets 296
  // to 320.
  Rect free = GetClientRect();
  for (ControlBar* bar : bars_) {
    if (!bar->IsAlive() || !bar->IsWindowVisible()) continue;
    Size s = bar->CalcFixedLayout(false, true);
    if (s.cx == 0 && s.cy == 0) continue;
    if (bar->DocksAtBottom()) {
      bar->MoveWindow(free.left, free.bottom - s.cy, free.Width(), s.cy);
      free.bottom -= s.cy;
    } else {
      bar->MoveWindow(free.left, free.top, free.Width(), s.cy);
      free.top += s.cy;
    }
  }
}

Rect FrameWindow::GetFreeClientRect() const {
  Rect free = GetClientRect();
  for (ControlBar* bar : bars_) {
    if (!bar->IsAlive() || !bar->IsWindowVisible()) continue;
    Size s = bar->CalcFixedLayout(false, true);
    if (bar->DocksAtBottom()) free.bottom -= s.cy;
    else free.top += s.cy;
  }
  return free;
}

bool FrameWindow::OnCmdMsg(uint32_t id, int code, void* extra, bool probe) {
  // The test against this keeps a frame that is its own active view from calling itself without
  // end.
  if (activeView_ && activeView_ != this && activeView_->IsAlive() && activeView_->OnCmdMsg(id, code, extra, probe))
    return true;
  if (DispatchOwnMap(id, code, extra, probe)) return true;
  Application* app = Application::Current();
  return app && app->OnCmdMsg(id, code, extra, probe);
}

bool FrameWindow::PreTranslateMessage(MSG& msg) {
  if (msg.message != WM_KEYDOWN || accelerators_.empty()) return false;
  // Accelerators only serve the frame's own windows, not a dialog's.
  Window* target = Window::FromHandle(msg.hwnd);
  if (!target || target->GetTopLevel() != this) return false;
  Qt::KeyboardModifiers mods = detail::Core::Get().modifiers;
  bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier;
  for (const Accelerator& a : accelerators_) {
    if (a.key != msg.wParam) continue;
    // Modifiers must match exactly: Ctrl+Shift+S does not fire an entry for Ctrl+S.
    if (((a.flags & FCONTROL) != 0) != ctrl || ((a.flags & FSHIFT) != 0) != shift || ((a.flags & FALT) != 0) != alt)
      continue;
    SendMessage(WM_COMMAND, MakeWParam(a.command, 1), 0);
    return true;
  }
  return false;
}

void FrameWindow::OnSize(uint32_t type, int cx, int cy) {
  Window::OnSize(type, cx, cy);
  RecalcLayout();
}

void FrameWindow::OnDestroy() {
  Window::OnDestroy();
  Application* app = Application::Current();
  if (app && app->GetMainWindow() == this) PostQuitMessage(0);
}

}  // namespace ui
