#include "app/media/CToolPalette.h"

#include <algorithm>

#include "app/media/CLogoCanvas.h"
#include "app/media/ILogoEditHost.h"
#include "app/media/LogoEditBitmaps.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

namespace {
constexpr int kColumns = 2;
constexpr int kRows = 8;
}  // namespace

bool CToolPalette::Create(ui::Window* parent, ui::Point origin, const CLogoCanvas& canvas, ILogoEditHost* host) {
  RegisterLogoEditBitmaps();
  m_pCanvas = &canvas;
  m_pHost = host;
  m_bitmap = ui::Resources::LoadBitmap(kBitmapId);
  const int w = m_bitmap ? m_bitmap->Width() : kColumns * kCell + 1;
  const int h = m_bitmap ? m_bitmap->Height() : kRows * kCell + 1;
  return ui::Window::Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect::FromSize(origin.x, origin.y, w, h), parent,
                            kId);
}

void CToolPalette::SetTool(int tool) {
  m_tool = tool;
  Invalidate(false);
}

int CToolPalette::CellAt(ui::Point p) const {
  const ui::Rect client = GetClientRect();
  if (!client.Contains(p)) return -1;
  // The one-pixel edge belongs to the last column and row.
  const int col = std::min(p.x / kCell, kColumns - 1), row = std::min(p.y / kCell, kRows - 1);
  return row * kColumns + col;
}

void CToolPalette::OnPaint() {
  ui::PaintDC dc(this);
  if (m_bitmap) dc.BitBlt(0, 0, m_bitmap->Width(), m_bitmap->Height(), *m_bitmap, 0, 0, gdi::SRCCOPY);
  const int lineCol = kLineTool % kColumns, lineRow = kLineTool / kColumns;
  if (auto icon = ui::Resources::LoadBitmap(kLineWidthBitmaps[m_lineWidth - 1]))
    dc.BitBlt(lineCol * kCell, lineRow * kCell, kCell, kCell, *icon, 0, 0, gdi::SRCCOPY);
  if (m_tool < 0 || m_tool >= kColumns * kRows) return;
  const int col = m_tool % kColumns, row = m_tool / kColumns;
  gdi::Pen old = dc.SelectPen(gdi::Pen::Solid(1, gdi::Rgb(0, 0, 0)));
  gdi::Brush oldBrush = dc.SelectBrush(gdi::Brush::Null());
  dc.Rectangle(col * kCell + 1, row * kCell + 1, col * kCell + kCell, row * kCell + kCell);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(old);
}

void CToolPalette::OnLButtonDown(uint32_t, ui::Point point) {
  const int cell = CellAt(point);
  if (cell < 0) return;
  // The colour pickers have nothing to pick at one or two bits.
  if ((cell == 12 || cell == 13) && m_pCanvas && m_pCanvas->Kind() <= 7) {
    ui::MessageBeep(ui::MB_OK);
    return;
  }
  const int tool = cell == 15 ? 0 : cell;
  if (tool == kLineTool) {
    m_lineWidth = m_lineWidth % 3 + 1;
    if (m_pHost) m_pHost->SetPenWidth(m_lineWidth);
  }
  if (tool != 2 && tool != 3) m_tool = tool;
  Invalidate(false);
  if (m_pHost) m_pHost->SelectTool(tool);
}
