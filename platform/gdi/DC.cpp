/*
 * Draws lines, shapes, blits and text into the selected Bitmap, which is held by pointer. Callers
 * pass logical coordinates; the drawing methods add the viewport origin and cut the result to
 * DeviceClip, the target's bounds narrowed by the clip rectangle. Solid areas end in
 * FillDeviceRect, rectangles and ellipses in FillShape, blits in Blit and text in DrawGlyphs,
 * which turn colours into raw target values. Pen, brush, font, colours and position persist
 * between calls, and their setters return the old value so that a caller can restore it.
 */
#include "platform/gdi/DC.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/gdi/Raster.h"
#include "platform/gdi/TextEngine.h"

namespace gdi {
namespace {

// A truth table index is pattern x 4 + source x 2 + destination. Shifting by two and masking with
// 0x33 compares the pairs of entries that differ only in the source bit; a difference means the
// source matters. SRCCOPY's 0xCC gives 0x33, while DSTINVERT's 0x55 gives 0.
bool UsesSource(uint32_t rop) {
  uint32_t b = (rop >> 16) & 0xFF;
  return (((b >> 2) ^ b) & 0x33) != 0;
}

// The ternary ROP over pixel values: each bit of the result is the bit of
// the ROP's truth table selected by the pattern, source and destination bits.
uint32_t ApplyRop(uint32_t rop, uint32_t p, uint32_t s, uint32_t d, uint32_t mask) {
  uint32_t table = (rop >> 16) & 0xFF;
  if (table == 0xCC) return s & mask;
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(table & (1u << i))) continue;
    // Inverted operands set bits above the pixel depth; the final mask removes them.
    uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= term;
  }
  return r & mask;
}

// At 32 bits the fourth byte is left out, since it holds no colour.
uint32_t ValueMask(const Bitmap& b) { return b.BitsPerPixel() <= 8 ? (1u << b.BitsPerPixel()) - 1 : 0xFFFFFFu; }

// Converts source pixel values to destination pixel values, remembering
// what it matched.
class ValueConverter {
 public:
  // Picks the cheapest route once per blit. Equal depth and tables, or two depths above 8 bits,
  // pass values unchanged; an indexed source gets a full lookup table; a deep source with an
  // indexed target is matched on demand and cached, as each match searches the colour table. Both
  // bitmaps are kept by reference and must outlive the converter, with their tables unchanged.
  ValueConverter(const Bitmap& src, const Bitmap& dst) : src_(src), dst_(dst) {
    same_ = src.BitsPerPixel() == dst.BitsPerPixel() && src.Palette() == dst.Palette();
    direct_ = src.BitsPerPixel() > 8 && dst.BitsPerPixel() > 8;
    if (!same_ && !direct_ && src.BitsPerPixel() <= 8) {
      lut_.resize(src.Palette().size());
      for (size_t i = 0; i < lut_.size(); ++i) lut_[i] = dst.ValueOfColor(src.ColorOfValue(static_cast<uint32_t>(i)));
    }
  }
  uint32_t operator()(uint32_t v) {
    if (same_ || direct_) return v;
    if (!lut_.empty()) return v < lut_.size() ? lut_[v] : 0;
    auto it = cache_.find(v);
    if (it != cache_.end()) return it->second;
    uint32_t out = dst_.ValueOfColor(src_.ColorOfValue(v));
    cache_.emplace(v, out);
    return out;
  }

 private:
  const Bitmap& src_;
  const Bitmap& dst_;
  bool same_ = false, direct_ = false;
  std::vector<uint32_t> lut_;
  std::unordered_map<uint32_t, uint32_t> cache_;
};

struct Line {
  platform::WString text;
  int width = 0;
};

