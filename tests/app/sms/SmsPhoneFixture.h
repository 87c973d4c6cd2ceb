#pragma once
// The message page in the real main frame on the simulated phone, reached
// through the real Dorsan and Dorsan02, with the clock sped up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "platform/core/Clock.h"
#include "tests/app/sms/SmsPageFixture.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/PhoneSim.h"

namespace smstest {

class SmsPhonePage : public SmsPage {
 protected:
  static constexpr const char16_t* kPhoneBase = u"\\My Documents\\Simulated";
  static constexpr const char16_t* kPhoneDataFile = u"\\My Documents\\Simulated.klf";

  void SetUp() override {
    SmsPage::SetUp();
    platform::Clock::SetScale(0.2);
  }
  void TearDown() override {
    // The process goes on: the frame's end must not end the message loop.
    uitest::App().SetMainWindow(nullptr);
    if (frame) frame->GetPhoneLink()->Disconnect();
    SmsPage::TearDown();
    if (sim) sim->Stop();
    platform::Clock::SetScale(1.0);
  }
  // Starts the simulated phone and the frame on its settings file.
  void StartPhone(phonesim::PhoneState state = phonesim::PhoneState::Default()) {
    sim = std::make_unique<phonesim::PhoneSim>(std::move(state));
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kPhoneBase));
    Start(kPhoneDataFile, false);
    ASSERT_NE(g_pPhone, nullptr);
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
};

}  // namespace smstest
