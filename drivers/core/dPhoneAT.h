#pragma once
// dPhoneAT: the driver object of generic GSM AT phones (Dorsan02), and the
// base of the model drivers that speak AT.
#include "drivers/core/dPhoneBase.h"

class dATCmd;

class dPhoneAT : public dPhoneBase {
 public:
  explicit dPhoneAT(PhoneProfile* profile);
  ~dPhoneAT() override;

  // Protocol 2 and model numbers below 500 but 101, 105, 140 and 141.
  int acceptProfile() override;
  // Engine, then the transport of the connection type: 0 and 4 a serial
  // port, 1 the IrCOMM port; other types get none (every connect fails).
  int open(int32_t connectionType, const char16_t* portName) override;
  // A phonebook session starts the engine's phonebook afresh.
  int beginSession(int32_t sessionType, int32_t argument) override;
  void endSession() override;
  int32_t control(DriverControl code, intptr_t value) override;
  DriverResult sendRawAT(const char* text, char* reply, size_t replySize, RawLineHook hook) override;

  virtual int createEngine();

 protected:
  dATCmd* atEngine() const;
};