// Removes mnemonic marks: "&x" shows x, "&&" shows "&".
platform::WString StripPrefix(platform::WStringView text) {
  platform::WString out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A single mark at the very end has no character to show and is dropped.
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      out += text[i];
    } else if (text[i] != u'&') {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

Bitmap* DC::SelectBitmap(Bitmap* bitmap) {
  Bitmap* old = target_;
  target_ = bitmap;
  return old;
}

Pen DC::SelectPen(const Pen& pen) { return std::exchange(pen_, pen); }
Brush DC::SelectBrush(const Brush& brush) { return std::exchange(brush_, brush); }
Font DC::SelectFont(const Font& font) { return std::exchange(font_, font); }
Color DC::SetTextColor(Color c) { return std::exchange(textColor_, c); }
Color DC::SetBkColor(Color c) { return std::exchange(bkColor_, c); }
int DC::SetBkMode(int mode) { return std::exchange(bkMode_, mode == TRANSPARENT ? TRANSPARENT : OPAQUE); }
uint32_t DC::SetTextAlign(uint32_t align) { return std::exchange(textAlign_, align); }

Point DC::SetViewportOrg(int x, int y) { return std::exchange(origin_, Point{x, y}); }
Point DC::OffsetViewportOrg(int dx, int dy) { return SetViewportOrg(origin_.x + dx, origin_.y + dy); }

// The clip is stored in device coordinates, so moving the origin afterwards does not move it.
void DC::SetClipRect(const Rect& logical) {
  clip_ = logical.Normalized().Offset(origin_.x, origin_.y);
  hasClip_ = true;
}

void DC::IntersectClipRect(const Rect& logical) {
  Rect r = logical.Normalized().Offset(origin_.x, origin_.y);
  // An empty intersection still counts as a clip: hasClip_ stays true and nothing is drawn, rather
  // than everything.
  clip_ = hasClip_ ? clip_.Intersect(r) : r;
  hasClip_ = true;
}

// Without a usable target the result is empty. FillDeviceRect and SetPixel rely on this: their
// empty or outside test returns before target_ is used.
Rect DC::DeviceClip() const {
  if (!target_ || target_->IsEmpty()) return {};
  Rect bounds = target_->Bounds();
  return hasClip_ ? bounds.Intersect(clip_) : bounds;
}

Rect DC::GetClipBox() const { return DeviceClip().Offset(-origin_.x, -origin_.y); }

void DC::FillDeviceRect(const Rect& deviceRect, Color color) {
  Rect r = deviceRect.Normalized().Intersect(DeviceClip());
  if (r.IsEmpty()) return;
  uint32_t v = target_->ValueOfColor(color);
  int bpp = target_->BitsPerPixel();
  // Whole bytes per pixel: the first row of the span is copied to the rest.
  int firstRow = bpp >= 8 ? r.top + 1 : r.bottom;
  for (int y = r.top; y < firstRow; ++y)
    for (int x = r.left; x < r.right; ++x) target_->SetValue(x, y, v);
  // Below 8 bits both products are 0, but the loop above has then drawn every row and nothing is
  // left to copy.
  size_t offset = static_cast<size_t>(r.left) * (bpp / 8), bytes = static_cast<size_t>(r.Width()) * (bpp / 8);
  for (int y = firstRow; y < r.bottom; ++y) std::memcpy(target_->Row(y) + offset, target_->Row(r.top) + offset, bytes);
}

void DC::PlotPen(int dx, int dy, const Pen& pen, int step) {
  if (pen.IsNull()) return;
  // Dashes are four steps on and two off: steps 0 to 3 draw, 4 and 5 skip, 6 draws again.
  if (pen.style == PS_DASH && step % 6 >= 4) return;
  int w = pen.style == PS_DASH ? 1 : std::max(1, pen.width);
  // Centres the pen on the point: width 3 at 10 covers 9 to 11, while width 2 covers 10 and 11,
  // the odd pixel going right and down.
  int x0 = dx - (w - 1) / 2, y0 = dy - (w - 1) / 2;
  FillDeviceRect({x0, y0, x0 + w, y0 + w}, pen.color);
}

Point DC::MoveTo(int x, int y) { return std::exchange(position_, Point{x, y}); }

bool DC::LineTo(int x, int y) {
  Point from{position_.x + origin_.x, position_.y + origin_.y};
  Point to{x + origin_.x, y + origin_.y};
  // Counted per call, so the dash pattern starts afresh on each segment of a Polyline.
  int step = 0;
  if (target_)
    for (Point p : raster::LinePoints(from, to)) PlotPen(p.x, p.y, pen_, step++);
  position_ = {x, y};
  return target_ != nullptr;
}

bool DC::Polyline(const std::vector<Point>& points) {
  if (points.empty()) return false;
  Point keep = MoveTo(points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].x, points[i].y);
  position_ = keep;
  return target_ != nullptr;
}

