/*
 * Draws two lines of text on an opaque background in a system colour, the second starting at half
 * height; SetTexts copies both texts and redraws at once if the window exists.
 */
#include "app/sms/CSMSHeaderLabel.h"

#include "platform/gdi/Brush.h"

void CSMSHeaderLabel::SetTexts(platform::WStringView line1, platform::WStringView line2) {
  m_line1 = platform::WString(line1);
  m_line2 = platform::WString(line2);
  if (IsAlive()) RedrawWindow();
}

void CSMSHeaderLabel::OnPaint() {
  ui::PaintDC dc(this);
  ui::Rect client = GetClientRect();
  gdi::Color background = gdi::GetSysColor(0);
  dc.FillRect(client, gdi::Brush::Solid(background));
  dc.SelectFont(GetFont());
  dc.SetBkMode(gdi::OPAQUE);
  dc.SetBkColor(background);
  dc.TextOut(0, 1, m_line1);
  dc.TextOut(0, client.Height() / 2 + 1, m_line2);
}
