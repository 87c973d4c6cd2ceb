#pragma once
// dPhoneBase: what every driver object does alike (sessions with link on
// demand and the link test, connection, command execution, abort, control
// codes, the log file) over a command engine and a transport it owns.
#include <atomic>

#include "driverapi/dPhone.h"

class dCmdEngine;
class dTransport;

class dPhoneBase : public dPhone {
 public:
  // The profile is the caller's; it must outlive the driver.
  explicit dPhoneBase(PhoneProfile* profile);
  ~dPhoneBase() override;

  int acceptProfile() override;
  int open(int32_t connectionType, const char16_t* portName) override;
  void close() override;
  int beginSession(int32_t sessionType, int32_t argument) override;
  void endSession() override;
  void abort() override;
  int connect(int32_t quick) override;
  int disconnect() override;
  DriverResult execute(DriverCommand command, PhoneRequest* request) override;
  int32_t control(DriverControl code, intptr_t value) override;
  DriverResult sendRawAT(const char* text, char* reply, size_t replySize, RawLineHook hook) override;
  int isConnected() override;

 protected:
  // Opens or closes the process-wide driver log (CTL_LOGGING).
  int32_t setLogging(int32_t on);

  PhoneProfile* profile_;
  dCmdEngine* engine_ = nullptr;
  dTransport* transport_ = nullptr;
  int32_t sessionCount_ = 0;
  int32_t lastCommand_ = -1;
  int32_t sessionType_ = 0;
  std::atomic<int32_t> aborted_{0};  // abort() may come from another thread
  int32_t connectionType_ = 0;
  int32_t logging_ = 0;
  char16_t logPath_[260] = u"\\dS_Error.txt";
  const char16_t* portName_ = nullptr;
  int32_t connected_ = 0;
};
