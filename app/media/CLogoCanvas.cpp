/*
 * Keeps the picture being edited in a 24-bit work bitmap, which the canvas, itself a device
 * context, has selected. Beside it lie m_undo, a bitmap of the same size, and m_snapshot, a
 * cropped copy of the picture. Drag tools work as rubber bands: m_anchor holds the start, and each
 * step restores pixels from m_undo before drawing the new state, so SaveUndo has to run before a
 * drag. Low colour depths are imitated by passing pixels through a DIB of that depth and back.
 * PaintZoomed and Paint bring the result to a window.
 */
#include "app/media/CLogoCanvas.h"

#include <algorithm>
#include <optional>

#include "app/common/CLogoPicture.h"
#include "app/media/LogoEditStrings.h"
#include "app/common/LogoKindTable.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Clipboard.h"

namespace {

constexpr gdi::Color kWhite = gdi::Rgb(255, 255, 255);
constexpr gdi::Color kBlack = gdi::Rgb(0, 0, 0);
constexpr gdi::Color kGrid = gdi::Rgb(156, 156, 156);
constexpr gdi::Color kMargin = gdi::Rgb(196, 196, 196);
constexpr int kClipboardTries = 3;

// Six rows of six pixels, the leftmost in bit 5; 1 is a dot.
constexpr uint8_t kSprayPatterns[CLogoCanvas::kSprayFrames][6] = {
    {0x0C, 0x12, 0x36, 0x29, 0x12, 0x0C}, {0x08, 0x14, 0x2A, 0x15, 0x02, 0x08},
    {0x08, 0x14, 0x2B, 0x12, 0x14, 0x08}, {0x0C, 0x04, 0x15, 0x2A, 0x00, 0x0C},
    {0x08, 0x14, 0x0D, 0x2A, 0x12, 0x04}, {0x08, 0x12, 0x0C, 0x33, 0x0A, 0x08},
    {0x0C, 0x1A, 0x39, 0x2D, 0x10, 0x04}, {0x0C, 0x0A, 0x15, 0x12, 0x04, 0x0C},
    {0x0C, 0x08, 0x17, 0x2A, 0x04, 0x0C}, {0x04, 0x10, 0x37, 0x0A, 0x14, 0x0C},
};

// Drawing of the tools stays inside the picture.
class PictureClip {
 public:
  // No earlier clip is remembered, so two of these should not be nested on one device context.
  PictureClip(gdi::DC& dc, const gdi::Rect& picture) : dc_(dc) { dc_.SetClipRect(picture); }
  ~PictureClip() { dc_.ClearClip(); }

 private:
  gdi::DC& dc_;
};

// Right and bottom are exclusive, hence the + 1: a box from (5, 5) to (5, 5) covers one pixel, and
// the corners may come in any order.
gdi::Rect BoxOf(gdi::Point a, int x, int y) {
  return {std::min(a.x, x), std::min(a.y, y), std::max(a.x, x) + 1, std::max(a.y, y) + 1};
}

}  // namespace

// This has to succeed before anything is drawn. Both bitmaps start white, so an undo before the
// first edit gives an empty picture.
bool CLogoCanvas::Create() {
  if (!m_work.Create(kWorkWidth, kWorkHeight, 24)) return false;
  m_work.GetBitmap()->Fill(kWhite);
  SelectBitmap(m_work.GetBitmap());
  if (!m_undo.Create(kWorkWidth, kWorkHeight, 24)) return false;
  m_undo.Fill(kWhite);
  return true;
}

void CLogoCanvas::SetPictureSize(int width, int height) {
  // Clamping to at least 1 and at most the work size keeps PictureRect non-empty and inside both
  // the work and the undo bitmap.
  m_pictureWidth = std::clamp(width, 1, kWorkWidth);
  m_pictureHeight = std::clamp(height, 1, kWorkHeight);
}

void CLogoCanvas::SetFixedSize(int width, int height) {
  m_fixedWidth = std::clamp(width, 1, kWorkWidth);
  m_fixedHeight = std::clamp(height, 1, kWorkHeight);
}

