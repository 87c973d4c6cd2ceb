#pragma once
// The profile of a model of the shipped model list, for a cable link on a
// port that keeps the link up: what the model-driver tests open.
#include <gtest/gtest.h>

#include <string>

#include "driverapi/PhoneProfile.h"
#include "phone/ModelProfile.h"
#include "platform/core/Text.h"

namespace testsupport {

// False (with the test failed) when the list has no such model.
inline bool ShippedModelProfile(int model, const std::string& port, PhoneProfile& profile) {
  const uint8_t* block = FindModelBlock(model);
  if (!block) {
    ADD_FAILURE() << "no model " << model << " in the shipped list";
    return false;
  }
  profile = DefaultPhoneProfile();
  ApplyModelBlock(block, profile);
  profile.BaudIndex = 6;
  profile.DataBitsIndex = 4;
  profile.ParityIndex = 2;
  profile.FlowControlIndex = 2;
  profile.ConnectionType = CONNECTION_CABLE;
  profile.LinkOnDemand = 0;
  platform::CopyText(profile.PortName, 16, platform::Utf8ToUtf16(port));
  return true;
}

}  // namespace testsupport
