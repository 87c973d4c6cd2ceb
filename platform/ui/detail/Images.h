#pragma once
// Private: pictures of image lists and bitmaps for toolkit controls.
#include <QIcon>
#include <QPixmap>

#include "platform/gdi/ImageList.h"

namespace ui::detail {

// The image with its mask as transparency; a null pixmap for a bad index.
QPixmap PixmapOf(const gdi::ImageList& list, int index);
QPixmap PixmapOf(const gdi::Bitmap& bitmap, gdi::Color transparent = gdi::kNoColor);

}  // namespace ui::detail