// Draws border and interior in one pass. Pixels of box outside inner, which is box shrunk by the
// pen width, get the pen; the rest get the brush. A box 10 wide with a pen of 2 keeps 6 for the
// brush, and one too small for its border is all pen. A null pen has width 0, so the brush reaches
// the edge.
void DC::FillShape(const Rect& logicalBox, bool ellipse) {
  Rect box = logicalBox.Normalized().Offset(origin_.x, origin_.y);
  if (box.IsEmpty() || !target_) return;
  int w = pen_.IsNull() ? 0 : (pen_.style == PS_DASH ? 1 : std::max(1, pen_.width));
  Rect inner = box.Inflate(-w, -w);
  Rect r = box.Intersect(DeviceClip());
  uint32_t penValue = target_->ValueOfColor(pen_.color);
  uint32_t brushValue = target_->ValueOfColor(brush_.color);
  int step = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      bool in = ellipse ? raster::InEllipse(box, x, y) : true;
      if (!in) continue;
      bool inside = !inner.IsEmpty() && (ellipse ? raster::InEllipse(inner, x, y) : inner.Contains(x, y));
      if (!inside) {
        if (w > 0 && (pen_.style != PS_DASH || (step++ % 6) < 4)) target_->SetValue(x, y, penValue);
        else if (w == 0 && !brush_.IsNull()) target_->SetValue(x, y, brushValue);
      } else if (!brush_.IsNull()) {
        target_->SetValue(x, y, brushValue);
      }
    }
}

bool DC::Rectangle(int left, int top, int right, int bottom) {
  FillShape({left, top, right, bottom}, false);
  return target_ != nullptr;
}

bool DC::Ellipse(int left, int top, int right, int bottom) {
  FillShape({left, top, right, bottom}, true);
  return target_ != nullptr;
}

void DC::FillRect(const Rect& rect, const Brush& brush) {
  if (brush.IsNull()) return;
  FillDeviceRect(rect.Offset(origin_.x, origin_.y), brush.color);
}

void DC::FillSolidRect(const Rect& rect, Color color) { FillDeviceRect(rect.Offset(origin_.x, origin_.y), color); }

void DC::FrameRect(const Rect& rect, const Brush& brush) {
  Rect r = rect.Normalized();
  if (brush.IsNull() || r.IsEmpty()) return;
  FillRect({r.left, r.top, r.right, r.top + 1}, brush);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
  FillRect({r.left, r.top, r.left + 1, r.bottom}, brush);
  FillRect({r.right - 1, r.top, r.right, r.bottom}, brush);
}

// Inverts every second pixel of the outline, so drawing it again at the same place restores the
// picture. That needs each pixel flipped once: the vertical edges skip the corners, and the tests
// against r.top and r.left stop a one-pixel-thin rectangle from flipping the same pixel twice.
void DC::DrawFocusRect(const Rect& rect) {
  Rect r = rect.Normalized().Offset(origin_.x, origin_.y);
  if (r.IsEmpty() || !target_) return;
  Rect clip = DeviceClip();
  uint32_t mask = ValueMask(*target_);
  auto flip = [&](int x, int y) {
    if (((x + y) & 1) == 0 && clip.Contains(x, y)) target_->SetValue(x, y, ~target_->GetValue(x, y) & mask);
  };
  for (int x = r.left; x < r.right; ++x) {
    flip(x, r.top);
    if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    flip(r.left, y);
    if (r.right - 1 > r.left) flip(r.right - 1, y);
  }
}

void DC::InvertRect(const Rect& rect) {
  // Normalized first, as Blit refuses negative sizes.
  Rect r = rect.Normalized();
  PatBlt(r.left, r.top, r.Width(), r.Height(), DSTINVERT);
}

Color DC::SetPixel(int x, int y, Color color) {
  int dx = x + origin_.x, dy = y + origin_.y;
  if (!DeviceClip().Contains(dx, dy)) return kNoColor;
  return target_->SetPixel(dx, dy, color);
}

Color DC::GetPixel(int x, int y) const {
  if (!target_) return kNoColor;
  return target_->GetPixel(x + origin_.x, y + origin_.y);
}

