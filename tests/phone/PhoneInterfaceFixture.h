/*
 * Gives each test an emptied fake-driver state, a cable profile and a module directory set through
 * the environment, so that opening the interface finds the test libraries. SetUp has to run before
 * OpenWith, which builds the interface over this profile and hands back the driver the search
 * kept.
 */
#pragma once
// A phone interface over the test driver libraries of build/testmodules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "platform/core/Clock.h"
#include "tests/phone/FakeDriver.h"
#include "tests/support/TestSupport.h"

class PhoneInterfaceFixture : public ::testing::Test {
 protected:
  static constexpr char16_t kPort[] = u"/dev/ttyUSB0";

  void SetUp() override {
    fakedriver::Reset();
    moduleDir = (testsupport::BinaryDir() / "testmodules").string();
    setenv("KALUMO_MODULE_DIR", moduleDir.c_str(), 1);
    platform::Clock::SetScale(0.001);
    profile = DefaultPhoneProfile();
    profile.ConnectionType = CONNECTION_CABLE;
    profile.LinkOnDemand = 0;
  }
  void TearDown() override {
    // The interface goes first, so that any wait while it closes still runs on the scaled clock.
    phone.reset();
    platform::Clock::SetScale(1);
  }

  // A phone interface whose driver comes from library number; the log
  // starts empty.
  fakedriver::Driver& OpenWith(int number) {
    fakedriver::g_script.accepting = {number};
    // The assignment destroys an earlier interface before Open runs, so in a loop its close and
    // destroy lines vanish with the TakeLog below.
    phone = std::make_unique<CPhoneInterfaceImpl>(&profile);
    EXPECT_EQ(phone->Open(CONNECTION_CABLE, kPort, 0), 1);
    fakedriver::TakeLog();
    return *fakedriver::g_current;
  }

  std::string moduleDir;
  PhoneProfile profile{};
  std::unique_ptr<CPhoneInterface> phone;
};
