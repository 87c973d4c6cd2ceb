#pragma once
// Bars a frame lays out around its client area (status bar, command bar):
// a frame asks each for the room it takes.
#include "platform/ui/Window.h"

namespace ui {

class ControlBar : public Window {
 public:
  // Room the bar takes from its frame's client area (0 x 0: none).
  virtual Size CalcFixedLayout(bool stretch, bool horizontal);
  virtual Size CalcDynamicLayout(int length, uint32_t mode);
  // Whether the bar sits along the bottom edge (else the top).
  virtual bool DocksAtBottom() const { return true; }
};

}  // namespace ui
