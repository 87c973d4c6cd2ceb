/*
 * Turns stylus presses, moves and releases into picture operations on a CLogoCanvas, and paints
 * the enlarged result with a red selection frame. A press maps the window point to a picture pixel
 * and, for the drawing tools, saves an undo copy first; moves apply the tool from there, and the
 * release settles a dragged selection or text. The canvas holds the pixels, zoom and scroll, while
 * the window holds the gesture state: tool, current and previous pixel, selection and drag flags.
 * The stylus handlers and ApplyZoom use the canvas pointer unchecked, so Create has to come first.
 */
#include "app/media/CLogoDrawWnd.h"

#include <algorithm>
#include <string>

#include "app/media/CLogoCanvas.h"
#include "app/common/CLogoPicture.h"
#include "app/media/CLogoPreviewWnd.h"
#include "app/media/ILogoEditHost.h"
#include "platform/gdi/Pen.h"

namespace {

constexpr gdi::Color kFrameRed = gdi::Rgb(255, 0, 0);
// Shared by all windows of this class and not reset by a press: a press sprays frame 0, then the
// timer carries on from wherever the counter stood.
int s_sprayCounter = 0;

// The size part appears only when both sides are non-zero: pixel (12,5) with a 30 x 14 selection
// gives "(12,5) , (30 * 14)".
platform::WString Readout(ui::Point p, const ui::Rect* selection) {
  std::string s = "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  if (selection && selection->Width() && selection->Height())
    s += " , (" + std::to_string(selection->Width()) + " * " + std::to_string(selection->Height()) + ")";
  return platform::WString(s.begin(), s.end());
}

}  // namespace

int CLogoDrawWnd::SprayCounter() { return s_sprayCounter; }

// Keeps pointers to the canvas and picture, so both must outlive the window's use of them. A
// visibleWidth of 57 gives a 171-pixel viewport and a window 172 wide.
bool CLogoDrawWnd::Create(ui::Window* parent, ui::Point origin, CLogoCanvas& canvas, CLogoPicture& picture,
                          const Links& links, int visibleWidth, int visibleHeight) {
  m_pCanvas = &canvas;
  m_pPicture = &picture;
  m_links = links;
  m_baseViewportWidth = visibleWidth * 3;
  m_baseViewportHeight = visibleHeight * 3;
  if (!canvas.Create()) return false;
  canvas.SetViewport(m_baseViewportWidth, m_baseViewportHeight);
  const ui::Rect rect = ui::Rect::FromSize(origin.x, origin.y, m_baseViewportWidth + 1, m_baseViewportHeight + 1);
  if (!ui::Window::Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, kId)) return false;
  canvas.SetWindowArea(GetClientRect());
  int w = 0, h = 0;
  picture.GetLogoSize(&w, &h);
  // The size must be set before drawing, because the target rectangle below is read back from the
  // canvas.
  SetPictureSize(w, h, w, h);
  picture.Draw(canvas, {0, 0, canvas.PictureWidth(), canvas.PictureHeight()}, false);
  // Makes the freshly drawn picture the undo state, in place of the white bitmap Create left.
  canvas.SaveUndo(true);
  return true;
}

void CLogoDrawWnd::SetPictureSize(int width, int height, int secondWidth, int secondHeight) {
  // One zero in the second pair replaces all four values, so the logo and picture sizes both
  // become 72 x 14.
  if (secondWidth == 0 || secondHeight == 0) width = secondWidth = 72, height = secondHeight = 14;
  // A downloaded whole-file logo may claim up to 255 x 255.
  m_logoWidth = std::clamp(width, 1, CLogoCanvas::kWorkWidth);
  m_logoHeight = std::clamp(height, 1, CLogoCanvas::kWorkHeight);
  m_pCanvas->SetFixedSize(m_logoWidth, m_logoHeight);
  m_pCanvas->SetPictureSize(secondWidth, secondHeight);
  m_pCanvas->SetScroll(0, 0);
  UpdateZoomedRect();
}

void CLogoDrawWnd::UpdateZoomedRect() {
  m_zoomedRect = {0, 0, m_logoWidth * m_pCanvas->Zoom(), m_logoHeight * m_pCanvas->Zoom()};
}

