// The phone link as the frame uses it: the real Dorsan from the module
// folder, settings for the simulated phone on its pty, a dial, and a
// caller's number from the phone arriving at the frame as message 1037.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/CPhoneClient.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

constexpr char16_t kBase[] = u"\\My Documents\\Simulated";

class Frame : public ui::Window {
 public:
  Frame() {
    MapMessage(WM_PHONE_CALLER_ID, [this](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
      ++callerMessages;
      wParam = w;
      number = reinterpret_cast<const char*>(l);  // valid while handled: copied
      return 0;
    });
  }
  int callerMessages = 0;
  ui::WPARAM wParam = 99;
  std::string number;
};

TEST(PhoneLinkE2E, DialsAndHearsTheCallersNumber) {
  auto sim = testsupport::StartExamplePhone();
  ASSERT_TRUE(sim);
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));

  ui::Application app;
  ui::TestDriver driver;
  Frame frame;
  ASSERT_TRUE(frame.Create(u"Kalumo", ui::WS_POPUP, {0, 0, 240, 294}, nullptr, 0));
  app.SetMainWindow(&frame);

  CPhoneClient client;  // registers the program's callback on every attach
  {
    CPhoneLink link;
    ASSERT_TRUE(link.LoadAccessLibrary());
    link.AddClient(&client);
    ASSERT_TRUE(link.OpenProfile(kBase));
    ASSERT_NE(g_pPhone, nullptr);
    EXPECT_EQ(link.HasCapability(4), 1);

    ASSERT_TRUE(link.Dial(u"+49301234567"));
    EXPECT_TRUE(sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "ATD+49301234567;", 5000));
    EXPECT_FALSE(link.Dial(u"+4930;+CFUN=0"));  // never reaches the phone
    EXPECT_EQ(sim->GetTranscript().Bytes(phonesim::Direction::ToPhone).find("CFUN"), std::string::npos);
    sim->FarEndHangsUp();

    sim->IncomingCall("+491701234567");
    EXPECT_TRUE(driver.RunUntil([&] { return frame.callerMessages > 0; }, 10000));
    EXPECT_EQ(frame.number, "+491701234567");
    EXPECT_EQ(frame.wParam, 0u);
    sim->FarEndHangsUp();
    link.Disconnect();
  }
  EXPECT_EQ(g_pPhone, nullptr);
  app.SetMainWindow(nullptr);
  sim->Stop();
  EXPECT_TRUE(driver.Failures().empty());
}

}  // namespace
