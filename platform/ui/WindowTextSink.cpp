/*
 * Sets the text of a child control and then makes the control fit it. SetChildText ignores an
 * unknown id; FitToText measures the text in the control's own font, widens the control within its
 * row, and shrinks the font when the row has no more room. The rectangles compared are in the
 * window's client coordinates, which MoveWindow expects for a child.
 */
#include "platform/ui/WindowTextSink.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/DC.h"
#include "platform/ui/Button.h"
#include "platform/ui/Static.h"

using platform::WString;

namespace {

// Room kept between a grown control and its neighbours or frame.
constexpr int kGap = 2;

bool IsGroupBox(const ui::Window* w) {
  return dynamic_cast<const ui::Button*>(w) && (w->GetStyle() & ui::BS_TYPEMASK) == ui::BS_GROUPBOX;
}

// The ends are exclusive: rows 10..20 and 20..30 only touch and do not overlap.
bool Overlap(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

}  // namespace

void WindowTextSink::SetChildText(int controlId, platform::WStringView text) {
  ui::Window* child = m_window.GetDlgItem(static_cast<uint32_t>(controlId));
  if (!child) return;
  child->SetWindowText(text);
  FitToText(m_window, *child);
}

void WindowTextSink::FitToText(ui::Window& window, ui::Window& control) {
  uint32_t style = control.GetStyle();
  bool label = false, rightAligned = false;
  if (dynamic_cast<ui::Static*>(&control)) {
    uint32_t type = style & ui::SS_TYPEMASK;
    if (type != ui::SS_LEFT && type != ui::SS_CENTER && type != ui::SS_RIGHT && type != ui::SS_LEFTNOWORDWRAP) return;
    label = true;
    rightAligned = type == ui::SS_RIGHT;
  } else if (dynamic_cast<ui::Button*>(&control)) {
    uint32_t type = style & ui::BS_TYPEMASK;
    if (type != ui::BS_PUSHBUTTON && type != ui::BS_DEFPUSHBUTTON) return;
  } else {
    return;
  }
  WString text = control.GetWindowText();
  if (text.empty()) return;
  // Measured as shown: "&x" shows x unless the label takes "&" as it is.
  uint32_t format = gdi::DT_CALCRECT | gdi::DT_SINGLELINE | (label && (style & ui::SS_NOPREFIX) ? gdi::DT_NOPREFIX : 0);

  gdi::Font font = control.GetFont();
  gdi::DC dc;
  dc.SelectFont(font);
  int line = dc.GetTextMetrics().height;
  ui::Rect rect = window.ScreenToClient(control.GetWindowRect());
  // A label of several lines wraps its text; its width is the template's.
  if (label && rect.Height() >= 2 * line) return;
  int padding = label ? kLabelPadding : 2 * kButtonPadding;
  // Leaves f selected in the shared dc. A button with 40 pixels of text needs 40 + 12 = 52.
  auto needed = [&](const gdi::Font& f) {
    dc.SelectFont(f);
    ui::Rect r{0, 0, 0, 0};
    dc.DrawText(text, r, format);
    return r.Width() + padding;
  };
  int need = needed(font);
  if (need <= rect.Width()) return;

  // The free room beside the control in its row.
  ui::Rect client = window.GetClientRect();
  int limitLeft = client.left + kGap, limitRight = client.right - kGap;
  for (ui::Window* other : window.GetChildren()) {
    if (other == &control) continue;
    ui::Rect r = window.ScreenToClient(other->GetWindowRect());
    if (!Overlap(rect.top, rect.bottom, r.top, r.bottom)) continue;
    // An enclosing box limits from the inside, by one pixel more than kGap: a box from 10 to 200
    // leaves 13 to 197.
    if (IsGroupBox(other) && r.left <= rect.left && rect.right <= r.right) {
      limitLeft = std::max(limitLeft, r.left + kGap + 1);
      limitRight = std::min(limitRight, r.right - kGap - 1);
    } else if (r.left >= rect.right) {
      limitRight = std::min(limitRight, r.left - kGap);
    } else if (r.right <= rect.left) {
      limitLeft = std::max(limitLeft, r.right + kGap);
    }
  }
  ui::Rect grown = rect;
  // The inner min and max keep a neighbour already closer than kGap from narrowing the control.
  // With rect 10..60, need 80 and limitRight 75, right becomes min(75, 90) = 75; the width of 65
  // is still short, so the font shrinks.
  if (rightAligned) grown.left = std::max(std::min(rect.left, limitLeft), rect.right - need);
  else grown.right = std::min(std::max(rect.right, limitRight), rect.left + need);
  if (grown.Width() > rect.Width()) control.MoveWindow(grown);
  if (need <= grown.Width()) return;

  int pixels = font.height < 0 ? -font.height : line;
  gdi::Font smaller = font;
  for (--pixels; pixels >= kMinFontPixels; --pixels) {
    smaller.height = -pixels;
    if (needed(smaller) <= grown.Width()) break;
  }
  // When no size fits, the loop ends at 6 and the max brings it back to 7.
  smaller.height = -std::max(pixels, kMinFontPixels);
  control.SetFont(smaller);
}