// Shared by all blits. dst is in device coordinates and the source position in pixels of srcIn, so
// callers add the origins first. keyed leaves out source pixels whose colour equals key. Negative
// sizes are refused, while a target area that is empty or, with a usable source, wholly clipped
// counts as success.
bool DC::Blit(const Rect& dst, const Bitmap& srcIn, int sx, int sy, int sw, int sh, uint32_t rop, bool keyed,
              Color key) {
  if (!target_ || target_->IsEmpty()) return false;
  if (dst.Width() < 0 || dst.Height() < 0 || sw < 0 || sh < 0) return false;
  if (dst.IsEmpty()) return true;
  bool needSource = UsesSource(rop) || keyed;
  if (needSource && (srcIn.IsEmpty() || sw == 0 || sh == 0)) return false;
  // A blit within one bitmap reads the source as it was before.
  Bitmap copy;
  const Bitmap* srcp = &srcIn;
  if (needSource && &srcIn == target_) {
    copy = srcIn;
    srcp = &copy;
  }
  const Bitmap& src = *srcp;
  Rect r = dst.Intersect(DeviceClip());
  if (r.IsEmpty()) return true;
  uint32_t mask = ValueMask(*target_);
  uint32_t pattern = brush_.IsNull() ? 0 : target_->ValueOfColor(brush_.color);
  bool plainCopy = (((rop >> 16) & 0xFF) == 0xCC);
  std::optional<ValueConverter> convert;
  if (needSource) convert.emplace(src, *target_);
  bool stretch = sw != dst.Width() || sh != dst.Height();
  for (int y = r.top; y < r.bottom; ++y) {
    int i = y - dst.top;
    // Samples at the centre of each target pixel. Shrinking 4 rows to 2 gives 1 x 4 / 4 = 1 and 3
    // x 4 / 4 = 3; enlarging 2 to 4 gives rows 0, 0, 1, 1. i counts from dst.top, not from the
    // clipped top, so clipping does not shift the picture.
    int srcY = stretch ? sy + static_cast<int>((static_cast<int64_t>(2 * i + 1) * sh) / (2 * dst.Height())) : sy + i;
    for (int x = r.left; x < r.right; ++x) {
      uint32_t s = 0;
      if (needSource) {
        int j = x - dst.left;
        int srcX =
            stretch ? sx + static_cast<int>((static_cast<int64_t>(2 * j + 1) * sw) / (2 * dst.Width())) : sx + j;
        // Source positions outside the bitmap leave the target pixel as it was.
        if (srcX < 0 || srcY < 0 || srcX >= src.Width() || srcY >= src.Height()) continue;
        uint32_t raw = src.GetValue(srcX, srcY);
        // Compared before conversion, since several source colours may become the same target
        // value.
        if (keyed && src.ColorOfValue(raw) == key) continue;
        s = (*convert)(raw);
      }
      if (plainCopy) {
        target_->SetValue(x, y, s);
      } else {
        uint32_t d = target_->GetValue(x, y);
        target_->SetValue(x, y, ApplyRop(rop, pattern, s, d, mask));
      }
    }
  }
  return true;
}

bool DC::BitBlt(int x, int y, int width, int height, const DC& src, int sx, int sy, uint32_t rop) {
  if (UsesSource(rop) && !src.target_) return false;
  // Takes the source's place when the ROP reads none; Blit then fetches no pixels from it.
  static const Bitmap kNone;
  const Bitmap& bmp = src.target_ ? *src.target_ : kNone;
  return Blit(Rect::FromSize(x + origin_.x, y + origin_.y, width, height), bmp, sx + src.origin_.x,
              sy + src.origin_.y, width, height, rop, false, 0);
}

bool DC::BitBlt(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, uint32_t rop) {
  return Blit(Rect::FromSize(x + origin_.x, y + origin_.y, width, height), src, sx, sy, width, height, rop, false, 0);
}

bool DC::PatBlt(int x, int y, int width, int height, uint32_t rop) {
  if (UsesSource(rop)) return false;
  static const Bitmap kNone;
  return Blit(Rect::FromSize(x + origin_.x, y + origin_.y, width, height), kNone, 0, 0, width, height, rop, false, 0);
}

