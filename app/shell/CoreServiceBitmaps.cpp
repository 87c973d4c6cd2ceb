#include <mutex>

#include "app/shell/CSyncProgressDlg.h"

// Generated from the PNG files.
void RegisterCoreServiceBitmapData();

void RegisterCoreServiceBitmaps() {
  static std::once_flag once;
  std::call_once(once, RegisterCoreServiceBitmapData);
}
