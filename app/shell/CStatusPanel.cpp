#include "app/shell/CStatusPanel.h"

#include "app/shell/CPageView.h"

void CStatusPanel::SetTexts(platform::WStringView left, platform::WStringView right) {
  m_left = platform::WString(left);
  m_right = platform::WString(right);
  if (IsAlive()) RedrawWindow();
}

int CStatusPanel::RightTextX(int width) const {
  int leftWidth = CPageView::TitleTextWidth(m_left);
  int rightWidth = CPageView::TitleTextWidth(m_right);
  if (leftWidth + rightWidth <= width) return width - rightWidth;
  return leftWidth + 10;
}

void CStatusPanel::OnPaint() {
  ui::PaintDC dc(this);
  ui::Rect client = GetClientRect();
  gdi::Color background = gdi::GetSysColor(0);
  dc.FillSolidRect(client, background);
  dc.SetBkMode(gdi::OPAQUE);
  dc.SetBkColor(background);
  dc.TextOut(client.left, client.top + 4, m_left);
  dc.TextOut(client.left + RightTextX(client.Width()), client.top + 4, m_right);
}
