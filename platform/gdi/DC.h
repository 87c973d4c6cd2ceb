#pragma once
// A device context: the drawing state (pen, brush, font, text and
// background colours, background mode, viewport origin, clip rectangle)
// over a target bitmap. Every pixel rule is our own; only glyph shapes and
// font metrics come from the toolkit. Coordinates are logical: the
// viewport origin is added to every point.
#include <cstdint>
#include <vector>

#include "platform/core/Text.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Types.h"

namespace gdi {

// Raster operations of the blits (the handheld's ternary ROP codes; only
// the code's third byte, the truth table over pattern, source and
// destination, is used).
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;   // OR
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;  // XOR
constexpr uint32_t SRCERASE = 0x00440328;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t NOTSRCERASE = 0x001100A6;
constexpr uint32_t MERGEPAINT = 0x00BB0226;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t PATINVERT = 0x005A0049;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr uint32_t TA_LEFT = 0;
constexpr uint32_t TA_TOP = 0;
constexpr uint32_t TA_RIGHT = 2;
constexpr uint32_t TA_CENTER = 6;
constexpr uint32_t TA_BOTTOM = 8;
constexpr uint32_t TA_BASELINE = 24;

constexpr uint32_t ETO_OPAQUE = 2;
constexpr uint32_t ETO_CLIPPED = 4;

constexpr uint32_t DT_LEFT = 0;
constexpr uint32_t DT_TOP = 0;
constexpr uint32_t DT_CENTER = 1;
constexpr uint32_t DT_RIGHT = 2;
constexpr uint32_t DT_VCENTER = 4;
constexpr uint32_t DT_BOTTOM = 8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_EXPANDTABS = 0x40;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

class DC {
 public:
  // A memory context: draws into the selected bitmap (none: nothing is drawn).
  DC() = default;
  explicit DC(Bitmap* target) : target_(target) {}
  virtual ~DC() = default;
  DC(const DC&) = delete;
  DC& operator=(const DC&) = delete;

  Bitmap* SelectBitmap(Bitmap* bitmap);
  Bitmap* GetBitmap() const { return target_; }

  Pen SelectPen(const Pen& pen);
  Brush SelectBrush(const Brush& brush);
  Font SelectFont(const Font& font);
  const Pen& GetPen() const { return pen_; }
  const Brush& GetBrush() const { return brush_; }
  const Font& GetFont() const { return font_; }

  Color SetTextColor(Color c);
  Color GetTextColor() const { return textColor_; }
  Color SetBkColor(Color c);
  Color GetBkColor() const { return bkColor_; }
  int SetBkMode(int mode);
  int GetBkMode() const { return bkMode_; }
  uint32_t SetTextAlign(uint32_t align);
  uint32_t GetTextAlign() const { return textAlign_; }

  Point SetViewportOrg(int x, int y);
  Point OffsetViewportOrg(int dx, int dy);
  Point GetViewportOrg() const { return origin_; }

  // Clip rectangle in logical coordinates (device coordinates are kept);
  // drawing never leaves the bitmap either way.
  void SetClipRect(const Rect& logical);
  void IntersectClipRect(const Rect& logical);
  void ClearClip() { hasClip_ = false; }
  Rect GetClipBox() const;  // logical

  // Lines: the current position, pen width (a square of width x width per
  // pixel of the centre line) and dashed one-pixel pens. LineTo leaves out
  // the end point and moves the current position there.
  Point MoveTo(int x, int y);
  Point GetCurrentPosition() const { return position_; }
  bool LineTo(int x, int y);
  bool Polyline(const std::vector<Point>& points);

  // Shapes in the box (left, top) to (right, bottom), right and bottom
  // excluded: the outline in the pen, width pixels inside the box, the
  // inside in the brush; a null pen leaves the whole box to the brush.
  bool Rectangle(int left, int top, int right, int bottom);
  bool Ellipse(int left, int top, int right, int bottom);

  void FillRect(const Rect& rect, const Brush& brush);
  void FillSolidRect(const Rect& rect, Color color);
  void FrameRect(const Rect& rect, const Brush& brush);
  // Dotted frame drawn by inverting every other pixel: drawing it twice
  // restores the picture.
  void DrawFocusRect(const Rect& rect);
  void InvertRect(const Rect& rect);

  Color SetPixel(int x, int y, Color color);
  Color GetPixel(int x, int y) const;

  // Blits: source pixels are converted to the destination's format (the
  // same colour table copies the values, otherwise the nearest colour),
  // then the ROP works on the destination's pixel values.
  bool BitBlt(int x, int y, int width, int height, const DC& src, int sx, int sy, uint32_t rop);
  bool BitBlt(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, uint32_t rop);
  bool PatBlt(int x, int y, int width, int height, uint32_t rop);
  // Nearest-pixel scaling: destination pixel i takes source pixel
  // sx + ((2i + 1) x sw) / (2 x width). Negative extents are refused.
  bool StretchBlt(int x, int y, int width, int height, const DC& src, int sx, int sy, int sw, int sh, uint32_t rop);
  bool StretchBlt(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, int sw, int sh,
                  uint32_t rop);
  // Copies (scaling as StretchBlt) every source pixel whose colour is not
  // the key colour.
  bool TransparentBlt(int x, int y, int width, int height, const DC& src, int sx, int sy, int sw, int sh,
                      Color key);
  bool TransparentBlt(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, int sw, int sh,
                      Color key);

  // Text in the selected font and text colour; in opaque mode the text's
  // cell is first filled with the background colour.
  bool TextOut(int x, int y, platform::WStringView text);
  bool ExtTextOut(int x, int y, uint32_t options, const Rect* rect, platform::WStringView text);
  // Lines broken at CR LF or LF (and, with DT_WORDBREAK, between words to fit
  // the width); "&" marks a mnemonic unless DT_NOPREFIX ("&&" gives "&").
  // Returns the height of the text; DT_CALCRECT only measures, setting the
  // rectangle's right and bottom.
  int DrawText(platform::WStringView text, Rect& rect, uint32_t format);

  Size GetTextExtent(platform::WStringView text) const;
  // Characters that fit in maxExtent pixels and, when wanted, the extent
  // after each character.
  int GetTextFit(platform::WStringView text, int maxExtent, std::vector<int>* extents = nullptr) const;
  TextMetrics GetTextMetrics() const;

 private:
  struct Span;
  Rect DeviceClip() const;
  void FillDeviceRect(const Rect& deviceRect, Color color);
  void PlotPen(int dx, int dy, const Pen& pen, int step);
  void FillShape(const Rect& box, bool ellipse);
  bool Blit(const Rect& dst, const Bitmap& src, int sx, int sy, int sw, int sh, uint32_t rop, bool keyed, Color key);
  void DrawGlyphs(int deviceX, int deviceY, platform::WStringView text, const Rect* clip);

  Bitmap* target_ = nullptr;
  Pen pen_;
  Brush brush_;
  Font font_;
  Color textColor_ = Rgb(0, 0, 0);
  Color bkColor_ = Rgb(255, 255, 255);
  int bkMode_ = OPAQUE;
  uint32_t textAlign_ = TA_LEFT | TA_TOP;
  Point origin_;
  Point position_;
  bool hasClip_ = false;
  Rect clip_;  // device coordinates
};

}  // namespace gdi
