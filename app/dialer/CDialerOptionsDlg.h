#pragma once
// The dialer's Options dialog (279): dial prefix, headset and key tone
// options and the program's display-name order, written at once on OK.
#include "platform/ui/Dialog.h"

class CDialerLine;

class CDialerOptionsDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 279;
  static constexpr uint32_t kPrefixEdit = 1209, kHeadset = 1210, kKeyTone = 1211, kNameGroup = 1212;
  static constexpr uint32_t kFirstLast = 1213, kLastFirst = 1214;

  CDialerOptionsDlg(CDialerLine& line, ui::Window* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  CDialerLine& m_line;
};
