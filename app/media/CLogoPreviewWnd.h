#pragma once
// The floating 1:1 view of the picture under the drawing window; the user
// drags it aside.
#include "platform/ui/Window.h"

class CLogoCanvas;

class CLogoPreviewWnd : public ui::Window {
 public:
  static constexpr uint32_t kId = 1114;
  // A pop-up of owner; rect in screen coordinates (kind size + 2 each way).
  bool Create(ui::Window* owner, CLogoCanvas& canvas, const ui::Rect& rect);

 protected:
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnMouseMove(uint32_t flags, ui::Point point) override;
  void OnLButtonUp(uint32_t flags, ui::Point point) override;

 private:
  CLogoCanvas* m_pCanvas = nullptr;
  ui::Point m_dragStart;   // screen
  ui::Point m_windowStart;  // screen
  bool m_dragging = false;
};
