/*
 * Runs the dialog that fits a picture to one logo kind, with m_canvas shared by the zoomed drawing
 * window and the real-size preview. A row index of LogoKindTable serves both as combo index and as
 * m_nKind, so no mapping is kept between them. OnInitDialog chooses the first kind and creates the
 * windows; OnTypeChange and OnBestFit then work on the canvas and repaint. The converted result
 * reaches the picture in OnOK.
 */
#include "app/media/CIconConvertDlg.h"

#include <algorithm>

#include "app/common/CLogoPicture.h"
#include "app/common/LogoKindTable.h"
#include "app/media/LogoPageStrings.h"
#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowTextSink.h"

namespace {

// The hidden kAreaAnchor label carries no text for the user: DrawingArea reads its lower edge as
// the top of the drawing window.
const ui::DialogItem kItems[] = {
    ui::DlgLabel(CIconConvertDlg::kTypeLabel, u"Type:", 4, 5, 24, 10),
    ui::DlgCombo(CIconConvertDlg::kTypeCombo, 30, 3, 126, 110),
    ui::DlgCheckBox(CIconConvertDlg::kBestFit, u"Best Fit", 4, 19, 56, 12),
    ui::DlgDefButton(ui::IDOK, u"OK", 66, 18, 44, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 112, 18, 44, 14),
    ui::Hidden(ui::DlgLabel(CIconConvertDlg::kAreaAnchor, u"Static", 4, 24, 20, 10)),
};
const ui::DialogTemplate kTemplate{CIconConvertDlg::kDialogId, u"Icon Conversion", 160, 166, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

bool IsKind(int kind) { return kind >= 0 && kind < kLogoKindCount; }
// An index outside the table falls back to row 0, so callers get a valid reference even for -1.
const LogoKind& KindOf(int kind) { return LogoKindTable[static_cast<size_t>(IsKind(kind) ? kind : 0)]; }

}  // namespace

// Picture and page are borrowed pointers and must outlive the dialog. The page strings are added
// here because OnInitDialog already loads texts from them.
CIconConvertDlg::CIconConvertDlg(CLogoPicture* picture, CPageView* page, int mode, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_pPicture(picture), m_pPage(page), m_nMode(mode) {
  AddLogoPageStrings();
  MapControl(ui::BN_CLICKED, kBestFit, [this] { OnBestFit(); });
  MapControl(ui::CBN_SELCHANGE, kTypeCombo, [this] { OnTypeChange(); });
}

CIconConvertDlg::~CIconConvertDlg() {
  // This runs before the members are destroyed, so a preview window still open goes while the
  // canvas it was created with exists.
  if (m_preview.IsAlive()) m_preview.DestroyWindow();
}

ui::Rect CIconConvertDlg::DrawingArea() const {
  const ui::Rect client = GetClientRect();
  int top = 0;
  if (ui::Window* anchor = GetDlgItem(kAreaAnchor)) top = ScreenToClient(anchor->GetWindowRect()).bottom;
  return ui::Rect::FromSize((client.Width() - 225) / 2, top, kAreaWidth, kAreaHeight);
}

bool CIconConvertDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ComboBox* combo = Combo();
  // Rows are added in table order because OnTypeChange takes the selected index as the kind.
  for (const LogoKind& k : LogoKindTable) combo->AddString(LoadText(static_cast<int>(k.textId)));

  // A model without a logo kind has no row of the table: the picture's own
  // kind is shown, and the user may choose another.
  int kind = m_pPicture ? m_pPicture->GetKind() : 0;
  bool fixed = false;
  if (m_nMode == kUploadMode && m_pPage && m_pPage->m_pPhoneLink) {
    int model = m_pPage->m_pPhoneLink->GetLogoKind();
    // A valid kind from the phone model overrides the picture's own and locks the combo, since an
    // upload has to match the phone.
    if (IsKind(model)) kind = model, fixed = true;
  }
  m_nKind = IsKind(kind) ? kind : 0;
  combo->SetCurSel(m_nKind);
  combo->EnableWindow(!fixed);

  if (m_pPicture) {
    const ui::Rect area = DrawingArea();
    CLogoDrawWnd::Links links;
    links.host = this;
    m_draw.Create(this, {area.left, area.top}, m_canvas, *m_pPicture, links, kShownWidth, kShownHeight);
    m_draw.SetTool(1);
    int w = 0, h = 0;
    m_pPicture->GetLogoSize(&w, &h);
    const LogoKind& k = KindOf(m_nKind);
    // The drawing window gets two sizes: the kind's as the target and the picture's own as the
    // source.
    m_draw.SetPictureSize(k.width, k.height, w, h);
    m_preview.Create(this, m_canvas, ui::Rect::FromSize(0, 0, k.width + 2, k.height + 2));
    m_draw.SetPreview(&m_preview);
    PlacePreview();
    ApplyKind(m_nKind);
    RepaintBoth();
  }
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  return true;
}

void CIconConvertDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CIconConvertDlg::PlacePreview() {
  if (!m_preview.IsAlive()) return;
  const LogoKind& k = KindOf(m_nKind);
  const ui::Rect area = DrawingArea();
  const int zoom = m_canvas.Zoom(), title = ui::GetSystemMetrics(ui::SM_CYCAPTION);
  // The preview starts one zoom step below the shown picture, or below the drawing area if the
  // picture is taller. With the area from 40 to 221, zoom 3 and a kind 48 high, the picture ends
  // at 40 + 144 = 184 and the preview starts at 187.
  const int y = std::min(area.bottom + zoom + title, area.top + k.height * zoom + zoom + title);
  const ui::Point at = ClientToScreen(ui::Point{area.left, y - title});
  m_preview.MoveWindow(at.x, at.y, k.width + 2, k.height + 2);
}

void CIconConvertDlg::RepaintBoth() {
  if (m_draw.IsAlive()) m_draw.Invalidate();
  if (m_preview.IsAlive()) m_preview.Invalidate();
}

void CIconConvertDlg::ApplyKind(int kind) {
  m_canvas.SetKind(kind);
  const int depth = LogoKindBitsPerPixel(kind);
  // Kinds 0 to 6 are the one-bit ones. The initial -1 is outside that range, so the first one-bit
  // kind does reduce the canvas.
  const bool wasOneBit = m_nPrevKind >= 0 && m_nPrevKind <= 6;
  // One reduction to one bit is enough: a second would find nothing to do.
  if (depth == 2 || (depth == 1 && !wasOneBit)) {
    m_canvas.ReduceColours(depth, CLogoCanvas::kWorkWidth, CLogoCanvas::kWorkHeight, nullptr, m_pPicture);
    RepaintBoth();
  }
  // Below 24 bits the pen colours are reset to black on white, which a reduced palette can show.
  if (depth < 24) {
    m_canvas.SetForeground(gdi::Rgb(0, 0, 0));
    m_canvas.SetBackground(gdi::Rgb(255, 255, 255));
  }
  m_nPrevKind = kind;
}

void CIconConvertDlg::SelectTool(int tool) { m_draw.SetTool(tool); }

void CIconConvertDlg::SetColours(gdi::Color foreground, gdi::Color background) {
  m_canvas.SetForeground(foreground);
  m_canvas.SetBackground(background);
}

void CIconConvertDlg::OnBestFit() {
  if (!m_pPicture || !m_draw.IsAlive()) return;
  m_draw.SetTool(1);
  m_canvas.SetFixedMode(false);
  const bool ticked = IsDlgButtonChecked(kBestFit) != 0;
  const LogoKind& k = KindOf(m_nKind);
  if (ticked) {
    m_canvas.SetFixedMode(true);
    int w = 0, h = 0;
    m_pPicture->GetLogoSize(&w, &h);
    // A ticked box with a picture larger than the kind in either direction switches from tool 1 to
    // -1; a smaller picture keeps tool 1.
    if (w > k.width || h > k.height) m_draw.SetTool(-1);
  }
  m_canvas.BestFit(m_nKind, *m_pPicture, ticked);
  // An earlier pan could leave the newly drawn picture partly out of view, so the scroll returns
  // to the origin.
  m_canvas.SetScroll(0, 0);
  RepaintBoth();
}

void CIconConvertDlg::OnTypeChange() {
  int kind = Combo()->GetCurSel();
  // GetCurSel gives -1 when nothing is selected, which IsKind turns away before m_nKind changes.
  if (!IsKind(kind) || !m_pPicture || !m_draw.IsAlive()) return;
  // m_nKind is set first because PlacePreview reads it to size the preview.
  m_nKind = kind;
  const LogoKind& k = KindOf(kind);
  int w = 0, h = 0;
  m_pPicture->GetLogoSize(&w, &h);
  m_draw.SetPictureSize(k.width, k.height, w, h);
  PlacePreview();
  ApplyKind(kind);
  m_draw.Invalidate();
  CheckDlgButton(kBestFit, 0);
}

void CIconConvertDlg::OnOK() {
  if (!m_pPicture) return ui::Dialog::OnOK();
  // Asked before the picture changes, so that a refusal leaves it as it
  // was while the dialog stays open.
  if (m_nMode == kUploadMode && m_pPage && !m_pPage->PromptPhoneReady(kLogoTextPhoneReady)) return;
  // Both calls take m_nKind, so the kind recorded in the picture and the depth it is rendered at
  // agree.
  m_pPicture->SetKind(m_nKind, LOGO_OPERATOR, "");
  m_canvas.RenderPicture(*m_pPicture, m_nKind);
  ui::Dialog::OnOK();
}
