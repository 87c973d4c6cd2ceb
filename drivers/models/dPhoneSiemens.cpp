/*
 * Accepts three AT phone models and gives them an engine of their own, with a separate log path.
 */
#include "drivers/models/dPhoneSiemens.h"

#include <new>

#include "driverapi/PhoneProfile.h"
#include "drivers/models/dATCmdSiemens.h"
#include "platform/core/Text.h"

dPhoneSiemens::dPhoneSiemens(PhoneProfile* profile) : dPhoneAT(profile) {
  platform::CopyText(logPath_, sizeof logPath_ / sizeof logPath_[0], u"\\dS_Siemens.txt");
}

int dPhoneSiemens::acceptProfile() {
  int model = profile_->ProfileID;
  return profile_->Protocol == PROTOCOL_AT && (model == 101 || model == 105 || model == 109);
}

int dPhoneSiemens::createEngine() {
  // A failed allocation leaves engine_ null and answers 0 instead of throwing.
  engine_ = new (std::nothrow) dATCmdSiemens(profile_);
  return engine_ != nullptr;
}
