#pragma once
// Static controls: texts (left, centred, right; "&" marks are not shown
// unless SS_NOPREFIX), pictures (SS_ICON, SS_BITMAP) and, with SS_NOTIFY,
// STN_CLICKED on a tap. A program that paints in OnPaint replaces the look.
#include "platform/ui/Window.h"

namespace ui {

class Static : public Window {
 public:
  bool Create(platform::WStringView text, uint32_t style, const Rect& rect, Window* parent, uint32_t id = IDC_STATIC);
  void SetBitmap(const gdi::Bitmap& bitmap, gdi::Color transparent = gdi::kNoColor);
  bool SetBitmapResource(uint32_t bitmapId);

 protected:
  void BuildWidget(detail::WidgetBuilder& builder) override;
  int ControlKind() const override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ui