bool DC::StretchBlt(int x, int y, int width, int height, const DC& src, int sx, int sy, int sw, int sh,
                    uint32_t rop) {
  if (!src.target_) return false;
  return Blit(Rect::FromSize(x + origin_.x, y + origin_.y, width, height), *src.target_, sx + src.origin_.x,
              sy + src.origin_.y, sw, sh, rop, false, 0);
}

bool DC::StretchBlt(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, int sw, int sh,
                    uint32_t rop) {
  return Blit(Rect::FromSize(x + origin_.x, y + origin_.y, width, height), src, sx, sy, sw, sh, rop, false, 0);
}

bool DC::TransparentBlt(int x, int y, int width, int height, const DC& src, int sx, int sy, int sw, int sh,
                        Color key) {
  if (!src.target_) return false;
  return Blit(Rect::FromSize(x + origin_.x, y + origin_.y, width, height), *src.target_, sx + src.origin_.x,
              sy + src.origin_.y, sw, sh, SRCCOPY, true, key);
}

bool DC::TransparentBlt(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, int sw, int sh,
                        Color key) {
  return Blit(Rect::FromSize(x + origin_.x, y + origin_.y, width, height), src, sx, sy, sw, sh, SRCCOPY, true, key);
}

// Each set cell of the mask becomes one target pixel in the text colour, without blending. The
// mask's origin cell is the one that lands on deviceX, deviceY, so glyph parts may reach left of
// or above that point.
void DC::DrawGlyphs(int deviceX, int deviceY, platform::WStringView text, const Rect* clip) {
  if (!target_ || text.empty()) return;
  detail::GlyphMask mask = detail::RenderGlyphs(font_, text);
  Rect area = DeviceClip();
  if (clip) area = area.Intersect(*clip);
  uint32_t v = target_->ValueOfColor(textColor_);
  for (int my = 0; my < mask.height; ++my)
    for (int mx = 0; mx < mask.width; ++mx) {
      if (!mask.on[static_cast<size_t>(my) * mask.width + mx]) continue;
      int px = deviceX - mask.originX + mx, py = deviceY - mask.originY + my;
      if (area.Contains(px, py)) target_->SetValue(px, py, v);
    }
}

bool DC::TextOut(int x, int y, platform::WStringView text) { return ExtTextOut(x, y, 0, nullptr, text); }

bool DC::ExtTextOut(int x, int y, uint32_t options, const Rect* rect, platform::WStringView text) {
  if (!target_) return false;
  TextMetrics tm = GetTextMetrics();
  int width = detail::AdvanceOf(font_, text);
  int dx = x + origin_.x, dy = y + origin_.y;
  uint32_t horizontal = textAlign_ & 6;
  if (horizontal == TA_CENTER) dx -= width / 2;
  else if (horizontal == TA_RIGHT) dx -= width;
  // TA_BASELINE includes the bit of TA_BOTTOM, so it is compared whole and tested first.
  if ((textAlign_ & TA_BASELINE) == TA_BASELINE) dy -= tm.ascent;
  else if (textAlign_ & TA_BOTTOM) dy -= tm.height;
  Rect deviceRect;
  if (rect) deviceRect = rect->Normalized().Offset(origin_.x, origin_.y);
  // Backgrounds come before the glyphs, or they would cover them.
  if (rect && (options & ETO_OPAQUE)) FillDeviceRect(deviceRect, bkColor_);
  const Rect* clip = (rect && (options & ETO_CLIPPED)) ? &deviceRect : nullptr;
  if (bkMode_ == OPAQUE && !text.empty()) {
    Rect cell{dx, dy, dx + width, dy + tm.height};
    FillDeviceRect(clip ? cell.Intersect(*clip) : cell, bkColor_);
  }
  DrawGlyphs(dx, dy, text, clip);
  return true;
}

