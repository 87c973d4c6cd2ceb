#include "platform/ui/detail/Images.h"

#include <QImage>

namespace ui::detail {

QPixmap PixmapOf(const gdi::ImageList& list, int index) {
  if (index < 0 || index >= list.Count()) return {};
  const gdi::Bitmap& b = list.Image(index);
  QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      gdi::Color c = b.GetPixel(x, y);
      img.setPixel(x, y, list.IsTransparent(index, x, y) ? qRgba(0, 0, 0, 0)
                                                          : qRgb(gdi::RedOf(c), gdi::GreenOf(c), gdi::BlueOf(c)));
    }
  return QPixmap::fromImage(img);
}

QPixmap PixmapOf(const gdi::Bitmap& b, gdi::Color transparent) {
  if (b.IsEmpty()) return {};
  QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      gdi::Color c = b.GetPixel(x, y);
      img.setPixel(x, y, c == transparent ? qRgba(0, 0, 0, 0) : qRgb(gdi::RedOf(c), gdi::GreenOf(c), gdi::BlueOf(c)));
    }
  return QPixmap::fromImage(img);
}

}  // namespace ui::detail
