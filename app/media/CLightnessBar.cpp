/*
 * Paints a vertical strip of lighter and darker shades of a base colour and turns mouse positions
 * on it into colours. ColourAt gives the colour for a position and RowColour the one painted in a
 * row; both count steps from the middle of m_bar. While the button is held, each move sends a
 * colour to the dialog, but the arrow moves only on release. SetBase keeps the arrow where it is
 * and returns the colour now beside it.
 */
#include "app/media/CLightnessBar.h"

#include <algorithm>

#include "app/media/CDefineColorDlg.h"
#include "app/media/LogoEditBitmaps.h"
#include "platform/ui/Resources.h"

namespace {

int Lighter(int k, int mid, int rows) {
  // The step is rounded up so that mid rows are enough to reach 255. For k = 128 and mid = 50 it
  // is 176 / 50 = 3, and 128 + 150 is capped at 255.
  const int step = (255 - k + mid - 1) / mid;
  return std::min(255, k + rows * step);
}
int Darker(int k, int mid, int rows) {
  // Rounded up in the same way so that the dark end reaches 0: for k = 128 and mid = 50 the step
  // is 3, and 128 - 150 is held at 0.
  const int step = (k + mid - 1) / mid;
  return std::max(0, k - rows * step);
}

template <class F>
gdi::Color PerChannel(gdi::Color base, F f) {
  return gdi::Rgb(static_cast<uint8_t>(f(gdi::RedOf(base))), static_cast<uint8_t>(f(gdi::GreenOf(base))),
                  static_cast<uint8_t>(f(gdi::BlueOf(base))));
}

}  // namespace

bool CLightnessBar::Create(CDefineColorDlg& dialog, const ui::Rect& rect) {
  RegisterLogoEditBitmaps();
  m_pDialog = &dialog;
  m_arrow = ui::Resources::LoadBitmap(kArrowId);
  if (!ui::Window::Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, rect, &dialog, kId)) return false;
  const ui::Rect client = GetClientRect();
  const int arrowWidth = m_arrow ? m_arrow->Width() : 8;
  // The bar gives up the arrow's width on the right, or 8 pixels if the bitmap did not load.
  m_bar = {0, 0, std::max(0, client.Width() - arrowWidth), client.Height()};
  m_arrowY = client.Height() / 2;
  return true;
}

gdi::Color CLightnessBar::ColourAt(int y) const {
  const int mid = m_bar.Height() / 2;
  // A bar less than two pixels high has no middle to count from, and this return also avoids a
  // division by zero.
  if (mid <= 0) return m_base;
  if (y <= mid) return PerChannel(m_base, [&](int k) { return Lighter(k, mid, mid - y); });
  return PerChannel(m_base, [&](int k) { return Darker(k, mid, y - mid); });
}

gdi::Color CLightnessBar::RowColour(int y) const {
  const int mid = m_bar.Height() / 2;
  if (mid <= 0) return m_base;
  // With mid = 50, row 49 is painted in the base colour, row 48 one step lighter and row 50 one
  // step darker.
  if (y < mid) return PerChannel(m_base, [&](int k) { return Lighter(k, mid, mid - 1 - y); });
  return PerChannel(m_base, [&](int k) { return Darker(k, mid, y - mid + 1); });
}

gdi::Color CLightnessBar::SetBase(gdi::Color base) {
  m_base = base;
  Invalidate(false);
  return ColourAt(m_arrowY);
}

int CLightnessBar::ClampY(int y) const { return std::clamp(y, 0, std::max(0, m_bar.Height() - 1)); }

void CLightnessBar::OnPaint() {
  ui::PaintDC dc(this);
  for (int y = 0; y < m_bar.Height(); ++y) dc.FillSolidRect({m_bar.left, y, m_bar.right, y + 1}, RowColour(y));
  const ui::Rect client = GetClientRect();
  dc.FillSolidRect({m_bar.right, 0, client.right, client.bottom}, gdi::GetSysColor(gdi::COLOR_SCROLLBAR));
  if (m_arrow)
    dc.BitBlt(m_bar.right, m_arrowY - m_arrow->Height() / 2, m_arrow->Width(), m_arrow->Height(), *m_arrow, 0, 0,
              gdi::SRCAND);
}

void CLightnessBar::OnLButtonDown(uint32_t, ui::Point) {
  m_down = true;
  // Capture keeps the moves and the release coming when the pointer leaves the bar; ClampY then
  // holds them to its rows.
  SetCapture();
}

void CLightnessBar::OnMouseMove(uint32_t, ui::Point point) {
  if (m_down && m_pDialog) m_pDialog->SetColour(ColourAt(ClampY(point.y)));
}

void CLightnessBar::OnLButtonUp(uint32_t, ui::Point point) {
  // A release whose press did not begin on this bar is ignored.
  if (!m_down) return;
  m_down = false;
  if (ui::Window::GetCapture() == this) ui::Window::ReleaseCapture();
  m_arrowY = ClampY(point.y);
  Invalidate(false);
  if (m_pDialog) m_pDialog->SetColour(ColourAt(m_arrowY));
}