// Sets the zoom and resizes the window so that no cell is cut at its edge. With a base width of
// 171 and a 72-pixel logo, zoom 5 gives 360 > 171 and 171 % 5 = 1, so the viewport becomes 5 * 35
// = 175 and the window 176. Back at zoom 3 the base divides evenly, and m_widened brings 171 back.
void CLogoDrawWnd::ApplyZoom(int zoom) {
  m_pCanvas->SetZoom(zoom);
  // Read back because SetZoom clamps the value to the canvas's limits.
  const int z = m_pCanvas->Zoom();
  UpdateZoomedRect();
  int vw = m_pCanvas->ViewportWidth(), vh = m_pCanvas->ViewportHeight();
  const int bw = m_baseViewportWidth, bh = m_baseViewportHeight;
  bool changed = false;
  // Whole cells to the edge when the picture goes beyond the view.
  if (m_zoomedRect.Width() > bw && bw % z != 0) {
    changed = vw != z * (bw / z + 1);
    vw = z * (bw / z + 1);
    m_widened = true;
  } else if (m_widened) {
    changed = vw != bw;
    vw = bw;
    m_widened = false;
  }
  if (m_zoomedRect.Height() > bh && bh % z != 0) {
    changed = changed || vh != z * (bh / z + 1);
    vh = z * (bh / z + 1);
    m_heightened = true;
  } else if (m_heightened) {
    changed = changed || vh != bh;
    vh = bh;
    m_heightened = false;
  }
  if (!changed) return;
  m_pCanvas->SetViewport(vw, vh);
  const ui::Rect at = GetParent() ? GetParent()->ScreenToClient(GetWindowRect()) : GetWindowRect();
  MoveWindow(at.left, at.top, vw + 1, vh + 1);
  m_pCanvas->SetWindowArea(GetClientRect());
}

bool CLogoDrawWnd::InZoomedPicture(ui::Point p) const {
  // The pixel just right of or below the last cell still counts (and maps
  // to the last column or row).
  return p.x >= 0 && p.y >= 0 && p.x <= m_zoomedRect.right && p.y <= m_zoomedRect.bottom;
}

// Window point to picture pixel: whole cells plus scroll, clamped to the logo. At zoom 3 without
// scroll, x = 216 on a 72-pixel logo gives 72 and is clamped to 71.
ui::Point CLogoDrawWnd::MapPoint(ui::Point p, ui::Point scroll) const {
  const int z = m_pCanvas->Zoom();
  return {std::clamp(p.x / z + scroll.x, 0, m_logoWidth - 1), std::clamp(p.y / z + scroll.y, 0, m_logoHeight - 1)};
}

void CLogoDrawWnd::ShowReadout() {
  if (m_links.readout) m_links.readout->SetWindowText(Readout(m_current, m_noSelection ? nullptr : &m_selection));
}

void CLogoDrawWnd::RepaintAll() {
  Invalidate(false);
  if (m_links.preview && m_links.preview->IsAlive()) m_links.preview->Invalidate();
}

