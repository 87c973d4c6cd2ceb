#pragma once
// The progress bar control ("msctls_progress32").
#include "platform/ui/Window.h"

namespace ui {

class ProgressBar : public Window {
 public:
  bool Create(uint32_t style, const Rect& rect, Window* parent, uint32_t id);
  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Positions are kept within the range; the result is the previous one.
  int SetPos(int pos);
  int GetPos() const;
  int OffsetPos(int delta);
  void SetStep(int step) { step_ = step; }
  int StepIt();

 protected:
  void BuildWidget(detail::WidgetBuilder& builder) override;
  int ControlKind() const override;

 private:
  int step_ = 10;
};

}  // namespace ui
