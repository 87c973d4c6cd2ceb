#include "app/media/CColorSpectrum.h"

#include <algorithm>
#include <cstdlib>

#include "app/media/CDefineColorDlg.h"
#include "app/media/CLightnessBar.h"
#include "app/media/LogoEditBitmaps.h"
#include "platform/ui/Resources.h"

bool CColorSpectrum::Create(CDefineColorDlg& dialog, CLightnessBar& bar, ui::Point origin) {
  RegisterLogoEditBitmaps();
  m_pDialog = &dialog;
  m_pBar = &bar;
  m_image = ui::Resources::LoadBitmap(kBitmapId);
  m_markerImage = ui::Resources::LoadBitmap(kMarkerId);
  return ui::Window::Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect::FromSize(origin.x, origin.y, kWidth, kHeight),
                            &dialog, kId);
}

gdi::Color CColorSpectrum::ColourAt(int x, int y, int width, int height) {
  const int c = std::max(1, width / 6);
  // Right of the sixth sector (a width that is no multiple of six) the
  // last sector goes on.
  const int s = std::min(x / c, 5);
  const int d = std::min((x - s * c) * 255 / c, 255);
  const int h = std::max(1, height);
  const int a = 128 * y / h, b = 127 * y / h, e = (128 - d) * y / h;
  auto u8 = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  switch (s) {
    case 0: return gdi::Rgb(u8(255 - a), u8(d + e), u8(b));
    case 1: return gdi::Rgb(u8(255 - d - e), u8(255 - a), u8(b));
    case 2: return gdi::Rgb(u8(b), u8(255 - a), u8(d + e));
    case 3: return gdi::Rgb(u8(b), u8(255 - d - e), u8(255 - a));
    case 4: return gdi::Rgb(u8(d + e), u8(b), u8(255 - a));
    default: return gdi::Rgb(u8(255 - a), u8(b), u8(255 - d - e));
  }
}

gdi::Color CColorSpectrum::ColourAt(int x, int y) const {
  const ui::Rect client = GetClientRect();
  return ColourAt(x, y, client.Width(), client.Height());
}

void CColorSpectrum::FindColour(gdi::Color wanted) {
  const ui::Rect client = GetClientRect();
  const int w = client.Width(), h = client.Height(), c = w / 6;
  if (c <= 0 || h <= 0) return;
  auto diff = [wanted](gdi::Color col, int channel) {
    const int shift = channel * 8;
    return std::abs(static_cast<int>((col >> shift) & 0xFF) - static_cast<int>((wanted >> shift) & 0xFF));
  };
  ui::Point best{0, 0};
  int bestDiff[3];
  const gdi::Color first = ColourAt(0, 0, w, h);
  for (int ch = 0; ch < 3; ++ch) bestDiff[ch] = diff(first, ch);
  for (int s = 0; s < 6; ++s)
    for (int xi = 0; xi < c; ++xi)
      for (int y = 0; y < h; ++y) {
        const int x = s * c + xi;
        const gdi::Color col = ColourAt(x, y, w, h);
        const int d0 = diff(col, 0), d1 = diff(col, 1), d2 = diff(col, 2);
        // Ties replace: the last of equally good points wins.
        if (d0 <= bestDiff[0] && d1 <= bestDiff[1] && d2 <= bestDiff[2]) {
          best = {x, y};
          bestDiff[0] = d0, bestDiff[1] = d1, bestDiff[2] = d2;
        }
      }
  m_marker = best;
  Invalidate(false);
  if (m_pBar) m_pBar->SetBase(ColourAt(best.x, best.y, w, h));
}

void CColorSpectrum::GiveMarkerColour() { Give(m_marker); }

ui::Point CColorSpectrum::Clamp(ui::Point p) const {
  const ui::Rect client = GetClientRect();
  return {std::clamp(p.x, 0, std::max(0, client.Width() - 1)), std::clamp(p.y, 0, std::max(0, client.Height() - 1))};
}

void CColorSpectrum::Give(ui::Point p) {
  const gdi::Color base = ColourAt(p.x, p.y);
  const gdi::Color chosen = m_pBar ? m_pBar->SetBase(base) : base;
  if (m_pDialog) m_pDialog->SetColour(chosen);
}

void CColorSpectrum::OnPaint() {
  ui::PaintDC dc(this);
  if (m_image) dc.BitBlt(0, 0, m_image->Width(), m_image->Height(), *m_image, 0, 0, gdi::SRCCOPY);
  if (m_markerImage) {
    const int mw = m_markerImage->Width(), mh = m_markerImage->Height();
    dc.TransparentBlt(m_marker.x - mw / 2, m_marker.y - mh / 2, mw, mh, *m_markerImage, 0, 0, mw, mh,
                      gdi::Rgb(255, 255, 255));
  }
}

void CColorSpectrum::OnLButtonDown(uint32_t, ui::Point) {
  m_down = true;
  SetCapture();
}

void CColorSpectrum::OnMouseMove(uint32_t, ui::Point point) {
  if (m_down) Give(Clamp(point));
}

void CColorSpectrum::OnLButtonUp(uint32_t, ui::Point point) {
  if (!m_down) return;
  m_down = false;
  if (ui::Window::GetCapture() == this) ui::Window::ReleaseCapture();
  // Past the edge the marker stops at the edge.
  m_marker = Clamp(point);
  Invalidate(false);
  Give(m_marker);
}
