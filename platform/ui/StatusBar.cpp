/*
 * Places a one-line text strip along the bottom of its parent and draws it. Create makes the
 * window with a provisional height, and Reposition then fits it to the bar's own font; the same
 * method runs again on each OnSize.
 */
#include "platform/ui/StatusBar.h"

#include "platform/ui/detail/Core.h"

namespace ui {

int StatusBar::ControlKind() const { return detail::kStatusBarKind; }

int StatusBar::BarHeight() const {
  gdi::DC dc;
  dc.SelectFont(GetFont());
  return dc.GetTextMetrics().height + 6;
}

bool StatusBar::Create(uint32_t style, Window* parent, uint32_t id) {
  if (!parent || !parent->IsAlive()) return false;
  Rect pr = parent->GetClientRect();
  // The bar has no window yet, so a fresh DC's font gives the first height. Reposition corrects it
  // below.
  int h = gdi::DC().GetTextMetrics().height + 6;
  if (!CreateEx(0, u"", u"", style | WS_CHILD, Rect{0, pr.bottom - h, pr.right, pr.bottom}, parent, id)) return false;
  SetBackgroundColor(gdi::GetSysColor(gdi::COLOR_SCROLLBAR));
  Reposition();
  return true;
}

void StatusBar::SetText(platform::WStringView text) {
  SetWindowText(text);
  Invalidate();
}

void StatusBar::Reposition() {
  Window* parent = GetParent();
  if (!IsAlive() || !parent) return;
  Rect pr = parent->GetClientRect();
  int h = BarHeight();
  // Brought into the parent's coordinates to compare with the target rectangle.
  Rect now = parent->ScreenToClient(GetWindowRect());
  // Stopping when the bar is already in place keeps a size message caused by the move below from
  // starting another move. With a parent 320 high and a bar of 20, the target top is 300.
  if (now == Rect{0, pr.bottom - h, pr.right, pr.bottom}) return;
  MoveWindow(0, pr.bottom - h, pr.right, h);
}

// Sent by the parent when it changed size: the bar follows its bottom edge.
void StatusBar::OnSize(uint32_t type, int cx, int cy) {
  ControlBar::OnSize(type, cx, cy);
  Reposition();
}

void StatusBar::OnPaint() {
  PaintDC dc(this);
  Rect r = GetClientRect();
  dc.SetBkMode(gdi::TRANSPARENT);
  Rect text = r.Inflate(-3, 0);
  dc.DrawText(GetWindowText(), text, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
  // Drawn last, so the one-pixel line along the top stays visible over the text.
  dc.FillSolidRect({r.left, r.top, r.right, r.top + 1}, gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
}

Size StatusBar::CalcFixedLayout(bool, bool) { return {GetClientRect().Width(), BarHeight()}; }

}  // namespace ui