// The key colour for scratch bitmaps must differ from the foreground, or the drawn shape would
// vanish with the background. It is therefore white, except for a white foreground, where it is
// black.
gdi::Color CLogoCanvas::TransparentColour() const { return m_foreground == kWhite ? kBlack : kWhite; }

// With fromCanvas the current pixels become the undo state; otherwise the last snapshot does. If
// no snapshot was taken, the undo bitmap stays as it was.
void CLogoCanvas::SaveUndo(bool fromCanvas) {
  gdi::DC undo(&m_undo);
  if (fromCanvas) undo.BitBlt(0, 0, m_pictureWidth, m_pictureHeight, *this, 0, 0, gdi::SRCCOPY);
  else if (!m_snapshot.IsEmpty())
    undo.BitBlt(0, 0, m_pictureWidth, m_pictureHeight, m_snapshot, 0, 0, gdi::SRCCOPY);
}

void CLogoCanvas::Undo() {
  RestoreFromUndo(PictureRect());
  // Clearing the flag makes MoveSelection take its pixels from the picture again instead of from
  // m_pasted.
  m_pastePending = false;
}

void CLogoCanvas::TakeSnapshot() {
  m_snapshot = Picture().Crop(PictureRect());
}

void CLogoCanvas::RestoreFromUndo(const gdi::Rect& area) {
  const gdi::Rect r = area.Intersect(PictureRect());
  if (!r.IsEmpty()) BitBlt(r.left, r.top, r.Width(), r.Height(), m_undo, r.left, r.top, gdi::SRCCOPY);
}

// The scratch starts filled with the key colour, so whatever a tool leaves untouched lets the
// picture show through in Compose. On failure the callers return without changing the canvas.
bool CLogoCanvas::MakeScratch(gdi::Bitmap& scratch) const {
  if (!scratch.Create(m_pictureWidth, m_pictureHeight, 24)) return false;
  scratch.Fill(TransparentColour());
  return true;
}

void CLogoCanvas::Compose(const gdi::Bitmap& scratch) {
  // Restoring the whole picture first removes the shape drawn at the previous drag step.
  RestoreFromUndo(PictureRect());
  TransparentBlt(0, 0, m_pictureWidth, m_pictureHeight, scratch, 0, 0, m_pictureWidth, m_pictureHeight,
                 TransparentColour());
}

void CLogoCanvas::PlotPixel(int x, int y) {
  if (PictureRect().Contains(x, y)) SetPixel(x, y, m_foreground);
}

void CLogoCanvas::DrawSegment(int prevX, int prevY, int x, int y) {
  PictureClip clip(*this, PictureRect());
  gdi::Pen old = SelectPen(gdi::Pen::Solid(m_penWidth, m_foreground));
  MoveTo(prevX, prevY);
  LineTo(x, y);
  SelectPen(old);
  // LineTo leaves out its end point, so the last pixel is set by hand; without it a click that
  // does not move would draw nothing with a thin pen.
  SetPixel(x, y, m_foreground);
}

void CLogoCanvas::Erase(int x, int y) {
  // The eraser covers a 3 by 3 block around the pointer, cut at the picture's edge.
  const gdi::Rect r = gdi::Rect{x - 1, y - 1, x + 2, y + 2}.Intersect(PictureRect());
  if (!r.IsEmpty()) FillSolidRect(r, m_background);
}

// The line runs from m_anchor to the given point and is redrawn whole at each call, unlike
// DrawSegment, which adds to what is already there.
void CLogoCanvas::DrawLine(int x, int y) {
  gdi::Bitmap scratch;
  if (!MakeScratch(scratch)) return;
  gdi::DC dc(&scratch);
  dc.SelectPen(gdi::Pen::Solid(m_penWidth, m_foreground));
  dc.MoveTo(m_anchor.x, m_anchor.y);
  dc.LineTo(x, y);
  dc.SetPixel(x, y, m_foreground);
  Compose(scratch);
}

