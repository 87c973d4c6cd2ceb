#include "app/media/RingtoneBitmaps.h"

#include <mutex>

// Generated from the PNG files.
void RegisterRingtoneBitmapData();

void RegisterRingtoneBitmaps() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterRingtoneBitmapData(); });
}
