#include "app/media/CColorDlg.h"

#include "app/media/CDefineColorDlg.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/WindowTextSink.h"

using gdi::Rgb;

namespace {

constexpr gdi::Color kFixed[CColorDlg::kFixedRows][CColorDlg::kColumns] = {
    {Rgb(255, 128, 128), Rgb(255, 255, 128), Rgb(128, 255, 128), Rgb(0, 255, 128), Rgb(128, 255, 255),
     Rgb(0, 128, 255), Rgb(255, 128, 192), Rgb(255, 128, 255)},
    {Rgb(255, 0, 0), Rgb(255, 128, 128), Rgb(128, 255, 0), Rgb(0, 255, 64), Rgb(0, 255, 255), Rgb(0, 128, 192),
     Rgb(128, 128, 192), Rgb(255, 0, 255)},
    {Rgb(128, 64, 64), Rgb(255, 128, 64), Rgb(0, 255, 0), Rgb(0, 128, 128), Rgb(0, 64, 128), Rgb(128, 128, 255),
     Rgb(128, 0, 64), Rgb(255, 0, 128)},
    {Rgb(128, 0, 0), Rgb(255, 128, 0), Rgb(0, 128, 0), Rgb(0, 128, 64), Rgb(0, 0, 255), Rgb(0, 0, 160),
     Rgb(128, 0, 128), Rgb(128, 0, 255)},
    {Rgb(64, 0, 0), Rgb(128, 64, 0), Rgb(0, 64, 0), Rgb(0, 64, 64), Rgb(0, 0, 128), Rgb(0, 0, 64), Rgb(64, 0, 64),
     Rgb(64, 0, 128)},
    {Rgb(0, 0, 0), Rgb(128, 128, 0), Rgb(128, 128, 64), Rgb(128, 128, 128), Rgb(64, 128, 128), Rgb(192, 192, 192),
     Rgb(64, 0, 64), Rgb(255, 255, 255)},
};
// The two-bit kind's colours, down column 0.
constexpr gdi::Color kGreys[4] = {Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(0, 0, 0), Rgb(255, 255, 255)};

const ui::DialogItem kItems[] = {
    ui::DlgLabel(CColorDlg::kTitle, u"", 4, 4, 140, 10),
    ui::DlgLabel(CColorDlg::kUserLabel, u"User-defined color:", 4, 80, 100, 10),
    ui::DlgButton(CColorDlg::kDefineColor, u"Define Color", 4, 130, 60, 14),
    ui::DlgDefButton(ui::IDOK, u"OK", 70, 130, 35, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 110, 130, 35, 14),
};
const ui::DialogTemplate kTemplate{CColorDlg::kDialogId, u"Color Dialog", 150, 150, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CColorDlg::UserColours& CColorDlg::ProgramUserColours() {
  static UserColours colours = [] {
    UserColours c;
    c.fill(Rgb(255, 255, 255));
    return c;
  }();
  return colours;
}

CColorDlg::CColorDlg(ui::Window* parent) : ui::Dialog(kTemplate, parent) {
  MapCommand(kDefineColor, [this] { OnDefineColor(); });
}

ui::Rect CColorDlg::CellRect(int row, int column) const {
  const int extra = row >= kFixedRows ? 30 : 0;
  return {8 + column * (m_step + 25), 30 + row * (m_step + 15) + extra, 33 + column * (m_step + 25),
          45 + row * (m_step + 15) + extra};
}

bool CColorDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  SetDlgItemText(kTitle, m_title);
  m_step = (GetClientRect().Width() - 216) / 7;
  for (int r = 0; r < kFixedRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      m_cells[r][c] = m_depth == 2 ? (c == 0 && r < 4 ? kGreys[r] : Rgb(255, 255, 255)) : kFixed[r][c];
  for (int i = 0; i < 16; ++i)
    m_cells[kFixedRows + i / kColumns][i % kColumns] = m_pUserColours ? (*m_pUserColours)[i] : Rgb(255, 255, 255);
  // The labels and buttons go around the grid, whose places are pixels.
  const ui::Rect row5 = CellRect(5, 0), row7 = CellRect(7, 0);
  const int width = GetClientRect().Width();
  if (ui::Window* w = GetDlgItem(kTitle)) w->MoveWindow(8, 8, width - 16, 18);
  if (ui::Window* w = GetDlgItem(kUserLabel)) w->MoveWindow(8, row5.bottom + m_step + 6, width - 16, 18);
  const int y = row7.bottom + 12;
  if (ui::Window* w = GetDlgItem(kDefineColor)) {
    w->MoveWindow(8, y, 90, 22);
    w->EnableWindow(m_depth != 2);
  }
  if (ui::Window* w = GetDlgItem(ui::IDOK)) w->MoveWindow(width - 128, y, 58, 22);
  if (ui::Window* w = GetDlgItem(ui::IDCANCEL)) w->MoveWindow(width - 66, y, 58, 22);
  SelectCell(0, 0);
  return true;
}

void CColorDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CColorDlg::SelectCell(int row, int column) {
  m_row = row;
  m_column = column;
  m_previousFocus = m_focus;
  m_focus = CellRect(row, column).Inflate(2, 2);
  InvalidateRect(&m_previousFocus);
  InvalidateRect(&m_focus);
  m_colour = m_cells[row][column];
  if (row >= kFixedRows) m_userRow = row, m_userColumn = column;
}

void CColorDlg::OnLButtonDown(uint32_t flags, ui::Point point) {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      if (CellRect(r, c).Contains(point)) return SelectCell(r, c);
  ui::Dialog::OnLButtonDown(flags, point);
}

void CColorDlg::OnPaint() {
  ui::PaintDC dc(this);
  dc.FrameRect(m_previousFocus, gdi::Brush::SysColor(gdi::COLOR_WINDOW));
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const ui::Rect cell = CellRect(r, c);
      dc.FillSolidRect(cell, m_cells[r][c]);
      dc.FrameRect(cell, gdi::Brush::Solid(Rgb(0, 0, 0)));
    }
  dc.DrawFocusRect(m_focus);
}

void CColorDlg::OnDefineColor() {
  CDefineColorDlg define(this);
  if (define.DoModal() != ui::IDOK) return;
  m_colour = define.GetColour();
  const int index = (m_userRow - kFixedRows) * kColumns + m_userColumn;
  if (m_pUserColours) (*m_pUserColours)[static_cast<size_t>(index)] = m_colour;
  m_cells[m_userRow][m_userColumn] = m_colour;
  const ui::Rect cell = CellRect(m_userRow, m_userColumn);
  InvalidateRect(&cell);
}
