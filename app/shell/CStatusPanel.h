#pragma once
// The status line at the bottom of the frame: the record count at the left
// and the data file's name at the right.
#include "platform/ui/StatusBar.h"

class CStatusPanel : public ui::StatusBar {
 public:
  void SetTexts(platform::WStringView left, platform::WStringView right);
  const platform::WString& LeftText() const { return m_left; }
  const platform::WString& RightText() const { return m_right; }
  // Where the right text starts in a client area of width.
  int RightTextX(int width) const;

 protected:
  void OnPaint() override;

 private:
  platform::WString m_left, m_right;
};
