// A new user's first start on the simulated phone, through the whole
// program: kalumo-phone-settings and then Kalumo on a new home end on the
// phonebook page; Communication Settings, used by taps and keys, shows the
// profile's link, takes a typed pty path and a long /dev/serial/by-id link
// that keeps naming the phone when another port appears; Sync with Phone
// lists the phone's entries. Kalumo on a home without any settings makes
// its first data file under the usual name, on the cable.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <filesystem>

#include "app/phonebook/CPasswordDlg.h"
#include "app/phonebook/CPhoneSyncDlg.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CCommSettingsDlg.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/Registry.h"
#include "platform/core/SerialPort.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/ProgramPages.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/PhoneSim.h"

using platform::WString;
using testsupport::Program;
using ui::Step;

namespace {

constexpr uint32_t kSettingsDlg = CCommSettingsDlg::kDialogId;

WString Selected(ui::Dialog& d, uint32_t id) {
  auto* combo = d.GetDlgItemAs<ui::ComboBox>(id);
  int selected = combo ? combo->GetCurSel() : -1;
  return selected >= 0 ? combo->GetLBText(selected) : WString();
}

class KalumoFirstStart : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::Clock::SetScale(0.2);
    CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, &CPhonebookView::CreatePage);
    sim = testsupport::StartExamplePhone();
    ASSERT_TRUE(sim);
    link = sim->SlavePath();
    // The system's serial devices: the phone as a USB modem.
    devDir = testsupport::MakeTempDir("dev");
    std::filesystem::create_symlink(link, devDir / "ttyACM0");
    platform::SetSerialDeviceFolderForTests(devDir.string());
  }
  void TearDown() override {
    if (frame) Quit();
    testsupport::EndProgram();
    platform::SetSerialDeviceFolderForTests({});
    CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, nullptr);
    if (sim) sim->Stop();
    if (otherMaster >= 0) ::close(otherMaster);
    if (otherSlave >= 0) ::close(otherSlave);
    uitest::UiTest::TearDown();
  }

  void StartProgram() {
    Program().SetCommandLine({});
    ASSERT_TRUE(Program().InitInstance());
    frame = Program().Frame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  }
  void Quit() {
    driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
    frame->SendMessage(ui::WM_COMMAND, cmd::kExit, 0);
    EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }, 60000));
    Program().ExitInstance();
    frame = nullptr;
  }
  CPhonebookView* Page() { return static_cast<CPhonebookView*>(frame->GetPage(CPhonebookView::kPageIndex)); }

  void TapButton(ui::Dialog& d, uint32_t id) {
    ui::Window* button = d.GetDlgItem(id);
    ASSERT_NE(button, nullptr);
    ui::Rect r = button->GetClientRect();
    driver.Tap(*button, {r.Width() / 2, r.Height() / 2});
  }
  void TapItem(ui::Dialog& d, uint32_t id, platform::WStringView text) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(id);
    ASSERT_NE(combo, nullptr);
    int index = combo->FindStringExact(-1, text);
    ASSERT_GE(index, 0) << platform::Utf16ToUtf8(text);
    driver.SelectComboItem(*combo, index);
  }
  // Types into the port box over what it shows, key by key.
  void TypePort(ui::Dialog& d, platform::WStringView path) {
    auto* port = d.GetDlgItemAs<ui::ComboBox>(CCommSettingsDlg::kPortId);
    ASSERT_NE(port, nullptr);
    for (size_t n = port->GetWindowText().size() + 1; n > 0; --n) driver.Key(*port, ui::VK_BACK);
    ASSERT_EQ(port->GetWindowText(), u"");
    driver.Type(*port, path);
  }
  // File > Settings..., act on the dialog, OK; the phone must answer.
  void Settings(const std::string& name, const std::function<void(ui::Dialog&)>& act) {
    driver.Expect(Step::ForDialog(kSettingsDlg).Snapshot(name).Then([&, name](ui::Dialog& d) {
      act(d);
      ui::InputPanel::Show();
      driver.Pump();
      uitest::PictureOf(driver, d, name + "_panel");
      ui::InputPanel::Hide();
      TapButton(d, ui::IDOK);
    }));
    driver.Expect(Step::ForMessage(1).Answer(ui::IDOK));
    driver.Expect(Step::ForMessage(2).Answer(ui::IDOK));
    frame->SendMessage(ui::WM_COMMAND, cmd::kSettings, 0);
    driver.Pump();
    EXPECT_EQ(driver.PendingSteps(), 0u) << name;
  }
  // Sync with Phone of phone memory and SIM, its dialog's OK by tap.
  void SyncPhoneAndSim() {
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([&](ui::Dialog& d) {
      for (uint32_t memory : {1054u, 1056u})  // phone memory and SIM
        if (!d.IsDlgButtonChecked(memory)) TapButton(d, memory);
      TapButton(d, ui::IDOK);
    }));
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    frame->SendMessage(ui::WM_COMMAND, CPhonebookView::kSyncPhone, 0);
    driver.Pump();
  }
  WString SavedPort() {
    PhoneProfile saved{};
    EXPECT_EQ(LoadSettingsFile(*platform::ResolveDevicePath(u"\\My Documents\\Phone.kld"), saved), SettingsLoad::Loaded);
    return WString(ProfilePort(saved));
  }
  // A USB device that appears after the phone: ttyUSB ports are numbered
  // first, so it takes "COM1:" from the phone.
  void AnotherPortAppears() {
    char name[256] = {};
    ASSERT_EQ(openpty(&otherMaster, &otherSlave, name, nullptr, nullptr), 0);
    std::filesystem::create_symlink(name, devDir / "ttyUSB0");
    other = name;
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
  std::string link;
  std::filesystem::path devDir;
  std::string other;
  int otherMaster = -1, otherSlave = -1;
  CMainFrame* frame = nullptr;
};

