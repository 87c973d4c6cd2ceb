/*
 * Cuts picture strips into equal cells and draws single cells through a device context. Each cell
 * lives at the same index in two parallel vectors, one of 32-bit bitmaps and one of transparency
 * flags, which must grow and shrink together. A cell size has to be set by Create before Add
 * accepts a strip; Add then appends blank slots and lets Replace fill them.
 */
#include "platform/gdi/ImageList.h"

namespace gdi {

bool ImageList::Create(int cx, int cy) {
  RemoveAll();
  if (cx <= 0 || cy <= 0) {
    cx_ = cy_ = 0;
    return false;
  }
  cx_ = cx;
  cy_ = cy;
  return true;
}

bool ImageList::Create(const Bitmap& strip, int cx, Color maskColor) {
  if (strip.IsEmpty() || !Create(cx, strip.Height())) return false;
  return Add(strip, maskColor) >= 0;
}

int ImageList::Add(const Bitmap& strip, Color maskColor) {
  if (IsEmpty() || strip.IsEmpty() || strip.Height() < cy_ || strip.Width() < cx_) return -1;
  int first = Count();
  // Columns left over at the right are dropped: a strip 50 wide with cx_ 16 gives cells at 0, 16
  // and 32.
  for (int left = 0; left + cx_ <= strip.Width(); left += cx_) {
    images_.emplace_back();
    masks_.emplace_back();
    if (!Replace(Count() - 1, strip.Crop(Rect::FromSize(left, 0, cx_, cy_)), maskColor)) return -1;
  }
  return first;
}

bool ImageList::Replace(int index, const Bitmap& image, Color maskColor) {
  if (index < 0 || index >= Count() || image.IsEmpty()) return false;
  Bitmap& out = images_[index];
  out.Create(cx_, -cy_, 32);
  std::vector<bool>& mask = masks_[index];
  // Everything starts transparent, so the part of a cell that a smaller image doesn't cover is
  // never drawn.
  mask.assign(static_cast<size_t>(cx_) * cy_, true);
  for (int y = 0; y < cy_ && y < image.Height(); ++y)
    for (int x = 0; x < cx_ && x < image.Width(); ++x) {
      Color c = image.GetPixel(x, y);
      out.SetPixel(x, y, c);
      mask[static_cast<size_t>(y) * cx_ + x] = maskColor != kNoColor && c == maskColor;
    }
  return true;
}

bool ImageList::Remove(int index) {
  if (index < 0 || index >= Count()) return false;
  // Later images move down by one index.
  images_.erase(images_.begin() + index);
  masks_.erase(masks_.begin() + index);
  return true;
}

void ImageList::RemoveAll() {
  images_.clear();
  masks_.clear();
}

const Bitmap& ImageList::Image(int index) const {
  static const Bitmap kEmpty;
  return index >= 0 && index < Count() ? images_[index] : kEmpty;
}

bool ImageList::IsTransparent(int index, int x, int y) const {
  if (index < 0 || index >= Count() || x < 0 || y < 0 || x >= cx_ || y >= cy_) return true;
  return masks_[index][static_cast<size_t>(y) * cx_ + x];
}

bool ImageList::Draw(DC& dc, int index, int x, int y, uint32_t style) const {
  if (index < 0 || index >= Count()) return false;
  const Bitmap& img = images_[index];
  Color highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (int iy = 0; iy < cy_; ++iy)
    for (int ix = 0; ix < cx_; ++ix) {
      if (IsTransparent(index, ix, iy)) continue;
      Color c = img.GetPixel(ix, iy);
      // Pixels with an odd coordinate sum, such as (1, 0), take the highlight, giving a
      // checkerboard.
      if ((style & (ILD_SELECTED | ILD_FOCUS)) && ((ix + iy) & 1)) c = highlight;
      dc.SetPixel(x + ix, y + iy, c);
    }
  return true;
}

}  // namespace gdi
