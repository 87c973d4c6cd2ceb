// The dialogs as the program meets them: Dorsan loaded by file name makes
// them with the process's one window framework, and the test driver in
// this process answers them. Edit tests the settings on the simulated phone;
// the AT command dialog talks to it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driverapi/PhoneProfile.h"
#include "phone/CConnectionManager.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/SerialPort.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TestDriver.h"
#include "tests/phone/LoadedDorsan.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::WString;
using ui::Step;

constexpr char16_t kBase[] = u"\\My Documents\\Loaded";

TEST(DorsanDialogsE2E, EditAndTheAtCommandDialogThroughTheLoadedLibrary) {
  uitest::App();
  platform::Clock::SetScale(0.1);  // the driver's short waits, on a loaded machine
  auto sim = testsupport::StartExamplePhone();
  ASSERT_TRUE(sim);
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
  std::filesystem::remove(*platform::ResolveDevicePath(u"\\Windows\\Dorsan.rcx"));  // the built-in texts
  // The phone's link is COM1:, and stays so when the dialog publishes the
  // system's ports again; the dialog shows the device it names.
  platform::PublishSerialPorts({sim->SlavePath()}, testsupport::MakeTempDir("nodev").string());
  PhoneProfile settings = DefaultPhoneProfile();
  settings.ConnectionType = CONNECTION_CABLE;
  platform::CopyText(settings.PortName, 16, u"COM1:");
  ASSERT_TRUE(SaveSettingsFile(*platform::ResolveDevicePath(WString(kBase) + u".kld"), settings));

  LoadedDorsan dorsan;
  ASSERT_TRUE(dorsan.Load());
  auto& manager = dorsan.manager;
  ASSERT_EQ(manager->Load(kBase), 1);

  ui::TestDriver driver;
  driver.Expect(Step::ForDialog(102).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetWindowText(), u"Communication Settings");
    EXPECT_EQ(d.GetDlgItemText(1003), platform::Utf8ToUtf16(sim->SlavePath()));  // the device COM1: names
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForMessage(1).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(2).Answer(ui::IDOK));
  EXPECT_EQ(manager->Edit(1), 1);
  EXPECT_EQ(manager->GetProfile()->StatusValid, 1);

  WString log;
  driver.Expect(Step::ForDialog(104).Then([&](ui::Dialog& d) {
    EXPECT_TRUE(driver.RunUntil([&] { return d.GetDlgItemText(1018).find(u"OK\r\n") != WString::npos; }, 20000));
    log = d.GetDlgItemText(1018);
    d.PressButton(ui::IDCANCEL);
  }));
  EXPECT_EQ(manager->ShowAtCommandDialog(), 1);
  EXPECT_EQ(log, u"OK\r\n");
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_TRUE(driver.Failures().empty()) << (driver.Failures().empty() ? "" : driver.Failures().front());
  manager.reset();
  platform::Clock::SetScale(1);
}

// The loaded library's windows belong to the program's framework, and the
// shipped framework carries no test driver.
TEST(DorsanDialogsE2E, OneWindowFrameworkInTheProcessWithoutTheTestDriver) {
  auto defines = [](const std::string& file, const std::string& symbol) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("nm -C --defined-only '" + file + "'", &out), 0) << file;
    return out.find(symbol) != std::string::npos;
  };
  EXPECT_FALSE(defines(platform::ModulePath("Dorsan"), "ui::detail::Core::Get()"));
  EXPECT_FALSE(defines(platform::ModulePath("DorsanDialogs"), "ui::detail::Core::Get()"));
  EXPECT_TRUE(defines(KALUMO_UI_LIBRARY_PATH, "ui::detail::Core::Get()"));
  EXPECT_FALSE(defines(KALUMO_UI_LIBRARY_PATH, "ui::TestDriver::"));
}

// A program that only talks to the phone loads no window framework with the
// library: only the dialogs' module, opened when a dialog is shown, needs it.
TEST(DorsanDialogsE2E, OnlyTheDialogsModuleNeedsTheWindowFramework) {
  auto needed = [](const std::string& file) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("readelf -d '" + file + "'", &out), 0) << file;
    return out;
  };
  const std::string dorsan = needed(platform::ModulePath("Dorsan"));
  EXPECT_NE(dorsan.find("(NEEDED)"), std::string::npos);
  EXPECT_EQ(dorsan.find("kalumo_ui"), std::string::npos) << dorsan;
  EXPECT_EQ(dorsan.find("Qt6"), std::string::npos) << dorsan;
  EXPECT_NE(needed(platform::ModulePath("DorsanDialogs")).find("kalumo_ui"), std::string::npos);
}

}  // namespace
