#include "app/media/LogoPageBitmaps.h"

#include <mutex>

// Generated from the PNG files.
void RegisterLogoPageBitmapData();

void RegisterLogoPageBitmaps() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterLogoPageBitmapData(); });
}
