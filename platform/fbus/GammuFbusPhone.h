#pragma once
// dGoranPhone on libgammu: "dlr3blue" is gammu's FBUS over Bluetooth,
// every other name FBUS over the serial port of the settings. With
// KALUMO_FBUS_PHONE set (dGoranPhone.h) it speaks to gammu's dummy phone.
#include <string>

#include "platform/fbus/dGoranPhone.h"

struct _GSM_StateMachine;

class GammuFbusPhone final : public dGoranPhone {
 public:
  GammuFbusPhone() = default;
  ~GammuFbusPhone();
  GammuFbusPhone(const GammuFbusPhone&) = delete;
  GammuFbusPhone& operator=(const GammuFbusPhone&) = delete;

  int GetMemoryStatus(FbusMemoryStatus* status) override;
  int GetPhonebookEntry(FbusPhonebookEntry* entry) override;
  int WritePhonebookEntry(FbusPhonebookEntry* entry) override;
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int Reserved6() override { return 0; }
  int Reserved7() override { return 0; }
  int Connect(const char* connection, const char16_t* port) override;
  void Disconnect() override;

  // What the next Connect hands to gammu (for tests and the trace).
  struct Config {
    std::string connection, model, device;
  };
  // False when the port name is not known.
  static bool ConfigFor(const char* connection, const char16_t* port, Config* out);

 private:
  _GSM_StateMachine* machine_ = nullptr;
};