void CLogoCanvas::DrawShape(int x, int y, bool filled, bool ellipse) {
  gdi::Bitmap scratch;
  if (!MakeScratch(scratch)) return;
  gdi::DC dc(&scratch);
  dc.SelectPen(gdi::Pen::Solid(m_penWidth, m_foreground));
  // A hollow shape's inside stays transparent whatever the colour.
  dc.SelectBrush(filled ? gdi::Brush::Solid(m_foreground) : gdi::Brush::Null());
  const gdi::Rect box = BoxOf(m_anchor, x, y);
  if (ellipse) dc.Ellipse(box.left, box.top, box.right, box.bottom);
  else dc.Rectangle(box.left, box.top, box.right, box.bottom);
  Compose(scratch);
}

gdi::Rect CLogoCanvas::RenderText(int left, int top, platform::WStringView text) {
  gdi::Bitmap scratch;
  if (!MakeScratch(scratch)) return {};
  gdi::DC dc(&scratch);
  dc.SetTextColor(m_foreground);
  // Transparent, so that white glyphs are not lost in a white box.
  dc.SetBkMode(gdi::TRANSPARENT);
  dc.TextOut(left, top, text);
  Compose(scratch);
  const gdi::Size extent = dc.GetTextExtent(text);
  // The measured box is kept because MoveText uses it as the source of the text and as the base
  // for its offsets.
  m_textRect = {left, top, left + extent.cx, top + extent.cy};
  return m_textRect;
}

// Moves the text by the pointer's distance from m_anchor while m_textRect stays at its first
// place. With the text at x = 10 and the anchor at 12, a step from 15 to 20 restores the box at 13
// and draws the text at 18.
void CLogoCanvas::MoveText(int prevX, int prevY, int x, int y, platform::WStringView text) {
  gdi::Bitmap scratch;
  if (!MakeScratch(scratch)) return;
  gdi::DC dc(&scratch);
  dc.SetTextColor(m_foreground);
  dc.SetBkMode(gdi::TRANSPARENT);
  dc.TextOut(m_textRect.left, m_textRect.top, text);
  RestoreFromUndo(m_textRect.Offset(prevX - m_anchor.x, prevY - m_anchor.y));
  const gdi::Rect to = m_textRect.Offset(x - m_anchor.x, y - m_anchor.y);
  PictureClip clip(*this, PictureRect());
  TransparentBlt(to.left, to.top, to.Width(), to.Height(), scratch, m_textRect.left, m_textRect.top,
                 m_textRect.Width(), m_textRect.Height(), TransparentColour());
}

gdi::Rect CLogoCanvas::OffsetSelection(int x, int y) const {
  return m_moving.Offset(x - m_anchor.x, y - m_anchor.y);
}

gdi::Rect CLogoCanvas::TrackSelection(int x, int y, bool pastePending) {
  // A pending paste is wiped off by putting the snapshot back before the new selection box is
  // measured.
  if (pastePending && !m_snapshot.IsEmpty())
    BitBlt(0, 0, m_snapshot.Width(), m_snapshot.Height(), m_snapshot, 0, 0, gdi::SRCCOPY);
  m_moving = m_starting = BoxOf(m_anchor, x, y);
  return m_moving;
}

void CLogoCanvas::MoveSelection(int prevX, int prevY, int x, int y) {
  PictureClip clip(*this, PictureRect());
  const gdi::Rect to = m_starting.Offset(x - m_anchor.x, y - m_anchor.y);
  // A pending paste leaves no hole: the whole picture is restored and m_pasted is drawn at the new
  // place.
  if (m_pastePending) {
    RestoreFromUndo(PictureRect());
    BitBlt(to.left, to.top, to.Width(), to.Height(), m_pasted, 0, 0, gdi::SRCCOPY);
    return;
  }
  const gdi::Rect from = m_starting.Offset(prevX - m_anchor.x, prevY - m_anchor.y);
  // The old position is cleared from m_undo, which still holds the region at its starting place.
  // Where the two overlap this brings the original pixels back, so the hole has to be filled again
  // afterwards.
  RestoreFromUndo(from);
  // The hole a moved region leaves is white, whatever the background.
  if (!from.Intersect(m_starting).IsEmpty()) FillSolidRect(m_starting.Intersect(PictureRect()), kWhite);
  // The source is m_undo and not the canvas, since the canvas already has the hole and the earlier
  // steps in it.
  BitBlt(to.left, to.top, to.Width(), to.Height(), m_undo, m_starting.left, m_starting.top, gdi::SRCCOPY);
}

