/*
 * Choices made on the palette and the colour buttons come back to the dialog through
 * ILogoEditHost, and the dialog hands them to one canvas that the palette, drawing window and
 * preview all use. The chosen tool is held both here and in the drawing window, so a change has to
 * reach both. Menu-like actions such as paste, cut and undo settle any floating text, selection or
 * paste first, then change the canvas and repaint.
 */
#pragma once
// A dialog that holds the drawing kit as the logo editor will: palette at
// x 8 below the hidden anchor label, colour buttons in the "Ground" label's
// place, the drawing area of 172 x 157 (57 x 52 pixels at zoom 3) beside
// the palette, the preview below the picture, and the tool, pen width,
// colour and picker calls passed on to the canvas and windows.
#include <memory>

#include "app/media/CColorButton.h"
#include "app/media/CLogoCanvas.h"
#include "app/media/CLogoDrawWnd.h"
#include "app/common/CLogoPicture.h"
#include "app/media/CLogoPreviewWnd.h"
#include "app/media/CToolPalette.h"
#include "app/media/ILogoEditHost.h"
#include "app/common/LogoKindTable.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FocusHolder.h"
#include "platform/ui/SystemMetrics.h"

namespace logotest {

// The first two labels only lend their positions to the palette and the colour buttons; 1191 is
// the readout handed to the drawing window.
inline const ui::DialogItem kHostItems[] = {
    ui::Hidden(ui::DlgLabel(1179, u"Static", 4, 2, 20, 8)),
    ui::Hidden(ui::DlgLabel(1238, u"Ground", 4, 136, 30, 16)),
    ui::DlgLabel(1191, u"", 40, 2, 110, 8),
};
inline const ui::DialogTemplate kHostTemplate{143, u"Edit Logo", 160, 200, u"Tahoma", 8,
                                              ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kHostItems};

class HostDialog : public ui::Dialog, public ILogoEditHost {
 public:
  explicit HostDialog(CLogoPicture& picture) : ui::Dialog(kHostTemplate), picture_(picture) {
    // Id 1000 must match the one textEdit is created with, or typed text never reaches the drawing
    // window.
    MapControl(ui::EN_CHANGE, 1000, [this] { draw.OnTextChanged(); });
  }

  // Text or a selection is ended while the old tool is still in force, before any state for the
  // new tool is set up.
  void SelectTool(int t) override {
    if (t < 0) return;
    draw.ClearStylusDown();
    if ((tool == 7 || tool == 0) && draw.HasSelectionOrText()) draw.EndTextOrSelection();
    if (t == 0) {
      selectionEdit.SetFocus();
      draw.DropSelection();
    } else if (t == 7) {
      draw.DropSelection();
      draw.StartNewText();
      textEdit.SetWindowText(u"");
      textEdit.SetFocus();
    }
    // The zoom tools act once and return before the tool is stored, so the previous tool stays
    // chosen.
    if (t == 2) return ZoomIn();
    if (t == 3) return ZoomOut();
    if (t == 12 || t == 13) returnTool = tool;
    tool = t;
    draw.SetTool(t);
  }
  // The canvas needs the picker's own number, 12 or 13, so the earlier tool comes back only after
  // the colour is read. SelectTool ignores the initial returnTool of -1.
  void PickColourAt(int x, int y) override {
    colours.SetTappedSwatch(tool == 12);
    colours.SetColour(canvas.PickColour(tool, x, y));
    palette.SetTool(returnTool);
    SelectTool(returnTool);
  }
  void SetPenWidth(int width) override {
    canvas.SetPenWidth(width);
    draw.ClearStylusDown();
  }
  void SetColours(gdi::Color fg, gdi::Color bg) override {
    canvas.SetForeground(fg);
    canvas.SetBackground(bg);
  }

