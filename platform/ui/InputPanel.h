#pragma once
// The input panel (the handheld's soft keyboard). A Linux desktop types on
// its own keyboard, so the panel takes no room on the screen: raising and
// lowering it only changes its state and tells the top-level windows with
// WM_SETTINGCHANGE and SPI_SETSIPINFO, and every window keeps the whole
// work area either way.
#include "platform/ui/Messages.h"

namespace ui {

struct SipInfo {
  bool shown = false;
  Rect visibleDesktop;  // the work area left above the panel (screen coordinates)
  Rect panel;           // where the panel is (empty: it covers nothing)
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