bool CLogoCanvas::CopySelection(bool cut, ui::Window* owner, const gdi::Rect& selection) {
  // The selection may have been dragged in any direction and past the edge, so it is normalized
  // and cut to the picture first.
  const gdi::Rect r = selection.Normalized().Intersect(PictureRect());
  if (r.IsEmpty() || !ui::Clipboard::Open(owner)) return false;
  gdi::Bitmap copy(r.Width(), r.Height(), 24);
  copy.Fill(kWhite);
  gdi::DC(&copy).BitBlt(0, 0, r.Width(), r.Height(), *this, r.left, r.top, gdi::SRCCOPY);
  ui::Clipboard::Empty();
  bool put = ui::Clipboard::SetBitmap(copy);
  // A clipboard that refuses is asked again a few times afresh.
  for (int i = 1; !put && i < kClipboardTries; ++i) {
    ui::Clipboard::Close();
    // The clipboard is already closed at this point, so a failed reopening can return straight
    // away.
    if (!ui::Clipboard::Open(owner)) return false;
    ui::Clipboard::Empty();
    put = ui::Clipboard::SetBitmap(copy);
  }
  // The region is cleared only after the clipboard has accepted the copy, so a failed cut loses no
  // pixels.
  if (put && cut) FillSolidRect(r, m_background);
  ui::Clipboard::Close();
  return put;
}

gdi::Rect CLogoCanvas::Paste(ui::Window* owner, int kind) {
  if (!ui::Clipboard::Open(owner)) return {};
  std::optional<gdi::Bitmap> bitmap = ui::Clipboard::GetBitmap();
  // Closed before the message box below, so that other programs are not locked out while the user
  // reads it.
  ui::Clipboard::Close();
  if (!bitmap || bitmap->IsEmpty()) {
    AddLogoEditStrings();
    theTextStore.MessageBox(kTextLogoOperationFailed);
    return {};
  }
  return PasteBitmap(*bitmap, kind);
}

gdi::Rect CLogoCanvas::PasteBitmap(const gdi::Bitmap& bitmap, int kind) {
  if (bitmap.IsEmpty()) return {};
  // What does not fit the work bitmap is cut off.
  const int w = std::min(bitmap.Width(), kWorkWidth), h = std::min(bitmap.Height(), kWorkHeight);
  gdi::Bitmap copy(w, h, 24);
  if (copy.IsEmpty()) return {};
  copy.Fill(kWhite);
  gdi::DC(&copy).BitBlt(0, 0, w, h, bitmap, 0, 0, gdi::SRCCOPY);
  // Kinds 0 to 6 are reduced to one bit and kind 7 to two; any other kind keeps its 24-bit
  // colours.
  if (kind >= 0 && kind <= 7) ReduceColours(kind == 7 ? 2 : 1, w, h, &copy, nullptr);
  // The undo state is taken before the paste is drawn, because MoveSelection restores from it to
  // lift the pasted picture off again.
  SaveUndo(true);
  m_pastePending = true;
  // The pasted picture lies at the view's top-left, where its selection is.
  const gdi::Rect rect = gdi::Rect::FromSize(m_scroll.x, m_scroll.y, w, h);
  {
    PictureClip clip(*this, PictureRect());
    TransparentBlt(rect.left, rect.top, w, h, copy, 0, 0, w, h, TransparentColour());
  }
  m_pasted = std::move(copy);
  // Taken after the drawing, so the snapshot includes the paste at its first position.
  TakeSnapshot();
  m_anchor = rect.TopLeft();
  m_moving = m_starting = rect;
  return rect;
}