  // Below 24 bits the whole work bitmap is reduced, not just the visible picture, and the pen goes
  // back to black on white; at 24 bits both are left alone.
  void ApplyKind(int kind) {
    canvas.SetKind(kind);
    const int depth = LogoKindBitsPerPixel(kind);
    if (depth < 24) {
      canvas.ReduceColours(depth, CLogoCanvas::kWorkWidth, CLogoCanvas::kWorkHeight, nullptr, &picture_);
      canvas.SetForeground(gdi::Rgb(0, 0, 0));
      canvas.SetBackground(gdi::Rgb(255, 255, 255));
    }
    colours.SetDepth(depth);
    draw.RepaintAll();
  }
  void ZoomIn() {
    // Zoom runs from 1 to 12: at 11 one more step is allowed, at 12 none.
    if (canvas.Zoom() > 11) return;
    AfterZoom(canvas.Zoom() + 1);
  }
  void ZoomOut() {
    if (canvas.Zoom() <= 1) return;
    AfterZoom(canvas.Zoom() - 1);
  }
  void Paste() {
    if (canvas.IsPastePending()) {
      canvas.SaveUndo(false);
      canvas.EndPaste();
    }
    if (draw.HasSelectionOrText()) draw.EndTextOrSelection();
    ui::Rect r = canvas.Paste(this, canvas.Kind());
    // An empty rectangle means nothing was pasted, so the tool and the modified and undo flags
    // stay as they were.
    if (r.IsEmpty()) return;
    draw.SetSelection(r);
    // Set directly, because SelectTool(0) would drop the selection just made.
    tool = 0;
    draw.SetModified(true);
    draw.SetUndoAvailable(true);
    draw.RepaintAll();
  }
  bool Cut() {
    if (!canvas.CopySelection(true, this, draw.GetSelection())) return false;
    draw.DropSelection();
    draw.SetModified(true);
    draw.SetUndoAvailable(true);
    draw.RepaintAll();
    return true;
  }
  void Undo() {
    if ((tool == 0 || tool == 6) && draw.HasSelectionOrText()) draw.EndTextOrSelection();
    canvas.Undo();
    draw.RepaintAll();
    draw.SetUndoAvailable(false);
  }
  void PlacePreview() {
    int w = 0, h = 0;
    picture_.GetLogoSize(&w, &h);
    const ui::Rect area = ScreenToClient(draw.GetWindowRect());
    const int title = ui::GetSystemMetrics(ui::SM_CYCAPTION);
    // The preview goes below the picture or below the drawing area, whichever is higher. A logo 14
    // high at zoom 3 puts its top 14 x 3 + 3 = 45 pixels under the area's top, since the title
    // height added here is taken off again below.
    const int y = std::min(area.bottom + canvas.Zoom() + title,
                           area.top + h * canvas.Zoom() + canvas.Zoom() + title);
    const ui::Point at = ClientToScreen(ui::Point{area.left, y - title});
    preview.MoveWindow(at.x, at.y, w + 2, h + 2);
  }

  CLogoCanvas canvas;
  CLogoDrawWnd draw;
  CLogoPreviewWnd preview;
  CToolPalette palette;
  CColorButton colours;
  ui::Edit textEdit;
  ui::Edit selectionEdit;
  int tool = 4;
  int returnTool = -1;

 protected:
  bool OnInitDialog() override {
    ui::Dialog::OnInitDialog();
    const ui::Rect client = GetClientRect();
    ui::Rect anchor = ScreenToClient(GetDlgItem(1179)->GetWindowRect());
    palette.Create(this, {8, anchor.bottom}, canvas, this);
    const ui::Rect pal = ScreenToClient(palette.GetWindowRect());
    colours.Create(this, ScreenToClient(GetDlgItem(1238)->GetWindowRect()), this);
    ui::CreateFocusHolder(textEdit, this, 1000);
    ui::CreateFocusHolder(selectionEdit, this, 1001);
    // Needs the palette's real right edge, so the palette is created first; the same margin also
    // serves as the gap under the readout.
    const int margin = (client.Width() - pal.right - 171) / 2;
    const ui::Rect readout = ScreenToClient(GetDlgItem(1191)->GetWindowRect());
    CLogoDrawWnd::Links links{GetDlgItem(1191), &textEdit, &selectionEdit, nullptr, this};
    draw.Create(this, {pal.right + margin, readout.bottom + margin}, canvas, picture_, links, 57, 52);
    int w = 0, h = 0;
    picture_.GetLogoSize(&w, &h);
    preview.Create(this, canvas, ui::Rect::FromSize(0, 0, w + 2, h + 2));
    draw.SetPreview(&preview);
    PlacePreview();
    // Comes last because it sets the colour buttons' depth and repaints the drawing window, which
    // must both exist.
    ApplyKind(picture_.GetKind());
    return true;
  }

 private:
  void AfterZoom(int zoom) {
    // The canvas takes the new zoom first, since PlacePreview reads it from there.
    canvas.SetZoom(zoom);
    int w = 0, h = 0;
    picture_.GetLogoSize(&w, &h);
    draw.SetPictureSize(w, h, w, h);
    draw.ApplyZoom(zoom);
    PlacePreview();
    draw.Invalidate();
  }

  // Belongs to the caller and must outlive the dialog.
  CLogoPicture& picture_;
};

}  // namespace logotest
