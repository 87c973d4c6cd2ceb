#include "app/media/CLogoPreviewWnd.h"

#include "app/media/CLogoCanvas.h"

namespace {
constexpr gdi::Color kEdge = gdi::Rgb(128, 128, 128);
}

bool CLogoPreviewWnd::Create(ui::Window* owner, CLogoCanvas& canvas, const ui::Rect& rect) {
  m_pCanvas = &canvas;
  return CreateEx(ui::WS_EX_STATICEDGE, u"", u"", ui::WS_POPUP | ui::WS_VISIBLE, rect, owner, kId);
}

void CLogoPreviewWnd::OnPaint() {
  ui::PaintDC dc(this);
  const ui::Rect client = GetClientRect();
  dc.FillSolidRect(client, gdi::Rgb(255, 255, 255));
  dc.FrameRect(client, gdi::Brush::Solid(kEdge));
  if (!m_pCanvas) return;
  dc.SetViewportOrg(1, 1);
  dc.SetClipRect({0, 0, client.Width() - 2, client.Height() - 2});
  m_pCanvas->Paint(dc, m_pCanvas->FixedMode());
}

void CLogoPreviewWnd::OnLButtonDown(uint32_t, ui::Point point) {
  m_dragStart = ClientToScreen(point);
  m_windowStart = GetWindowRect().TopLeft();
  m_dragging = true;
  SetCapture();
}

void CLogoPreviewWnd::OnMouseMove(uint32_t, ui::Point point) {
  if (!m_dragging) return;
  // The screen point moves with the window: take it against where the
  // window stood when the drag began.
  const ui::Rect now = GetWindowRect();
  const ui::Point p{point.x + now.left, point.y + now.top};
  MoveWindow(m_windowStart.x + p.x - m_dragStart.x, m_windowStart.y + p.y - m_dragStart.y, now.Width(),
             now.Height());
}

void CLogoPreviewWnd::OnLButtonUp(uint32_t, ui::Point) {
  m_dragging = false;
  ui::Window::ReleaseCapture();
}