// Works in stages: clean the text, split it into measured lines, shorten if asked, then either
// resize rect or draw line by line. The return value is the height of all lines in both cases.
int DC::DrawText(platform::WStringView textIn, Rect& rect, uint32_t format) {
  platform::WString text = (format & DT_NOPREFIX) ? platform::WString(textIn) : StripPrefix(textIn);
  for (auto& c : text)
    if (c == u'\t') c = u' ';
  TextMetrics tm = GetTextMetrics();
  int lineHeight = tm.height;
  int maxWidth = rect.Width();
  std::vector<Line> lines;
  auto addLine = [&](platform::WString s) {
    int w = detail::AdvanceOf(font_, s);
    lines.push_back({std::move(s), w});
  };
  if (format & DT_SINGLELINE) {
    for (auto& c : text)
      if (c == u'\r' || c == u'\n') c = u' ';
    addLine(text);
  } else {
    size_t start = 0;
    // With <= a text that is empty or ends in a newline still yields a last, empty line.
    while (start <= text.size()) {
      size_t end = text.find(u'\n', start);
      platform::WString para = text.substr(start, end == platform::WString::npos ? platform::WString::npos : end - start);
      if (!para.empty() && para.back() == u'\r') para.pop_back();
      if ((format & DT_WORDBREAK) && detail::AdvanceOf(font_, para) > maxWidth) {
        // Greedy breaking between words; a word wider than the line stays whole.
        platform::WString current;
        size_t i = 0;
        while (i < para.size()) {
          size_t j = para.find(u' ', i);
          platform::WString word = para.substr(i, j == platform::WString::npos ? platform::WString::npos : j - i);
          platform::WString candidate = current.empty() ? word : current + u" " + word;
          // If "one two" fits and "one two three" does not, "one two" becomes a line and "three"
          // starts the next.
          if (!current.empty() && detail::AdvanceOf(font_, candidate) > maxWidth) {
            addLine(current);
            current = word;
          } else {
            current = candidate;
          }
          if (j == platform::WString::npos) break;
          i = j + 1;
        }
        addLine(current);
      } else {
        addLine(para);
      }
      if (end == platform::WString::npos) break;
      start = end + 1;
    }
  }
  // Characters are dropped until the text and its dots fit; if even the dots are too wide, they
  // remain alone.
  if ((format & DT_END_ELLIPSIS) && lines.size() == 1 && lines[0].width > maxWidth) {
    platform::WString s = lines[0].text;
    while (!s.empty() && detail::AdvanceOf(font_, s + u"...") > maxWidth) s.pop_back();
    lines[0].text = s + u"...";
    lines[0].width = detail::AdvanceOf(font_, lines[0].text);
  }
  int total = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, l.width);
    // With word breaking the width is kept unless a line is still too wide, as with a word that
    // could not be broken.
    if (!(format & DT_WORDBREAK) || widest > maxWidth) rect.right = rect.left + widest;
    rect.bottom = rect.top + total;
    return total;
  }
  int y = rect.top;
  if (format & DT_SINGLELINE) {
    // Text taller than the rectangle starts above it: height 10 with lines of 16 gives -6 / 2 =
    // -3.
    if (format & DT_VCENTER) y = rect.top + (rect.Height() - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect.bottom - lineHeight;
  }
  Rect deviceRect = rect.Normalized().Offset(origin_.x, origin_.y);
  const Rect* clip = (format & DT_NOCLIP) ? nullptr : &deviceRect;
  for (auto& l : lines) {
    int x = rect.left;
    if (format & DT_CENTER) x = rect.left + (rect.Width() - l.width) / 2;
    else if (format & DT_RIGHT) x = rect.right - l.width;
    int dx = x + origin_.x, dy = y + origin_.y;
    if (bkMode_ == OPAQUE && !l.text.empty()) {
      Rect cell{dx, dy, dx + l.width, dy + lineHeight};
      FillDeviceRect(clip ? cell.Intersect(*clip) : cell, bkColor_);
    }
    DrawGlyphs(dx, dy, l.text, clip);
    y += lineHeight;
  }
  return total;
}

Size DC::GetTextExtent(platform::WStringView text) const {
  return {detail::AdvanceOf(font_, text), detail::MetricsOf(font_).height};
}

int DC::GetTextFit(platform::WStringView text, int maxExtent, std::vector<int>* extents) const {
  std::vector<int> e = detail::ExtentsOf(font_, text);
  int fit = 0;
  while (fit < static_cast<int>(e.size()) && e[fit] <= maxExtent) ++fit;
  // Extents 5, 11, 18 with a limit of 12 give a fit of 2. The list is moved out only after the
  // count and holds the entries beyond it too.
  if (extents) *extents = std::move(e);
  return fit;
}

TextMetrics DC::GetTextMetrics() const { return detail::MetricsOf(font_); }

}  // namespace gdi
