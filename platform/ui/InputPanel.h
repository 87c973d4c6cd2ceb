#pragma once
// The input panel (the handheld's soft keyboard): a strip of the screen
// above the menu strip. Showing or hiding it resizes the top-level windows
// to the work area that is left and sends them WM_SETTINGCHANGE with
// SPI_SETSIPINFO.
#include "platform/ui/Messages.h"

namespace ui {

struct SipInfo {
  bool shown = false;
  Rect visibleDesktop;  // the work area left above the panel (screen coordinates)
  Rect panel;           // where the panel is
};

class InputPanel {
 public:
  static void Show();
  static void Hide();
  static bool IsShown();
  // False when the shell cannot tell (never here).
  static bool GetInfo(SipInfo& info);
};

}  // namespace ui
