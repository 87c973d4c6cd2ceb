#include "drivers/core/dPhoneBase.h"

#include "driverapi/PhoneProfile.h"
#include "drivers/core/dCmdEngine.h"
#include "drivers/core/dDriverLog.h"
#include "drivers/core/dTransport.h"
#include "platform/core/Text.h"

dPhoneBase::dPhoneBase(PhoneProfile* profile) : profile_(profile) {}

dPhoneBase::~dPhoneBase() {
  dPhoneBase::close();
  dDriverLogClose();
}

int dPhoneBase::acceptProfile() { return 0; }

int dPhoneBase::open(int32_t connectionType, const char16_t* portName) {
  if (engine_ || transport_) return 0;
  connectionType_ = connectionType;
  portName_ = portName;
  return 1;
}

void dPhoneBase::close() {
  disconnect();
  // The transport first: its destructor stops the reader thread that feeds
  // the engine.
  delete transport_;
  transport_ = nullptr;
  delete engine_;
  engine_ = nullptr;
}

int dPhoneBase::connect(int32_t quick) {
  if (!engine_ || !transport_) return 0;
  if (!engine_->connect(quick)) return 0;
  connected_ = 1;
  return 1;
}

int dPhoneBase::disconnect() {
  if (!engine_ || !transport_) return 0;
  if (connected_) {
    engine_->disconnect();
    connected_ = 0;
  }
  return 1;
}

int dPhoneBase::beginSession(int32_t sessionType, int32_t /*argument*/) {
  sessionType_ = sessionType;
  // A new session: an abort of the one before is over. Not at the link-up
  // or at each command: an abort that falls between two lines would be lost.
  aborted_ = 0;
  if (engine_) engine_->clearAbort();
  if (!profile_->LinkOnDemand) {
    if (!connected_) return connect(0);
    if (engine_->testLink()) return 1;
    return connect(0);
  }
  if (sessionCount_ == 0 && !connect(0)) return 0;
  ++sessionCount_;
  return 1;
}

void dPhoneBase::endSession() {
  lastCommand_ = -1;
  sessionType_ = 0;
  if (profile_->LinkOnDemand && sessionCount_ > 0) {
    if (--sessionCount_ == 0) disconnect();
  }
}

void dPhoneBase::abort() {
  if (!engine_) return;
  aborted_ = 1;
  engine_->abort();
}

DriverResult dPhoneBase::execute(DriverCommand command, PhoneRequest* request) {
  if (aborted_.load()) return RES_ABORTED;
  lastCommand_ = command;
  if (!engine_) return RES_NOT_CONNECTED;
  return engine_->execute(command, request);
}

int32_t dPhoneBase::control(DriverControl code, intptr_t value) {
  switch (code) {
    case CTL_SET_EVENT_CALLBACK:
      if (!engine_) return 0;
      engine_->setEventCallback(reinterpret_cast<DriverEventCallback>(value));
      return 1;
    case CTL_LOGGING:
      return setLogging(static_cast<int32_t>(value));
    default:
      return 0;
  }
}

int32_t dPhoneBase::setLogging(int32_t on) {
  logging_ = on;
  if (on) return dDriverLogOpen(logPath_) ? 1 : 0;
  return dDriverLogClose() ? 1 : 0;
}

DriverResult dPhoneBase::sendRawAT(const char*, char*, size_t, RawLineHook) { return RES_NO_ENGINE; }

// The link's own state: a link that hung up is not connected, though only
// disconnect closes what connect opened.
int dPhoneBase::isConnected() { return connected_ && engine_ && engine_->linkUp() ? 1 : 0; }
