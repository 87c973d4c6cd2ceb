#include "app/dialer/DialerBitmaps.h"

#include <mutex>

// Generated from the PNG files.
void RegisterDialerBitmapData();

void RegisterDialerBitmaps() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterDialerBitmapData(); });
}
