/*
 * Matches AT profiles by model number, adjusts their settings and exposes the engine's OBEX client
 * through control.
 */
#include "drivers/models/dPhoneT39.h"

#include <new>

#include "driverapi/PhoneProfile.h"
#include "drivers/models/dATCmdT39.h"
#include "platform/core/Text.h"

dPhoneT39::dPhoneT39(PhoneProfile* profile) : dPhoneAT(profile) {
  platform::CopyText(logPath_, sizeof logPath_ / sizeof logPath_[0], u"\\dS_T39.txt");
}

int dPhoneT39::acceptProfile() {
  int model = profile_->ProfileID;
  if (profile_->Protocol != PROTOCOL_AT || !(model == 140 || model == 141 || (model >= 500 && model <= 599)))
    return 0;
  // Reached only by accepted models, so a refused profile keeps its settings.
  profile_->PreferCnmi31 = 1;
  profile_->DriverFlag = 1;
  return 1;
}

int dPhoneT39::createEngine() {
  engine_ = new (std::nothrow) dATCmdT39(profile_);
  if (!engine_) return 0;
  profile_->StopAtFirstEmpty = 1;
  return 1;
}

int32_t dPhoneT39::control(DriverControl code, intptr_t value) {
  if (code == CTL_GET_OBEX) {
    // The value is the address of an intptr_t that receives the pointer; the client is a member of
    // the engine and dies with it.
    if (!engine_ || !value) return 0;
    *reinterpret_cast<intptr_t*>(value) = reinterpret_cast<intptr_t>(static_cast<dATCmdT39*>(engine_)->obex());
    return 1;
  }
  return dPhoneBase::control(code, value);
}
