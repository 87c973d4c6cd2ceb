#pragma once
// A list of same-sized images cut from strip bitmaps, each with a mask
// made from a mask colour (the handheld's image lists).
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

namespace gdi {

constexpr uint32_t ILD_NORMAL = 0;
constexpr uint32_t ILD_TRANSPARENT = 1;
constexpr uint32_t ILD_FOCUS = 2;
constexpr uint32_t ILD_SELECTED = 4;

class ImageList {
 public:
  // An empty list of images cx by cy.
  bool Create(int cx, int cy);
  // Images cx wide (as high as the strip) cut from the strip; pixels of the
  // mask colour are transparent (kNoColor: none is).
  bool Create(const Bitmap& strip, int cx, Color maskColor);
  // Adds the images of a strip (its height must be the image height; a
  // strip narrower than one image gives none). Index of the first, or -1.
  int Add(const Bitmap& strip, Color maskColor);
  bool Replace(int index, const Bitmap& image, Color maskColor);
  bool Remove(int index);
  void RemoveAll();

  bool IsEmpty() const { return cx_ == 0; }
  int Count() const { return static_cast<int>(images_.size()); }
  Size ImageSize() const { return {cx_, cy_}; }

  // Draws image index with its top-left corner at (x, y); masked pixels
  // are left alone. ILD_SELECTED and ILD_FOCUS dither the image with the
  // highlight colour.
  bool Draw(DC& dc, int index, int x, int y, uint32_t style = ILD_NORMAL) const;

  // The image as a 32-bit bitmap and its mask (true = transparent).
  const Bitmap& Image(int index) const;
  bool IsTransparent(int index, int x, int y) const;

 private:
  int cx_ = 0, cy_ = 0;
  std::vector<Bitmap> images_;
  std::vector<std::vector<bool>> masks_;
};

}  // namespace gdi