// Tools as handled here: 0 selects, 1 pans, 4 draws freehand, 5 erases, 6 draws a line, 7 places
// text, 8 to 11 draw shapes, 12 and 13 pick a colour, 14 sprays.
void CLogoDrawWnd::OnLButtonDown(uint32_t, ui::Point point) {
  // Outside the picture nothing happens: no tool acts at a stale point.
  if (!InZoomedPicture(point)) return;
  CLogoCanvas& c = *m_pCanvas;
  m_draggingSelection = m_draggingText = m_undoAvailable = false;
  m_moved = false;
  m_stylusDown = true;
  if (m_tool == 0 && m_links.selectionEdit) m_links.selectionEdit->SetFocus();
  if (m_tool == 7 && m_links.textEdit) m_links.textEdit->SetFocus();
  SetCapture();
  m_current = MapPoint(point, c.Scroll());
  switch (m_tool) {
    case 0:
      if (m_noSelection) {
        // While a paste is pending, the undo copy is left alone here; the first drag after the
        // paste takes it from the snapshot instead.
        if (!c.IsPastePending()) c.SaveUndo(true);
      } else if (m_selection.Contains(m_current)) {
        m_draggingSelection = true;
        // A second drag moves what the first one left.
        if (!c.IsPastePending()) c.SaveUndo(true);
        c.SetSelection(m_selection);
        m_drawFrame = false;
      } else {
        m_undoAvailable = true;
        EndTextOrSelection();
      }
      break;
    case 4:
    case 14:
      m_modified = m_undoAvailable = true;
      c.EndPaste();
      c.SaveUndo(true);
      if (m_tool == 4) {
        // Freehand and spray act on the press itself, so a tap without any move still leaves a
        // mark.
        c.PlotPixel(m_current.x, m_current.y);
      } else {
        c.Spray(0, m_current.x, m_current.y);
        SetTimer(kSprayTimer, kSprayMs);
      }
      RepaintAll();
      break;
    case 7:
      c.EndPaste();
      if (!m_text.empty()) {
        if (m_textRect.Contains(m_current)) {
          m_draggingText = true;
        } else {
          m_undoAvailable = true;
          EndTextOrSelection();
        }
      }
      break;
    case 12:
    case 13:
      if (m_links.host) m_links.host->PickColourAt(m_current.x, m_current.y);
      // Leaves before the previous point, anchor and kept scroll are updated, as picking a colour
      // starts no stroke.
      return;
    case 1:
      // Panning changes the view, not the picture.
      break;
    default:
      c.EndPaste();
      m_modified = m_undoAvailable = true;
      c.SaveUndo(true);
      break;
  }
  // Starting values of the gesture: moves work from m_previous, a text release measures from the
  // anchor, and panning maps against the kept scroll.
  m_previous = m_current;
  c.SetAnchor(m_current.x, m_current.y);
  c.KeepScroll();
  if (m_links.readout) m_links.readout->SetWindowText(Readout(m_current, nullptr));
}

void CLogoDrawWnd::OnMouseMove(uint32_t, ui::Point point) {
  if (!m_stylusDown || !InZoomedPicture(point)) return;
  CLogoCanvas& c = *m_pCanvas;
  // Panning maps against the view it started from, or each step would
  // undo the one before.
  m_current = MapPoint(point, m_tool == 1 ? c.ScrollAtDown() : c.Scroll());
  bool repaintPreview = true;
  bool repaintWindow = true;
  switch (m_tool) {
    case 0:
      if (m_draggingSelection) {
        m_moved = m_modified = m_undoAvailable = true;
        // Runs once per paste, on the first move that drags the selection; the flag was set while
        // tracking with the paste still pending.
        if (m_firstDragAfterPaste) {
          c.SaveUndo(false);
          c.EndPaste();
          m_firstDragAfterPaste = false;
        }
        c.MoveSelection(m_previous.x, m_previous.y, m_current.x, m_current.y);
      } else {
        const bool pending = c.IsPastePending();
        m_selection = c.TrackSelection(m_current.x, m_current.y, pending);
        m_noSelection = false;
        m_drawFrame = true;
        if (pending) m_firstDragAfterPaste = true;
        repaintPreview = false;
      }
      break;
    case 1:
      repaintWindow = c.Pan(m_current.x, m_current.y, m_previous.x, m_previous.y);
      repaintPreview = false;
      break;
    case 4: c.DrawSegment(m_previous.x, m_previous.y, m_current.x, m_current.y); break;
    case 5: c.Erase(m_current.x, m_current.y); break;
    case 6: c.DrawLine(m_current.x, m_current.y); break;
    case 7:
      if (m_draggingText) {
        m_moved = m_undoAvailable = true;
        c.MoveText(m_previous.x, m_previous.y, m_current.x, m_current.y, m_text);
      }
      break;
    case 8:
    case 9:
    case 10:
    // 8 is an outlined rectangle, 9 a filled one, 10 an outlined ellipse and 11 a filled one.
    case 11: c.DrawShape(m_current.x, m_current.y, m_tool == 9 || m_tool == 11, m_tool >= 10); break;
    default: repaintWindow = repaintPreview = false; break;
  }
  if (repaintWindow) Invalidate(false);
  if (repaintPreview && m_links.preview && m_links.preview->IsAlive()) m_links.preview->Invalidate();
  m_previous = m_current;
  ShowReadout();
}

