#pragma once
// dPhoneSiemens: the AT phone whose engine also moves pictures and ring
// tones as numbered binary objects.
#include "drivers/core/dPhoneAT.h"

class dPhoneSiemens : public dPhoneAT {
 public:
  explicit dPhoneSiemens(PhoneProfile* profile);

  // Protocol 2 and model 101, 105 or 109.
  int acceptProfile() override;
  int createEngine() override;
};
