/*
 * Keeps one colour in step across three number boxes, a swatch and the spectrum with its lightness
 * bar. A choice on the spectrum or bar comes in through SetColour, which writes the boxes; a
 * changed box comes in through OnBoxChanged, which moves the spectrum's marker. SetColour's writes
 * raise the same change notices as typing, so both paths meet in OnBoxChanged. m_ready holds those
 * notices back until OnInitDialog has created the spectrum and the bar.
 */
#include "app/media/CDefineColorDlg.h"

#include <algorithm>

#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/WindowTextSink.h"

namespace {

const ui::DialogItem kItems[] = {
    ui::Hidden(ui::DlgLabel(CDefineColorDlg::kSwatch, u"Static", 80, 80, 60, 40)),
    ui::DlgLabel(CDefineColorDlg::kRedLabel, u"Red:", 4, 80, 30, 10),
    ui::DlgEdit(CDefineColorDlg::kRed, 36, 80, 30, 12, ui::ES_AUTOHSCROLL),
    ui::DlgLabel(CDefineColorDlg::kGreenLabel, u"Green:", 4, 96, 30, 10),
    ui::DlgEdit(CDefineColorDlg::kGreen, 36, 96, 30, 12, ui::ES_AUTOHSCROLL),
    ui::DlgLabel(CDefineColorDlg::kBlueLabel, u"Blue:", 4, 112, 30, 10),
    ui::DlgEdit(CDefineColorDlg::kBlue, 36, 112, 30, 12, ui::ES_AUTOHSCROLL),
    ui::DlgDefButton(ui::IDOK, u"OK", 70, 130, 35, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 110, 130, 35, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CDefineColorDlg::kDialogId, u"Define Color", 150, 150, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

// Pixel places below the spectrum: label, box, and the swatch beside them.
constexpr int kTop = CColorSpectrum::kHeight + 14;
constexpr int kRowStep = 26;

}  // namespace

CDefineColorDlg::CDefineColorDlg(ui::Window* parent) : ui::Dialog(kTemplate, parent) {
  for (uint32_t id : {kRed, kGreen, kBlue}) MapControl(ui::EN_CHANGE, id, [this, id] { OnBoxChanged(id); });
}

bool CDefineColorDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  const uint32_t labels[] = {kRedLabel, kGreenLabel, kBlueLabel}, boxes[] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    if (ui::Window* w = GetDlgItem(labels[i])) w->MoveWindow(8, kTop + i * kRowStep + 3, 48, 18);
    if (ui::Window* w = GetDlgItem(boxes[i])) w->MoveWindow(60, kTop + i * kRowStep, 48, 22);
  }
  // As tall as the three boxes together: 2 * 26 + 22 = 74, from the top of the first box to the
  // bottom of the third.
  if (ui::Window* w = GetDlgItem(kSwatch)) w->MoveWindow(124, kTop, 92, 2 * kRowStep + 22, false);
  const int buttonsY = kTop + 3 * kRowStep + 8;
  if (ui::Window* w = GetDlgItem(ui::IDOK)) w->MoveWindow(96, buttonsY, 58, 22);
  if (ui::Window* w = GetDlgItem(ui::IDCANCEL)) w->MoveWindow(158, buttonsY, 58, 22);
  // The hidden label only marks a place: its rectangle, read after the move above, is what OnPaint
  // fills and what the colour changes invalidate.
  if (ui::Window* w = GetDlgItem(kSwatch)) m_swatch = ScreenToClient(w->GetWindowRect());
  // The bar is created first because the spectrum is handed a reference to it. Its left edge is 8
  // + 186 + 6 = 200, six pixels beyond the spectrum.
  m_bar.Create(*this, ui::Rect::FromSize(8 + CColorSpectrum::kWidth + 6, 8, 20, CColorSpectrum::kHeight));
  m_spectrum.Create(*this, m_bar, {8, 8});
  m_ready = true;
  // The marker's colour is the starting colour.
  m_spectrum.GiveMarkerColour();
  return true;
}

void CDefineColorDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

// These three ints only carry the boxes' values; GetColour answers from m_colour.
void CDefineColorDlg::DoDataExchange(ui::DataExchange& dx) {
  ui::DDX_Text(dx, kRed, m_red);
  ui::DDX_Text(dx, kGreen, m_green);
  ui::DDX_Text(dx, kBlue, m_blue);
}

void CDefineColorDlg::SetColour(gdi::Color colour) {
  m_colour = colour;
  const int values[] = {gdi::RedOf(colour), gdi::GreenOf(colour), gdi::BlueOf(colour)};
  const uint32_t boxes[] = {kRed, kGreen, kBlue};
  // Each box whose text changes raises its change notice, so the colour
  // is searched as a typed one is.
  for (int i = 0; i < 3; ++i) {
    const platform::WString text = platform::FormatText(u"%d", values[i]);
    if (GetDlgItemText(boxes[i]) != text) SetDlgItemText(boxes[i], text);
  }
  // The notices above can leave a mixed colour on the way: going from 50,50,50 to 200,10,0, the
  // first one reads 200,50,50. The given colour is therefore set once more after the loop.
  m_colour = colour;
  InvalidateRect(&m_swatch, false);
}

void CDefineColorDlg::OnBoxChanged(uint32_t id) {
  if (!m_ready) return;
  bool ok = false;
  // An empty box leaves ok false: it is not rewritten, and the loop below counts it as 0.
  const int typed = GetDlgItemInt(id, &ok);
  // Out of range is put right in the box; its own change notice follows.
  if (ok && typed > 255) return SetDlgItemText(id, u"255");
  if (ok && typed < 0) return SetDlgItemText(id, u"0");
  int values[3];
  const uint32_t boxes[] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    bool valid = false;
    const int v = GetDlgItemInt(boxes[i], &valid);
    // The clamp matters for the two boxes this notice is not about; without it the casts to a byte
    // below could wrap.
    values[i] = valid ? std::clamp(v, 0, 255) : 0;
  }
  const gdi::Color colour =
      gdi::Rgb(static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2]));
  // The marker goes to the nearest point the field has, while m_colour, set after the search,
  // keeps the exact typed values.
  m_spectrum.FindColour(colour);
  m_colour = colour;
  InvalidateRect(&m_swatch, false);
}

void CDefineColorDlg::OnPaint() {
  ui::PaintDC dc(this);
  dc.FillSolidRect(m_swatch, m_colour);
}
