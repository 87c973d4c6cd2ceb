#pragma once
// The status bar control: a strip that places itself along the bottom edge
// of its parent (at creation, and whenever it is sent WM_SIZE) and shows a
// text; programs paint their own over it.
#include "platform/ui/ControlBar.h"

namespace ui {

class StatusBar : public ControlBar {
 public:
  bool Create(uint32_t style, Window* parent, uint32_t id);
  void SetText(platform::WStringView text);
  // Moves to the bottom edge of the parent's client area.
  void Reposition();
  int BarHeight() const;

  Size CalcFixedLayout(bool stretch, bool horizontal) override;

 protected:
  void OnPaint() override;
  void OnSize(uint32_t type, int cx, int cy) override;
  int ControlKind() const override;
};

}  // namespace ui
