#pragma once
// The library's dialogs under the framework's test driver: the shipped
// model list, a device folder of our own whose ttys the platform publishes
// as ports, and the simulated phone's pty as COM1: when a test starts one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/core/dRegKey.h"
#include "phone/CConnectionManagerImpl.h"
#include "phone/DorsanDialogLoader.h"
#include "phone/DorsanDialogs.h"
#include "phone/DorsanTexts.h"
#include "phone/ModelProfile.h"
#include "phone/PortDiscovery.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/core/SerialPort.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/TestSupport.h"

class DorsanDialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::App();
    platform::Clock::SetScale(0.01);
    ConnectDorsanDialogs([&table = InstallDorsanDialogs(DorsanOwnDialogHost())] { return &table; });
    FreeModelList();
    ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
    ASSERT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
    (void)platform::Registry::Instance().DeleteKey(u"Drivers");  // may be missing already
    (void)platform::Registry::Instance().DeleteKey(u"SOFTWARE\\Kelto\\Dorsan");  // may be missing already
    std::filesystem::remove(*platform::ResolveDevicePath(kBluetoothRulesFile));
    devDir = testsupport::MakeTempDir("dev");
    PortDiscovery::SetPublisher([this] { platform::PublishSerialPorts(extraDevices, devDir.string()); });
  }
  void TearDown() override {
    driver.Pump();
    EXPECT_TRUE(driver.Failures().empty()) << (driver.Failures().empty() ? "" : driver.Failures().front());
    PortDiscovery::SetPublisher(nullptr);
    CConnectionManagerImpl::SetSettingsDialog(nullptr);
    CConnectionManagerImpl::SetAtCommandDialog(nullptr);
    SetDorsanMessageBoxHook(nullptr);
    platform::Clock::SetScale(1);
  }

  // A tty node of the device folder ("ttyUSB0", "rfcomm1").
  void AddDevice(const std::string& name) { std::ofstream(devDir / name).put('\0'); }

  static std::vector<platform::WString> Items(const ui::Dialog& d, uint32_t id) {
    std::vector<platform::WString> out;
    if (auto* combo = d.GetDlgItemAs<ui::ComboBox>(id))
      for (int i = 0; i < combo->GetCount(); ++i) out.push_back(combo->GetLBText(i));
    return out;
  }
  static platform::WString Selected(const ui::Dialog& d, uint32_t id) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(id);
    int selected = combo ? combo->GetCurSel() : -1;
    return selected >= 0 ? combo->GetLBText(selected) : platform::WString();
  }
  // Picks the item with that text as a user does.
  void Choose(ui::Dialog& d, uint32_t id, platform::WStringView text) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(id);
    ASSERT_NE(combo, nullptr);
    int index = combo->FindStringExact(-1, text);
    ASSERT_GE(index, 0) << platform::Utf16ToUtf8(text);
    driver.SelectComboItem(*combo, index);
  }
  static bool Enabled(const ui::Dialog& d, uint32_t id) {
    ui::Window* w = d.GetDlgItem(id);
    return w && w->IsWindowEnabled();
  }

  ui::TestDriver driver;
  std::vector<std::string> extraDevices;
  std::filesystem::path devDir;
};