TEST_F(KalumoFirstStart, ThePhoneSettingsToolThenKalumoEndOnThePhonebookWithThePhonesEntries) {
  // The user's first step: point the settings at the phone.
  std::string out;
  ASSERT_EQ(testsupport::RunCommand((testsupport::BinaryDir() / "app/kalumo-phone-settings").string() + " --port " +
                                        link + " 2>&1",
                                    &out),
            0)
      << out;
  EXPECT_TRUE(platform::DeviceFileExists(u"\\My Documents\\Phone.klf"));

  StartProgram();
  EXPECT_TRUE(frame->IsDataFileOpen());
  EXPECT_EQ(frame->m_nCurrentPage, 0);
  EXPECT_EQ(driver.LogOf(ui::TestDriver::Event::Kind::Message).size(), 0u) << "no box at the first start";
  uitest::PictureOf(driver, *frame, "first_start_phonebook");

  // The dialog shows the profile's link; OK as it stands reaches the phone.
  Settings("first_start_settings", [&](ui::Dialog& d) {
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kConnectionId), u"Serial");
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kPortId), platform::Utf8ToUtf16(link));
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kSpeedId), u"115200");
  });
  EXPECT_EQ(SavedPort(), platform::Utf8ToUtf16(link));

  // A path typed into the port box.
  Settings("first_start_typed_port", [&](ui::Dialog& d) {
    TapItem(d, CCommSettingsDlg::kSpeedId, u"57600");
    TypePort(d, platform::Utf8ToUtf16(link));
  });
  EXPECT_EQ(SavedPort(), platform::Utf8ToUtf16(link));

  // The phone's stable name, a 60-character link, picked from the list.
  std::filesystem::create_directories(devDir / "serial/by-id");
  std::string byId = (devDir / "serial/by-id/usb-Kalumo_KP-100_").string();
  byId += std::string(byId.size() < 55 ? 55 - byId.size() : 1, '0') + "-if00";
  ASSERT_GE(byId.size(), 60u);
  std::filesystem::create_symlink("../../ttyACM0", byId);
  const WString stable = platform::Utf8ToUtf16(byId);
  Settings("first_start_stable_port", [&](ui::Dialog& d) {
    auto* port = d.GetDlgItemAs<ui::ComboBox>(CCommSettingsDlg::kPortId);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->GetLBText(0), stable) << "stable names come first";
    TapItem(d, CCommSettingsDlg::kPortId, stable);
  });
  EXPECT_EQ(SavedPort(), stable);

  // Another port comes first now: "COM1:" names it, the saved link still the phone.
  EXPECT_EQ(platform::ResolvePortName(u"COM1:"), std::optional<std::string>((devDir / "ttyACM0").string()));
  AnotherPortAppears();
  Settings("first_start_after_another_port", [&](ui::Dialog& d) {
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kPortId), stable);
  });
  EXPECT_EQ(platform::ResolvePortName(u"COM1:"), std::optional<std::string>((devDir / "ttyUSB0").string()));
  EXPECT_EQ(SavedPort(), stable);

  // Sync with Phone fills the list from the phone.
  SyncPhoneAndSim();
  ASSERT_TRUE(driver.RunUntil([&] { return Page()->GetItemCount() > 0; }, 60000));
  EXPECT_EQ(frame->m_nCurrentPage, 0);
  uitest::PictureOf(driver, *frame, "first_start_synchronised");

  // The phone unplugged: its link leads nowhere, and "No connection" says so.
  frame->SendMessage(ui::WM_COMMAND, cmd::kDisconnect, 0);
  std::filesystem::remove(devDir / "ttyACM0");
  driver.ClearLog();
  driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([&](ui::Dialog& d) { TapButton(d, ui::IDOK); }));
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
  driver.Expect(Step::ForMessage(kTextNoConnection).Snapshot("first_start_unplugged").Answer(ui::IDOK));
  frame->SendMessage(ui::WM_COMMAND, CPhonebookView::kSyncPhone, 0);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"No connection\n\n" + stable +
                               u": No such file or directory.\n\nIs the phone plugged in, and is this its port? "
                               u"Communication Settings name the port.");
}

