#pragma once
// The settings that the drivers' tests and benches speak to the simulated
// phone with: an AT phone on a cable at 115200 baud, 8 data bits, no
// parity, no flow control, messages in PDU mode and names in UCS2. Header
// only, so that a bench's reader links nothing of the tests.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "driverapi/PhoneProfile.h"
#include "platform/core/Text.h"

namespace testsupport {

inline PhoneProfile AtCableProfile(int32_t model, std::string_view port = {}) {
  PhoneProfile profile{};
  profile.Protocol = PROTOCOL_AT;
  profile.ProfileID = model;
  std::strcpy(profile.PhonebookCharSet, "=\"UCS2\"");
  profile.SetPDUMode = 1;
  profile.BaudIndex = 6;
  profile.DataBitsIndex = 4;
  profile.ParityIndex = 2;
  profile.FlowControlIndex = 2;
  profile.ConnectionType = CONNECTION_CABLE;
  if (!port.empty()) platform::CopyText(profile.PortName, kPortNameUnits, platform::Utf8ToUtf16(port));
  return profile;
}

}  // namespace testsupport
