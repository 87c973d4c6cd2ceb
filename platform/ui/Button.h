#pragma once
// Buttons: push and default buttons, check boxes (two or three states),
// radio buttons (automatic ones clear the others of their group: the
// siblings from the last WS_GROUP control to the next), group boxes and
// owner-drawn buttons (DrawItem). A tap sends BN_CLICKED to the parent.
#include "platform/ui/Window.h"

namespace ui {

class Button : public Window {
 public:
  bool Create(platform::WStringView text, uint32_t style, const Rect& rect, Window* parent, uint32_t id);
  int GetCheck() const;
  void SetCheck(int check);
  // As a tap: automatic buttons change state, then BN_CLICKED.
  void Click();
  uint32_t GetButtonStyle() const { return GetStyle() & BS_TYPEMASK; }

 protected:
  void BuildWidget(detail::WidgetBuilder& builder) override;
  int ControlKind() const override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

 private:
  friend struct ButtonAccess;
  void UncheckGroupMates();
};

}  // namespace ui
