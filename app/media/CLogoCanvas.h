#pragma once
// The drawing surface of the logo editor: a device context over a 200 x 120
// true-colour work bitmap holding the picture being edited, the picture as
// it was before the current operation (for Undo and rubber-band drawing),
// and the tool state. Implements what each drawing tool does to the
// picture, paints the zoomed and the 1:1 views, and reduces the picture to
// a logo kind's colour depth. Coordinates are picture pixels.
#include <cstdint>

#include "app/common/CDib.h"
#include "platform/core/Text.h"
#include "platform/gdi/DC.h"

class CLogoPicture;

namespace ui {
class Window;
}

class CLogoCanvas : public gdi::DC {
 public:
  static constexpr int kWorkWidth = 200;
  static constexpr int kWorkHeight = 120;
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 12;
  static constexpr int kSprayFrames = 10;

  CLogoCanvas() = default;
  CLogoCanvas(const CLogoCanvas&) = delete;
  CLogoCanvas& operator=(const CLogoCanvas&) = delete;

  // Work and undo bitmaps, both white.
  bool Create();
  gdi::Bitmap& Picture() { return *m_work.GetBitmap(); }

  // Cut to the work bitmap: a downloaded logo may claim more.
  void SetPictureSize(int width, int height);
  int PictureWidth() const { return m_pictureWidth; }
  int PictureHeight() const { return m_pictureHeight; }
  void SetViewport(int width, int height) { m_viewportWidth = width, m_viewportHeight = height; }
  int ViewportWidth() const { return m_viewportWidth; }
  int ViewportHeight() const { return m_viewportHeight; }
  void SetFixedSize(int width, int height);
  void SetFixedMode(bool fixed) { m_fixedMode = fixed; }
  bool FixedMode() const { return m_fixedMode; }
  void SetWindowArea(const gdi::Rect& area) { m_windowArea = area; }

  void SetPenWidth(int width) { m_penWidth = width < 1 ? 1 : width > 3 ? 3 : width; }
  int PenWidth() const { return m_penWidth; }
  void SetAnchor(int x, int y) { m_anchor = {x, y}; }
  gdi::Point Anchor() const { return m_anchor; }
  void SetZoom(int zoom) { m_zoom = zoom < kMinZoom ? kMinZoom : zoom > kMaxZoom ? kMaxZoom : zoom; }
  int Zoom() const { return m_zoom; }
  void SetScroll(int x, int y) { m_scroll = {x, y}; }
  gdi::Point Scroll() const { return m_scroll; }
  // The offsets panning starts from, taken when the stylus goes down.
  void KeepScroll() { m_scrollAtDown = m_scroll; }
  gdi::Point ScrollAtDown() const { return m_scrollAtDown; }

  bool IsPastePending() const { return m_pastePending; }
  void EndPaste() { m_pastePending = false; }
  void SetSelection(const gdi::Rect& rect) { m_moving = m_starting = rect; }
  void SetMovingRect(const gdi::Rect& rect) { m_moving = rect; }
  gdi::Rect MovingRect() const { return m_moving; }
  gdi::Rect StartingRect() const { return m_starting; }
  void SetTextRect(const gdi::Rect& rect) { m_textRect = rect; }

  void SetForeground(gdi::Color c) { m_foreground = c; }
  void SetBackground(gdi::Color c) { m_background = c; }
  gdi::Color Foreground() const { return m_foreground; }
  gdi::Color Background() const { return m_background; }
  void SetKind(int kind) { m_kind = kind; }
  int Kind() const { return m_kind; }

  // Undo from the picture (true) or from the snapshot (false).
  void SaveUndo(bool fromCanvas);
  void Undo();
  void TakeSnapshot();

  void PlotPixel(int x, int y);
  void DrawSegment(int prevX, int prevY, int x, int y);
  void Erase(int x, int y);
  void DrawLine(int x, int y);
  void DrawShape(int x, int y, bool filled, bool ellipse);
  gdi::Rect RenderText(int left, int top, platform::WStringView text);
  void MoveText(int prevX, int prevY, int x, int y, platform::WStringView text);
  gdi::Rect OffsetSelection(int x, int y) const;
  gdi::Rect TrackSelection(int x, int y, bool pastePending);
  void MoveSelection(int prevX, int prevY, int x, int y);
  bool CopySelection(bool cut, ui::Window* owner, const gdi::Rect& selection);
  // The clipboard's bitmap laid on the picture; empty on failure, which
  // the user is told of.
  gdi::Rect Paste(ui::Window* owner, int kind);
  // The part of Paste after the clipboard: any size and depth is taken.
  gdi::Rect PasteBitmap(const gdi::Bitmap& bitmap, int kind);
  gdi::Color PickColour(int tool, int x, int y);
  void Spray(int frame, int x, int y);
  bool Pan(int x, int y, int prevX, int prevY);

  // Reduces the given bitmap, or the canvas, to the nearest colours of a
  // palette of the depth: the picture's four colours when it has them,
  // else the kind palette.
  void ReduceColours(int bitsPerPixel, int width, int height, gdi::Bitmap* bitmap, const CLogoPicture* picture);
  void BestFit(int kind, const CLogoPicture& picture, bool allowStretch);
  void RenderPicture(CLogoPicture& picture, int kind) const;

  // The zoomed view with its grid into the drawing window; the 1:1 view
  // into the preview.
  void PaintZoomed(gdi::DC& dc, bool fixedSize) const;
  void Paint(gdi::DC& dc, bool fixedSize) const;

 private:
  // The colour the scratch bitmaps are filled with and laid on with.
  gdi::Color TransparentColour() const;
  gdi::Rect PictureRect() const { return {0, 0, m_pictureWidth, m_pictureHeight}; }
  int ShownWidth(bool fixedSize) const { return fixedSize ? m_fixedWidth : m_pictureWidth; }
  int ShownHeight(bool fixedSize) const { return fixedSize ? m_fixedHeight : m_pictureHeight; }
  bool MakeScratch(gdi::Bitmap& scratch) const;
  // The picture as at pen-down with the scratch bitmap laid over it.
  void Compose(const gdi::Bitmap& scratch);
  void RestoreFromUndo(const gdi::Rect& area);

  CDib m_work;
  int m_pictureWidth = kWorkWidth;
  int m_pictureHeight = kWorkHeight;
  int m_viewportWidth = 171;
  int m_viewportHeight = 156;
  int m_fixedWidth = kWorkWidth;
  int m_fixedHeight = kWorkHeight;
  bool m_fixedMode = false;
  gdi::Rect m_windowArea{0, 0, 172, 157};
  int m_penWidth = 1;
  gdi::Point m_anchor;
  gdi::Bitmap m_undo;
  gdi::Rect m_moving;
  gdi::Rect m_starting;
  gdi::Rect m_textRect;
  int m_zoom = 3;
  gdi::Point m_scroll;
  gdi::Point m_scrollAtDown;
  bool m_pastePending = false;
  gdi::Bitmap m_snapshot;
  gdi::Bitmap m_pasted;
  gdi::Color m_foreground = gdi::Rgb(0, 0, 0);
  gdi::Color m_background = gdi::Rgb(255, 255, 255);
  int m_kind = 0;
};