gdi::Color CLogoCanvas::PickColour(int tool, int x, int y) {
  // A point outside the picture gives kNoColor and leaves both colours unchanged.
  if (!PictureRect().Contains(x, y)) return gdi::kNoColor;
  const gdi::Color c = GetPixel(x, y);
  if (tool == 12) m_foreground = c;
  else if (tool == 13) m_background = c;
  return c;
}

void CLogoCanvas::Spray(int frame, int x, int y) {
  if (frame < 0 || frame >= kSprayFrames) return;
  gdi::Bitmap stamp(6, 6, 24);
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 6; ++col) {
      // The leftmost column is bit 5: 0x0C is 001100, so columns 2 and 3 are dots.
      const bool dot = (kSprayPatterns[frame][row] >> (5 - col)) & 1;
      // The pattern's white merged (OR) into the foreground fill.
      stamp.SetPixel(col, row, dot ? m_foreground : kWhite);
    }
  PictureClip clip(*this, PictureRect());
  // White is the key here, so only the dots reach the picture. The stamp covers x - 3 to x + 2,
  // and likewise in y.
  TransparentBlt(x - 3, y - 3, 6, 6, stamp, 0, 0, 6, 6, kWhite);
}

bool CLogoCanvas::Pan(int x, int y, int prevX, int prevY) {
  const int w = ShownWidth(m_fixedMode), h = ShownHeight(m_fixedMode);
  bool changed = false;
  auto allowed = [this](int offset, int size, int viewport) {
    // An offset is allowed while the rest of the picture still fills the viewport. At size 100,
    // zoom 3 and viewport 225, offsets 0 to 25 pass, as (100 - 25) * 3 = 225. A picture smaller
    // than the viewport can only stay at 0.
    return offset >= 0 && (size - offset) * m_zoom >= std::min(viewport, size * m_zoom);
  };
  if (x != prevX) {
    // The offset is counted from the scroll at button-down, not from the last step, so refused
    // steps do not add up to a drift. Each axis is tested alone, and one can move while the other
    // is at its limit.
    const int sx = m_scrollAtDown.x + m_anchor.x - x;
    if (sx != m_scroll.x && allowed(sx, w, m_viewportWidth)) {
      m_scroll.x = sx;
      changed = true;
    }
  }
  if (y != prevY) {
    const int sy = m_scrollAtDown.y + m_anchor.y - y;
    if (sy != m_scroll.y && allowed(sy, h, m_viewportHeight)) {
      m_scroll.y = sy;
      changed = true;
    }
  }
  return changed;
}

void CLogoCanvas::ReduceColours(int bpp, int width, int height, gdi::Bitmap* bitmap, const CLogoPicture* picture) {
  gdi::RGBQuad four[4];
  const gdi::RGBQuad* palette = picture ? picture->GetPalette4(four, bpp) : nullptr;
  // The low-depth DIB does the colour matching: pixels are copied in, mapped to its few colours,
  // and copied back. The target stays a 24-bit bitmap. If the DIB cannot be made, nothing changes.
  auto reduced = CLogoPicture::CreateDib(width, height, bpp, palette);
  if (!reduced) return;
  reduced->Fill(kWhite);
  gdi::DC dc(reduced.get());
  if (bitmap) {
    dc.BitBlt(0, 0, width, height, *bitmap, 0, 0, gdi::SRCCOPY);
    gdi::DC(bitmap).BitBlt(0, 0, width, height, *reduced, 0, 0, gdi::SRCCOPY);
  } else {
    dc.BitBlt(0, 0, width, height, *this, 0, 0, gdi::SRCCOPY);
    BitBlt(0, 0, width, height, *reduced, 0, 0, gdi::SRCCOPY);
  }
}