void CLogoDrawWnd::OnLButtonUp(uint32_t, ui::Point) {
  // Comes before the stylus check so that capture is given back even after ClearStylusDown.
  if (ui::Window::GetCapture() == this) ui::Window::ReleaseCapture();
  if (!m_stylusDown) return;
  m_stylusDown = false;
  CLogoCanvas& c = *m_pCanvas;
  if (m_tool == 0 && m_draggingSelection) {
    m_selection = c.OffsetSelection(m_current.x, m_current.y);
    c.SetSelection(m_selection);
    m_drawFrame = true;
    m_draggingSelection = false;
    if (c.IsPastePending()) c.TakeSnapshot();
    Invalidate(false);
  } else if (m_tool == 7 && m_draggingText) {
    const ui::Point a = c.Anchor();
    // Moves the rectangle by the whole drag, not the last step: from anchor (10,4) to (15,6) it
    // shifts by 5 and 2.
    m_textRect = m_textRect.Offset(m_current.x - a.x, m_current.y - a.y);
    c.SetTextRect(m_textRect);
    m_selection = m_textRect;
    m_draggingText = false;
  } else if (m_tool == 14) {
    KillTimer(kSprayTimer);
  }
}

void CLogoDrawWnd::OnTimer(uint32_t id) {
  if (id != kSprayTimer) return ui::Window::OnTimer(id);
  s_sprayCounter = (s_sprayCounter + 1) % CLogoCanvas::kSprayFrames;
  m_pCanvas->Spray(s_sprayCounter, m_current.x, m_current.y);
  RepaintAll();
}

void CLogoDrawWnd::OnTextChanged() {
  // The committing flag keeps the clearing of the edit in EndTextOrSelection from being taken as
  // typing, which would render an empty text over the finished one.
  if (m_tool != 7 || m_committingText || !m_links.textEdit) return;
  // Only the first change of a new text saves the undo copy, so later keystrokes do not overwrite
  // the picture as it was before the text.
  if (m_newText) {
    m_pCanvas->SaveUndo(true);
    m_newText = false;
  }
  m_text = m_links.textEdit->GetWindowText();
  m_noSelection = false;
  m_modified = m_undoAvailable = true;
  m_textRect = m_pCanvas->RenderText(m_textRect.left, m_textRect.top, m_text);
  m_selection = m_textRect;
  RepaintAll();
}

// Leaves the pixels as they are and forgets only the text or selection state, so what was drawn
// becomes part of the picture.
void CLogoDrawWnd::EndTextOrSelection() {
  if (m_tool == 7) {
    m_committingText = true;
    if (m_links.textEdit) m_links.textEdit->SetWindowText(u"");
    m_committingText = false;
    StartNewText();
  }
  Invalidate(false);
  DropSelection();
}

void CLogoDrawWnd::StartNewText() {
  m_newText = true;
  m_draggingText = false;
  m_text.clear();
  m_textRect = {};
}

void CLogoDrawWnd::SetSelection(const ui::Rect& rect) {
  m_selection = rect;
  m_noSelection = rect.IsEmpty();
  m_drawFrame = !m_noSelection;
  Invalidate(false);
}

// Does not repaint; a caller that needs the frame gone from the screen must invalidate the window.
void CLogoDrawWnd::DropSelection() {
  m_noSelection = true;
  m_drawFrame = false;
  m_selection = {};
}

// Reports the background as handled, so it is not cleared before OnPaint draws.
bool CLogoDrawWnd::OnEraseBkgnd(gdi::DC&) { return true; }

void CLogoDrawWnd::OnPaint() {
  ui::PaintDC dc(this);
  const CLogoCanvas& c = *m_pCanvas;
  c.PaintZoomed(dc, c.FixedMode());
  // The frame stays while the selection stands still.
  if (!m_drawFrame || m_noSelection || m_draggingSelection || m_selection.IsEmpty()) return;
  const int z = c.Zoom(), width = z > 6 ? 3 : 2;
  const ui::Point s = c.Scroll();
  gdi::Pen old = dc.SelectPen(gdi::Pen::Solid(width, kFrameRed));
  gdi::Brush oldBrush = dc.SelectBrush(gdi::Brush::Null());
  // Picture pixels to window pixels, the reverse of MapPoint: at zoom 3 and scroll 10, a left edge
  // of 20 is drawn at 30. The null brush keeps the inside visible.
  dc.Rectangle((m_selection.left - s.x) * z, (m_selection.top - s.y) * z, (m_selection.right - s.x) * z,
               (m_selection.bottom - s.y) * z);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(old);
}