// Settings show the port in use: after a port that failed its test and
// Cancel, they show the phone's port again, and a new data file starts on
// it (not on the first port the system has), so its first Sync with Phone
// reaches the phone.
TEST_F(KalumoFirstStart, SettingsAndANewDataFileShowThePortInUse) {
  std::string out;
  ASSERT_EQ(testsupport::RunCommand((testsupport::BinaryDir() / "app/kalumo-phone-settings").string() + " --port " +
                                        link + " 2>&1",
                                    &out),
            0)
      << out;
  AnotherPortAppears();  // a silent port takes "COM1:"
  StartProgram();
  ASSERT_TRUE(frame->IsDataFileOpen());
  const WString phonePort = platform::Utf8ToUtf16(link);
  const WString gone = platform::Utf8ToUtf16((devDir / "gone").string());

  // A port that fails the test; the box says so; Cancel keeps the old one.
  driver.Expect(Step::ForDialog(kSettingsDlg).Then([&](ui::Dialog& d) {
    TypePort(d, gone);
    TapButton(d, ui::IDOK);
  }));
  driver.Expect(Step::ForMessage(1).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(3).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(kSettingsDlg).Then([&](ui::Dialog& d) { TapButton(d, ui::IDCANCEL); }));
  frame->SendMessage(ui::WM_COMMAND, cmd::kSettings, 0);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  WString shown, speed;
  driver.Expect(Step::ForDialog(kSettingsDlg).Snapshot("settings_after_failed_test").Then([&](ui::Dialog& d) {
    shown = Selected(d, CCommSettingsDlg::kPortId);
    ui::InputPanel::Show();
    driver.Pump();
    uitest::PictureOf(driver, d, "settings_after_failed_test_panel");
    ui::InputPanel::Hide();
    TapButton(d, ui::IDCANCEL);
  }));
  frame->SendMessage(ui::WM_COMMAND, cmd::kSettings, 0);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  EXPECT_EQ(shown, phonePort);
  ASSERT_NE(g_pProfile, nullptr);
  EXPECT_EQ(WString(ProfilePort(*g_pProfile)), phonePort);
  const int inUseSpeed = g_pProfile->BaudIndex;

  // File > New Data File: the settings offered are the ones in use.
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItem(ui::kFileNameEdit), u"Second.klf");
    TapButton(d, ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(kSettingsDlg).Snapshot("new_data_file_settings").Then([&](ui::Dialog& d) {
    shown = Selected(d, CCommSettingsDlg::kPortId);
    auto* speeds = d.GetDlgItemAs<ui::ComboBox>(CCommSettingsDlg::kSpeedId);
    EXPECT_EQ(speeds ? speeds->GetCurSel() : -1, inUseSpeed);
    ui::InputPanel::Show();
    driver.Pump();
    uitest::PictureOf(driver, d, "new_data_file_settings_panel");
    ui::InputPanel::Hide();
    TapButton(d, ui::IDOK);
  }));
  driver.Expect(Step::ForMessage(1).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(2).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(CPasswordDlg::kDialogId).Then([&](ui::Dialog& d) { TapButton(d, ui::IDOK); }));
  frame->SendMessage(ui::WM_COMMAND, cmd::kNewDataFile, 0);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  EXPECT_EQ(shown, phonePort);
  EXPECT_TRUE(platform::DeviceFileExists(u"\\My Documents\\Second.klf"));

  // Its first Sync with Phone reaches the phone.
  driver.ClearLog();
  SyncPhoneAndSim();
  ASSERT_TRUE(driver.RunUntil([&] { return Page()->GetItemCount() > 0; }, 60000));
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());
}

