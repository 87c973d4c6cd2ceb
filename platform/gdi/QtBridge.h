#pragma once
// Private to platform/gdi and platform/ui: the toolkit's side of bitmaps,
// fonts and text.
#include <QFont>
#include <QImage>
#include <QString>

#include "platform/core/Text.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"

namespace gdi::detail {

// The toolkit's application object is created on first need (on the
// calling thread, which must be the user-interface thread). Without a
// display and without QT_QPA_PLATFORM the offscreen platform is used.
void EnsureGuiApplication();

QFont ToQFont(const Font& font);
QString ToQString(platform::WStringView text);
platform::WString FromQString(const QString& text);

// 32-bit copy of a bitmap (top row first) and back (24 bits, bottom-up).
QImage ToQImage(const Bitmap& bitmap);
Bitmap FromQImage(const QImage& image);

}  // namespace gdi::detail
