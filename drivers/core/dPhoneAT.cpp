#include "drivers/core/dPhoneAT.h"

#include <new>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/dATCmd.h"
#include "drivers/core/dSerial.h"
#include "platform/core/Text.h"

dPhoneAT::dPhoneAT(PhoneProfile* profile) : dPhoneBase(profile) {
  platform::CopyText(logPath_, sizeof logPath_ / sizeof logPath_[0], u"\\dS_ATCMD.txt");
}

dPhoneAT::~dPhoneAT() {
  // With the link kept open it is closed here; the base then deletes all.
  if (!profile_->LinkOnDemand) disconnect();
}

int dPhoneAT::acceptProfile() {
  int model = profile_->ProfileID;
  return profile_->Protocol == PROTOCOL_AT && model < 500 && model != 101 && model != 105 && model != 140 &&
         model != 141;
}

int dPhoneAT::createEngine() {
  engine_ = new (std::nothrow) dATCmd(profile_);
  return engine_ != nullptr;
}

dATCmd* dPhoneAT::atEngine() const { return static_cast<dATCmd*>(engine_); }

int dPhoneAT::open(int32_t connectionType, const char16_t* portName) {
  if (!dPhoneBase::open(connectionType, portName)) return 0;
  if (!createEngine()) return 0;
  dSerial* serial = nullptr;
  switch (connectionType) {
    case CONNECTION_CABLE:
    case CONNECTION_BLUETOOTH:
      serial = new (std::nothrow) dSerial(profile_);
      if (serial) serial->setPortName(portName);
      break;
    case CONNECTION_IRCOMM:
      serial = new (std::nothrow) dSerialIrCOMM();
      break;
    default:
      return 1;  // no transport for this link: every connect fails
  }
  if (!serial) {
    delete engine_;
    engine_ = nullptr;
    return 0;
  }
  transport_ = serial;
  engine_->attachTransport(transport_);
  return 1;
}

int dPhoneAT::beginSession(int32_t sessionType, int32_t argument) {
  const uint64_t links = engine_ ? atEngine()->linksBroughtUp() : 0;
  if (!dPhoneBase::beginSession(sessionType, argument)) return 0;
  if (engine_ && sessionType == SESSION_PHONEBOOK)
    atEngine()->startPhonebookSession(atEngine()->linksBroughtUp() != links);
  return 1;
}

void dPhoneAT::endSession() {
  dPhoneBase::endSession();
  if (engine_) atEngine()->setLineHook(nullptr);
}

int32_t dPhoneAT::control(DriverControl code, intptr_t value) {
  switch (code) {
    case CTL_SET_UCS2:
      if (engine_) atEngine()->setUcs2(static_cast<int>(value));
      return 0;
    case CTL_IS_UCS2_ACTIVE:
      return profile_->Ucs2Active;
    case CTL_IS_UCS2_SUPPORTED:
      return profile_->Ucs2Supported;
    default:
      return dPhoneBase::control(code, value);
  }
}

DriverResult dPhoneAT::sendRawAT(const char* text, char* reply, size_t replySize, RawLineHook hook) {
  if (!engine_) return RES_NO_ENGINE;
  atEngine()->setLineHook(hook);
  if (!text) return RES_OK;
  if (reply && replySize) reply[0] = 0;
  return atEngine()->sendRaw(text, reply, replySize);
}