TEST_F(KalumoFirstStart, WithoutSettingsTheFirstDataFileIsPhoneKlfOnTheCable) {
  driver.Expect(Step::ForMessage(65069).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).Snapshot("first_start_new_data_file").Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(ui::kFileNameEdit), u"Phone.klf");
    EXPECT_EQ(static_cast<ui::FileDialog&>(d).GetFolder(), u"\\My Documents");
    TapButton(d, ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(kSettingsDlg).Snapshot("first_start_new_profile").Then([&](ui::Dialog& d) {
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kConnectionId), u"Serial") << "a new profile starts on the cable";
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kPortId), platform::Utf8ToUtf16((devDir / "ttyACM0").string()));
    TapButton(d, ui::IDOK);
  }));
  driver.Expect(Step::ForMessage(1).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(2).Answer(ui::IDOK));
  // No password: the file is not protected.
  driver.Expect(Step::ForDialog(CPasswordDlg::kDialogId).Then([&](ui::Dialog& d) { TapButton(d, ui::IDOK); }));
  StartProgram();
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_TRUE(frame->IsDataFileOpen());
  EXPECT_TRUE(platform::DeviceFileExists(u"\\My Documents\\Phone.klf"));
  EXPECT_EQ(SavedPort(), platform::Utf8ToUtf16((devDir / "ttyACM0").string()));
  WString last;
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.GetString(*reg.OpenKey(CMainFrame::kRegistryKey), u"TheLastFile", &last), platform::RegResult::Ok);
  EXPECT_EQ(last, u"\\My Documents\\Phone.klf");
  uitest::PictureOf(driver, *frame, "first_start_new_phonebook");
}

TEST(KalumoWithoutAHome, RefusesToStartWithAClearMessage) {
  std::string out;
  EXPECT_EQ(testsupport::RunCommand("env -i " + (testsupport::BinaryDir() / "app/Kalumo").string() + " 2>&1", &out), 1);
  EXPECT_NE(out.find("set KALUMO_HOME, XDG_DATA_HOME or HOME"), std::string::npos) << out;
}

}  // namespace
