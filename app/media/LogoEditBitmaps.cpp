#include "app/media/LogoEditBitmaps.h"

#include <mutex>

// Generated from the PNG files.
void RegisterLogoEditBitmapData();

void RegisterLogoEditBitmaps() {
  static std::once_flag once;
  std::call_once(once, RegisterLogoEditBitmapData);
}
