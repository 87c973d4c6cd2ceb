#pragma once
// The two lines above the message text: who sent it (or to whom it goes)
// and when.
#include "platform/ui/Window.h"

class CSMSHeaderLabel : public ui::Window {
 public:
  static constexpr uint32_t kId = 1006;
  static constexpr int kHeight = 32;

  // Repaints at once.
  void SetTexts(platform::WStringView line1, platform::WStringView line2);
  const platform::WString& Line1() const { return m_line1; }
  const platform::WString& Line2() const { return m_line2; }

 protected:
  void OnPaint() override;

 private:
  platform::WString m_line1, m_line2;
};
