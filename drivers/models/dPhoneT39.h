#pragma once
// dPhoneT39: the AT phone whose phone-memory phonebook, pictures and ring
// tones travel as OBEX objects on the AT link.
#include "drivers/core/dPhoneAT.h"

class dPhoneT39 : public dPhoneAT {
 public:
  explicit dPhoneT39(PhoneProfile* profile);

  // Protocol 2 and model 140, 141 or 500 to 599.
  int acceptProfile() override;
  int createEngine() override;
  // CTL_GET_OBEX hands out the engine's OBEX client; the UCS-2 codes are
  // not this driver's (they answer 0).
  int32_t control(DriverControl code, intptr_t value) override;
};
