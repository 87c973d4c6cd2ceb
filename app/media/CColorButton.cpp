#include "app/media/CColorButton.h"

#include "app/media/CColorDlg.h"
#include "app/media/ILogoEditHost.h"
#include "app/media/LogoEditStrings.h"
#include "platform/text/CTextStore.h"

namespace {
constexpr gdi::Color kOutline = gdi::Rgb(127, 127, 127);
}

bool CColorButton::Create(ui::Window* parent, const ui::Rect& rect, ILogoEditHost* host) {
  m_pHost = host;
  if (!ui::Window::Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, kId)) return false;
  const int w = rect.Width(), h = rect.Height();
  m_foregroundRect = {0, 0, w * 2 / 3, h * 2 / 3};
  m_backgroundRect = {w / 3, h / 3, w, h};
  return true;
}

void CColorButton::SetColour(gdi::Color colour) {
  (m_foregroundTapped ? m_foreground : m_background) = colour;
  Invalidate(false);
}

void CColorButton::SetDepth(int depth) {
  m_depth = depth;
  if (depth == 1 || depth == 2) {
    m_foreground = gdi::Rgb(0, 0, 0);
    m_background = gdi::Rgb(255, 255, 255);
    Invalidate(false);
  }
}

void CColorButton::OnPaint() {
  ui::PaintDC dc(this);
  dc.FillSolidRect(GetClientRect(), gdi::GetSysColor(gdi::COLOR_STATIC));
  dc.FillSolidRect(m_backgroundRect, m_background);
  dc.FrameRect(m_backgroundRect, gdi::Brush::Solid(kOutline));
  dc.FillSolidRect(m_foregroundRect, m_foreground);
  dc.FrameRect(m_foregroundRect, gdi::Brush::Solid(kOutline));
}

void CColorButton::OnLButtonDown(uint32_t, ui::Point point) {
  // Black and white have nothing to choose from.
  if (m_depth == 1) return;
  m_foregroundTapped = m_foregroundRect.Contains(point);
  AddLogoEditStrings();
  platform::WString title;
  theTextStore.LoadString(m_foregroundTapped ? kTextSelectForeground : kTextSelectBackground, title);
  CColorDlg dialog(GetParent());
  dialog.SetDepth(m_depth);
  dialog.SetTitle(title);
  dialog.SetUserColours(&CColorDlg::ProgramUserColours());
  if (dialog.DoModal() != ui::IDOK) return;
  SetColour(dialog.GetColour());
  if (m_pHost) m_pHost->SetColours(m_foreground, m_background);
}
