#pragma once
// The clipboard: text and bitmaps, between the program's windows and with
// other programs. As on the handheld it is opened for a window, written or
// read, and closed; an open clipboard refuses a second opener.
#include <optional>

#include "platform/core/Text.h"
#include "platform/gdi/Bitmap.h"

namespace ui {

class Window;

class Clipboard {
 public:
  static bool Open(Window* owner);
  static bool Close();
  static bool IsOpen();
  // The remaining operations need the clipboard open.
  static bool Empty();
  static bool SetText(platform::WStringView text);
  static bool SetBitmap(const gdi::Bitmap& bitmap);
  static std::optional<platform::WString> GetText();
  // A bitmap put by this program comes back as it was; one from another
  // program as 24 bits.
  static std::optional<gdi::Bitmap> GetBitmap();
  // These two need no opening.
  static bool HasText();
  static bool HasBitmap();
};

}  // namespace ui