void CLogoCanvas::BestFit(int kind, const CLogoPicture& picture, bool allowStretch) {
  if (kind < 0 || kind >= kLogoKindCount) return;
  const LogoKind& k = LogoKindTable[static_cast<size_t>(kind)];
  const gdi::Rect area{0, 0, k.width, k.height};
  // Kinds from 8 up are drawn straight onto the canvas; the lower ones pass through a DIB of their
  // own depth so that the result shows the reduced colours.
  if (kind >= 8) {
    picture.DrawScaledToFit(*this, area, allowStretch);
    return;
  }
  CDib dib;
  if (!dib.Create(k.width, k.height, LogoKindBitsPerPixel(kind))) return;
  dib.GetBitmap()->Fill(kWhite);
  gdi::DC dc(dib.GetBitmap());
  picture.DrawScaledToFit(dc, area, allowStretch);
  BitBlt(0, 0, k.width, k.height, *dib.GetBitmap(), 0, 0, gdi::SRCCOPY);
}

void CLogoCanvas::RenderPicture(CLogoPicture& picture, int kind) const {
  picture.Render(*this, LogoKindBitsPerPixel(kind));
}

void CLogoCanvas::PaintZoomed(gdi::DC& dc, bool fixedSize) const {
  const int vw = m_viewportWidth, vh = m_viewportHeight, z = m_zoom;
  // Everything is composed in this off-screen bitmap and copied in one go, which avoids flicker.
  // The extra row leaves room for the grid line below the last pixel row.
  gdi::Bitmap view(vw, vh + 1, 24);
  if (view.IsEmpty()) return;
  view.Fill(kWhite);
  gdi::DC mem(&view);
  // Only the part right of and below the scroll position is stretched; a scroll beyond the picture
  // gives 0 and skips the stretch.
  const int sw = std::max(0, ShownWidth(fixedSize) - m_scroll.x);
  const int sh = std::max(0, ShownHeight(fixedSize) - m_scroll.y);
  if (sw > 0 && sh > 0) mem.StretchBlt(0, 0, sw * z, sh * z, *this, m_scroll.x, m_scroll.y, sw, sh, gdi::SRCCOPY);
  // At zoom 1 or 2 the lines would cover most of the picture, so the grid needs at least 3.
  const bool grid = m_kind <= 7 && z > 2;
  if (grid) {
    mem.SelectPen(gdi::Pen::Solid(1, kGrid));
    for (int i = 0; i <= vw / z; ++i) {
      mem.MoveTo(i * z, 0);
      mem.LineTo(i * z, vh);
    }
    for (int i = 0; i <= vh / z; ++i) {
      mem.MoveTo(0, i * z);
      mem.LineTo(vw, i * z);
    }
  }
  const int right = sw * z, bottom = sh * z;
  const gdi::Rect& area = m_windowArea;
  // The margins are filled after the grid and hide its lines outside the picture. With 60 rows,
  // scroll 10 and zoom 3, the picture ends at 150; the margin then starts at 151 so that the
  // closing grid line stays.
  mem.FillSolidRect({1, bottom + (grid ? 1 : 0), area.right, area.bottom}, kMargin);
  mem.FillSolidRect({right, area.top, area.right, bottom}, kMargin);
  dc.BitBlt(0, 0, vw, vh + 1, view, 0, 0, gdi::SRCCOPY);
  gdi::Pen old = dc.SelectPen(gdi::Pen::Solid(1, kGrid));
  dc.MoveTo(area.left, area.bottom - 1);
  dc.LineTo(area.right, area.bottom - 1);
  dc.MoveTo(area.right - 1, area.top);
  dc.LineTo(area.right - 1, area.bottom);
  dc.SelectPen(old);
}

void CLogoCanvas::Paint(gdi::DC& dc, bool fixedSize) const {
  // With SRCAND white canvas pixels leave the target as it is, so only the darker ones show on top
  // of it.
  dc.BitBlt(0, 0, ShownWidth(fixedSize), ShownHeight(fixedSize), *this, 0, 0, gdi::SRCAND);
}
