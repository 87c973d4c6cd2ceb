#pragma once
// The Advanced Comm. Settings dialog (103): the serial line's data bits,
// parity, stop bits and flow control of a working profile, stored as the
// profile's list indexes on OK.
#include "driverapi/PhoneProfile.h"
#include "platform/ui/Dialog.h"

class CAdvancedCommDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 103;
  static constexpr uint32_t kDataBitsId = 1011;
  static constexpr uint32_t kParityId = 1012;
  static constexpr uint32_t kStopBitsId = 1013;
  static constexpr uint32_t kFlowControlId = 1014;

  CAdvancedCommDlg(PhoneProfile& working, ui::Window* parent);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  PhoneProfile& m_working;
};
