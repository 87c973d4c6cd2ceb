#pragma once
// End-to-end tests: the example simulated phone on a pseudo-terminal, and a
// data file's settings file that points the generic AT model at it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "driverapi/PhoneProfile.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Text.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/PhoneSim.h"

namespace testsupport {

// Starts the phone of tools/phonesim/examples/phone.json (null on failure,
// with the test failed).
inline std::unique_ptr<phonesim::PhoneSim> StartExamplePhone() {
  std::string error;
  auto sim = phonesim::PhoneSim::FromFile((SourceDir() / "tools/phonesim/examples/phone.json").string(), &error);
  EXPECT_TRUE(sim) << error;
  if (sim && !sim->Start(&error)) {
    ADD_FAILURE() << error;
    sim.reset();
  }
  return sim;
}

// Seeds the shipped files as the first start does and writes the settings
// file of the data file baseName (a device path without extension) for a
// cable link to the phone, as the model (the generic AT model by default).
// False (with the test failed) when it could not.
// port: the device to name in the settings, when not the phone's own link
// (which survives link drops and leads to no other phone); adjust changes the settings before they
// are written.
inline bool WriteSettingsForPhone(const phonesim::PhoneSim& sim, platform::WStringView baseName, int model = 201,
                                  const std::string& port = {},
                                  const std::function<void(PhoneProfile&)>& adjust = {}) {
  if (!platform::SeedShippedFiles(platform::ShippedDataDir()) || !platform::CreateDeviceFolders(u"\\My Documents")) {
    ADD_FAILURE() << "cannot lay out the device root";
    return false;
  }
  PhoneProfile settings = DefaultPhoneProfile();
  settings.ProfileID = model;
  settings.ConnectionType = CONNECTION_CABLE;
  settings.BaudIndex = 6;
  const std::string device = port.empty() ? sim.LinkPath() : port;
  if (device.size() >= 16) {
    ADD_FAILURE() << "link path too long for the port field: " << device;
    return false;
  }
  platform::CopyText(settings.PortName, 16, platform::Utf8ToUtf16(device));
  if (adjust) adjust(settings);
  auto path = platform::ResolveDevicePath(platform::WString(baseName) + u".kld");
  if (!path || !SaveSettingsFile(*path, settings)) {
    ADD_FAILURE() << "cannot write the settings file";
    return false;
  }
  return true;
}

}  // namespace testsupport
