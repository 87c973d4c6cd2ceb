// The Communication Settings and Advanced dialogs with the test driver:
// what each link offers and enables, the combos' fills and selections, the
// connection test of OK against the simulated phone, and the library's
// localised texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "phone/CAdvancedCommDlg.h"
#include "phone/CCommSettingsDlg.h"
#include "phone/CPhoneInterface.h"
#include "platform/ui/MessageBox.h"
#include "tests/phone/DorsanDialogFixture.h"
#include "tests/platform/text/TextFileFixtures.h"
#include "tests/support/ScaledTimeouts.h"
#include "tests/support/SimulatedPhone.h"

namespace {

using platform::WString;
using Names = std::vector<WString>;
using ui::Step;

// Runs the Communication Settings and Advanced dialogs from scripted steps: a test queues what to
// do in each dialog and message box with driver.Expect, then makes the blocking call that opens
// them. Look covers tests that only inspect the dialog and cancel it; others queue their own steps
// to press OK, and one goes through the manager's New and Edit. Port lists come from files put
// into devDir. The model list and the text store are shared by the whole process, so tests that
// replace them release them again before they end.
constexpr uint32_t kDlg = CCommSettingsDlg::kDialogId;
// Without an extension: New writes the settings to this path with ".kld" added.
constexpr char16_t kBase[] = u"\\My Documents\\Phonebook";

// The port is copied as given and needn't fit the link type, which several tests use to see what
// the dialog makes of it.
PhoneProfile Profile(int32_t type, const char16_t* port, int32_t model = 201) {
  PhoneProfile p = DefaultPhoneProfile();
  p.ConnectionType = type;
  p.ProfileID = model;
  platform::CopyText(p.PortName, 16, port);
  return p;
}

// The bracketed part is added by the dialog and isn't part of the translated text: with a German
// language file the entry reads "Infrarot" with the same English ending.
constexpr char16_t kInfrared[] = u"Infrared (not available on Linux)";

// Holds the manager that Run needs, along with helpers for inspecting the dialog. Tests that press
// OK don't use Look, because message boxes follow and need steps of their own.
class CommSettings : public DorsanDialogFixture {
 protected:
  // Runs the dialog on working; check looks at it, then it is cancelled.
  void Look(PhoneProfile& working, const std::function<void(ui::Dialog&)>& check, int modelMayChange = 1,
            const std::string& snapshot = {}) {
    // Capturing check by reference works because the step is carried out inside the Run call
    // below, before Look returns.
    Step step = Step::ForDialog(kDlg).Then([&](ui::Dialog& d) {
      check(d);
      d.PressButton(ui::IDCANCEL);
    });
    // Has to come before the step is moved into the driver's queue.
    if (!snapshot.empty()) step.Snapshot(snapshot);
    driver.Expect(std::move(step));
    // Cancel makes Run return 0.
    EXPECT_EQ(CCommSettingsDlg::Run(manager, working, modelMayChange), 0);
  }

  // The combo lists devices by their full path, so expected entries are built the same way.
  WString Dev(const char* name) const { return platform::Utf8ToUtf16((devDir / name).string()); }

  CConnectionManagerImpl manager;
};

TEST_F(CommSettings, EachLinkOffersAndEnablesItsControls) {
  // Infrared empties the port combo and disables it together with speed and Advanced. A Bluetooth
  // link lists only Bluetooth ports, so COM2: gives way to BTC1:. With no such port the link combo
  // has no selection and the port list is empty, yet the controls stay enabled.
  const struct {
    int32_t type;
    bool bluetooth;  // a Bluetooth port is there
    Names links;
    WString selected;
    bool portEnabled;
    Names ports;
  } cases[] = {
      // A port name that names no device is still the profile's own port.
      {CONNECTION_CABLE, false, {u"Serial", kInfrared}, u"Serial", true, {u"COM2:"}},
      {CONNECTION_IRCOMM, false, {u"Serial", kInfrared}, kInfrared, false, {}},
      {CONNECTION_IR_FBUS, true, {u"Serial", kInfrared, u"Bluetooth"}, kInfrared, false, {}},
      {CONNECTION_BLUETOOTH, true, {u"Serial", kInfrared, u"Bluetooth"}, u"Bluetooth", true, {u"BTC1:"}},
      // No Bluetooth on this machine: the profile's link is not offered.
      {CONNECTION_BLUETOOTH, false, {u"Serial", kInfrared}, u"", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.bluetooth ? " with Bluetooth" : ""));
    // Devices outlive a pass of the loop, so the one from the case before has to go first.
    std::filesystem::remove(devDir / "rfcomm0");
    if (c.bluetooth) AddDevice("rfcomm0");
    PhoneProfile working = Profile(c.type, u"COM2:");
    Look(working, [&](ui::Dialog& d) {
      EXPECT_EQ(Items(d, CCommSettingsDlg::kConnectionId), c.links);
      EXPECT_EQ(Selected(d, CCommSettingsDlg::kConnectionId), c.selected);
      for (uint32_t id : {CCommSettingsDlg::kPortId, CCommSettingsDlg::kSpeedId, CCommSettingsDlg::kAdvancedId})
        EXPECT_EQ(Enabled(d, id), c.portEnabled) << id;
      EXPECT_EQ(Items(d, CCommSettingsDlg::kPortId), c.ports);
      EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::kUnicodeId)->IsWindowVisible());

      // Infrared disables the serial line's controls; Serial brings them back with its ports.
      Choose(d, CCommSettingsDlg::kConnectionId, kInfrared);
      EXPECT_FALSE(Enabled(d, CCommSettingsDlg::kPortId));
      EXPECT_FALSE(Enabled(d, CCommSettingsDlg::kAdvancedId));
      Choose(d, CCommSettingsDlg::kConnectionId, u"Serial");
      EXPECT_TRUE(Enabled(d, CCommSettingsDlg::kSpeedId));
      // An rfcomm device also counts as a serial port and is listed by its path, ahead of the
      // profile's own COM2:.
      Names serial = c.bluetooth ? Names{Dev("rfcomm0"), u"COM2:"} : Names{u"COM2:"};
      EXPECT_EQ(Items(d, CCommSettingsDlg::kPortId), serial);
      // The profile's port is selected again, although infrared had emptied the list in between.
      EXPECT_EQ(Selected(d, CCommSettingsDlg::kPortId), u"COM2:");
    });
  }
}

TEST_F(CommSettings, PortComboFills) {
  // COMn: counts through the devices in list order: ttyUSB0 to ttyUSB8 are the first nine, so
  // COM10: is ttyACM0. A Bluetooth port that isn't in the list is replaced by the first one, and
  // the speed then changes from 19200 to 115200; a port that is found leaves the speed alone.
  const struct {
    const char* what;
    std::vector<std::string> devices;
    // Content of the Bluetooth rules file; when empty, the case runs without the file.
    std::u16string rules;
    int32_t type;
    const char16_t* port;
    Names ports;
    WString selected;
    WString speed;  // the profile's is 19200
    // Cases that leave this empty take no picture.
    std::string snapshot = {};
  } cases[] = {
      {"serial: the devices the system has, by path; a COMn: shows as the device it names",
       {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyUSB4", "ttyUSB5", "ttyUSB6", "ttyUSB7", "ttyUSB8", "ttyACM0",
        "rfcomm0"},
       u"", CONNECTION_CABLE, u"COM10:",
       {Dev("ttyUSB0"), Dev("ttyUSB1"), Dev("ttyUSB2"), Dev("ttyUSB3"), Dev("ttyUSB4"), Dev("ttyUSB5"),
        Dev("ttyUSB6"), Dev("ttyUSB7"), Dev("ttyUSB8"), Dev("ttyACM0"), Dev("rfcomm0")},
       Dev("ttyACM0"), u"19200"},
      {"serial: the profile's own path, a pseudo-terminal", {"ttyACM0"}, u"", CONNECTION_CABLE, u"/dev/pts/7",
       {Dev("ttyACM0"), u"/dev/pts/7"}, u"/dev/pts/7", u"19200", "comm_settings_own_port"},
      {"Bluetooth: the profile's port", {"rfcomm0", "rfcomm1"}, u"", CONNECTION_BLUETOOTH, u"BTC2:",
       {u"BTC1:", u"BTC2:"}, u"BTC2:", u"19200"},
      {"Bluetooth: a port that is gone selects BTC1: at 115200", {"rfcomm0", "rfcomm1"}, u"", CONNECTION_BLUETOOTH,
       u"BTC7:", {u"BTC1:", u"BTC2:"}, u"BTC1:", u"115200", "comm_settings_bluetooth"},
      {"Bluetooth from a rule line; a long name is offered whole", {}, u"Dll,BtSerial\r\n",
       CONNECTION_BLUETOOTH, u"COM1:", {u"BTS4:", u"BluetoothSerialPort5:"}, u"BTS4:", u"115200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with an empty device folder, so that the list shows this case's devices
    // only.
    std::filesystem::remove_all(devDir);
    std::filesystem::create_directories(devDir);
    for (const auto& d : c.devices) AddDevice(d);
    std::filesystem::remove(*platform::ResolveDevicePath(kBluetoothRulesFile));
    // The rules file and these registry keys would otherwise carry over from one case to the next
    // and add Bluetooth ports to it.
    platform::Registry& reg = platform::Registry::Instance();
    (void)reg.DeleteKey(u"Drivers\\Active\\Rule1");  // may be missing already
    (void)reg.DeleteKey(u"Drivers\\Active\\Rule2");  // may be missing already
    if (!c.rules.empty()) {
      // The rule's "BtSerial" is only the beginning of the keys' Dll value, "BtSerialCE.dll", and
      // still matches; the ports offered are the keys' Name values.
      testsupport::WriteFileBytes(textfixtures::HostPath(kBluetoothRulesFile), textfixtures::Utf16Bytes(c.rules));
      auto one = reg.CreateKey(u"Drivers\\Active\\Rule1");
      EXPECT_EQ(reg.SetString(*one, u"Dll", u"BtSerialCE.dll"), platform::RegResult::Ok);
      EXPECT_EQ(reg.SetString(*one, u"Name", u"BTS4:"), platform::RegResult::Ok);
      auto two = reg.CreateKey(u"Drivers\\Active\\Rule2");
      EXPECT_EQ(reg.SetString(*two, u"Dll", u"BtSerialCE.dll"), platform::RegResult::Ok);
      // At 21 characters this name is longer than the 16 units of a profile's PortName, but the
      // combo has to show all of it.
      EXPECT_EQ(reg.SetString(*two, u"Name", u"BluetoothSerialPort5:"), platform::RegResult::Ok);
    }
    PhoneProfile working = Profile(c.type, c.port);
    Look(working, [&](ui::Dialog& d) {
      EXPECT_EQ(Items(d, CCommSettingsDlg::kPortId), c.ports);
      EXPECT_EQ(Selected(d, CCommSettingsDlg::kPortId), c.selected);
      EXPECT_EQ(Selected(d, CCommSettingsDlg::kSpeedId), c.speed);
    }, 1, c.snapshot);
  }
}

TEST_F(CommSettings, SpeedAndModelCombos) {
  PhoneProfile working = Profile(CONNECTION_CABLE, u"COM1:", 500);
  // An index into the speed list below: 0 is 2400, so 4 is 38400.
  working.BaudIndex = 4;
  Look(working, [&](ui::Dialog& d) {
    EXPECT_EQ(Items(d, CCommSettingsDlg::kSpeedId),
              (Names{u"2400", u"4800", u"9600", u"19200", u"38400", u"57600", u"115200"}));
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kSpeedId), u"38400");
    Names models = Items(d, CCommSettingsDlg::kModelId);
    ASSERT_GT(models.size(), 10u);
    // Sorted without regard to case; equal neighbours are allowed.
    for (size_t i = 1; i < models.size(); ++i) EXPECT_LE(platform::CompareNoCase(models[i - 1], models[i]), 0);
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kModelId), u"Sony Ericsson T68i");
    // Only the first 35 characters are compared, so the rest of the description may change.
    EXPECT_EQ(d.GetDlgItemText(CCommSettingsDlg::kDescriptionId).substr(0, 35), u"Sony Ericsson T68i over Bluetooth o");
    EXPECT_TRUE(Enabled(d, CCommSettingsDlg::kModelId));
    // The description has to follow the selection at once, without OK.
    Choose(d, CCommSettingsDlg::kModelId, u"Siemens ME45");
    EXPECT_EQ(d.GetDlgItemText(CCommSettingsDlg::kDescriptionId),
              u"Siemens ME45 and C45 over cable or infrared. Phonebook and messages.");
  }, 1, "comm_settings_serial");

  // A model that is not in the list: the first; the model may not change.
  working.ProfileID = 999;
  Look(working, [&](ui::Dialog& d) {
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kModelId), Items(d, CCommSettingsDlg::kModelId).front());
    EXPECT_FALSE(d.GetDlgItemText(CCommSettingsDlg::kDescriptionId).empty());
    EXPECT_FALSE(Enabled(d, CCommSettingsDlg::kModelId));
  }, 0);
}

TEST_F(CommSettings, AdvancedStoresItsFourSelectionsOnOkOnly) {
  PhoneProfile working = Profile(CONNECTION_CABLE, u"COM1:");
  // These are positions in the combos' lists, not values: data bits start at 4, so 3 means 7 bits,
  // and stop bits index 2 means 2, after 1 and 1.5.
  working.DataBitsIndex = 3;
  working.ParityIndex = 1;
  working.StopBitsIndex = 2;
  working.FlowControlIndex = 1;
  // PressButton on Advanced opens the second dialog inside the first one's step and returns when
  // it has closed; only then is the outer dialog cancelled. Both steps are therefore queued before
  // Run.
  auto advanced = [&](const std::function<void(ui::Dialog&)>& act) {
    driver.Expect(Step::ForDialog(kDlg).Then([&](ui::Dialog& d) {
      d.PressButton(CCommSettingsDlg::kAdvancedId);
      d.PressButton(ui::IDCANCEL);
    }));
    driver.Expect(Step::ForDialog(CAdvancedCommDlg::kDialogId).Then(act));
    EXPECT_EQ(CCommSettingsDlg::Run(manager, working, 1), 0);
  };
  advanced([&](ui::Dialog& d) {
    EXPECT_EQ(Items(d, CAdvancedCommDlg::kDataBitsId), (Names{u"4", u"5", u"6", u"7", u"8"}));
    EXPECT_EQ(Items(d, CAdvancedCommDlg::kParityId), (Names{u"Even", u"Odd", u"None", u"Mark", u"Space"}));
    EXPECT_EQ(Items(d, CAdvancedCommDlg::kStopBitsId), (Names{u"1", u"1.5", u"2"}));
    EXPECT_EQ(Items(d, CAdvancedCommDlg::kFlowControlId), (Names{u"Xon/Xoff", u"Hardware", u"None"}));
    EXPECT_EQ(Selected(d, CAdvancedCommDlg::kDataBitsId), u"7");
    EXPECT_EQ(Selected(d, CAdvancedCommDlg::kParityId), u"Odd");
    EXPECT_EQ(Selected(d, CAdvancedCommDlg::kStopBitsId), u"2");
    EXPECT_EQ(Selected(d, CAdvancedCommDlg::kFlowControlId), u"Hardware");
    Choose(d, CAdvancedCommDlg::kDataBitsId, u"8");
    Choose(d, CAdvancedCommDlg::kParityId, u"Space");
    d.PressButton(ui::IDCANCEL);
  });
  // The choices of "8" and "Space" were dropped by Cancel.
  EXPECT_EQ(working.DataBitsIndex, 3);
  EXPECT_EQ(working.ParityIndex, 1);

  driver.Expect(Step::ForDialog(CAdvancedCommDlg::kDialogId).Snapshot("comm_advanced"));
  driver.ClearLog();
  advanced([&](ui::Dialog& d) {
    Choose(d, CAdvancedCommDlg::kDataBitsId, u"8");
    Choose(d, CAdvancedCommDlg::kParityId, u"None");
    Choose(d, CAdvancedCommDlg::kStopBitsId, u"1");
    Choose(d, CAdvancedCommDlg::kFlowControlId, u"None");
    d.PressButton(ui::IDOK);
  });
  // OK in the Advanced dialog writes straight into working, so the values stay there although the
  // outer dialog is cancelled and Run returns 0.
  EXPECT_EQ(working.DataBitsIndex, 4);
  EXPECT_EQ(working.ParityIndex, 2);
  EXPECT_EQ(working.StopBitsIndex, 0);
  EXPECT_EQ(working.FlowControlIndex, 2);
}

TEST_F(CommSettings, InfraredLinkTypeFollowsTheModelsProtocol) {
  // A list of just two models, one per protocol, so that the expected link type depends on the
  // model alone.
  testsupport::WriteFileBytes(textfixtures::HostPath(kModelFilePath),
                              textfixtures::Utf16Bytes(u"[kalumo_klp_v260]\r\n"
                                                       u"201,AT,=\"UCS2\",f,f,t,10000,0,0,F,Generic,AT\r\n"
                                                       u"600,FBUS,=\"UCS2\",f,f,t,10000,0,0,F,Nokia FBUS,FBUS\r\n"));
  // Drops a list that may already be loaded, so that the next use reads the file just written.
  FreeModelList();
  const struct {
    int32_t model;
    int32_t expected;
  } cases[] = {{201, CONNECTION_IRCOMM}, {600, CONNECTION_IR_FBUS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // Both cases start as IrCOMM: model 201 has to keep that, and model 600 has to be switched to
    // the FBUS kind of infrared.
    PhoneProfile working = Profile(CONNECTION_IRCOMM, u"", c.model);
    // A damaged settings file: the port field holds no terminator, and
    // infrared offers no port to replace it.
    for (char16_t& u : working.PortName) u = u'7';
    // Starts at 0 so that the 1 expected below can only come from the dialog's OK.
    working.LinkOnDemand = 0;
    // OK brings the confirmation (box 1), then the connection test, which fails with box 3. The
    // dialog stays open after that and needs its own Cancel.
    driver.Expect(Step::ForDialog(kDlg).Press(ui::IDOK));
    driver.Expect(Step::ForMessage(1).Answer(ui::IDOK));
    driver.Expect(Step::ForMessage(3).Answer(ui::IDOK));  // no phone there
    driver.Expect(Step::ForDialog(kDlg).Press(ui::IDCANCEL));
    EXPECT_EQ(CCommSettingsDlg::Run(manager, working, 1), 0);
    // OK has written its choices into working before the test ran, and they stay there although
    // Run returns 0. A caller has to ignore working in that case.
    EXPECT_EQ(working.ConnectionType, c.expected);
    EXPECT_EQ(working.LinkOnDemand, 1);
    EXPECT_EQ(working.Protocol, c.model == 600 ? PROTOCOL_FBUS : PROTOCOL_AT);
    // All 16 units have to be zero, not just the first, so nothing of the damaged name is left
    // behind.
    EXPECT_EQ(std::vector<char16_t>(working.PortName, working.PortName + 16), std::vector<char16_t>(16, 0));
  }
  // Removes the file as well as the loaded list, so that no later test meets these two models.
  std::filesystem::remove(textfixtures::HostPath(kModelFilePath));
  FreeModelList();
}

TEST_F(CommSettings, WithoutAModelListOkDoesNothing) {
  std::filesystem::remove(textfixtures::HostPath(kModelFilePath));
  FreeModelList();
  PhoneProfile working = Profile(CONNECTION_CABLE, u"COM1:");
  // The message appears when the missing list is noticed; the dialog opens all the same, with an
  // empty model combo.
  driver.Expect(Step::ForMessageText(u"Profile version incorrect!").Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(kDlg).Then([&](ui::Dialog& d) {
    EXPECT_EQ(Items(d, CCommSettingsDlg::kModelId), Names{});
    d.PressButton(ui::IDOK);  // stays open without a word
    EXPECT_FALSE(d.IsEnded());
    d.PressButton(ui::IDCANCEL);
  }));
  EXPECT_EQ(CCommSettingsDlg::Run(manager, working, 1), 0);
  // The empty list must not stay loaded for the next test.
  FreeModelList();
}

TEST_F(CommSettings, OkTestsTheSettingsOnThePhone) {
  testsupport::ScaledTimeouts scaled;
  platform::Clock::SetScale(0.1);  // the driver's short waits, on a loaded machine
  auto sim = testsupport::StartExamplePhone();
  ASSERT_TRUE(sim);
  // Makes the simulated phone's pseudo-terminal the first serial port, so the default profile's
  // COM1: leads to it.
  extraDevices = {sim->SlavePath()};  // published as COM1:
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"LinkOnDemand", 1);
  // New and Edit open the settings through this hook, so it has to be set before either is called.
  CConnectionManagerImpl::SetSettingsDialog(&CCommSettingsDlg::Run);

  // New: the default profile starts on the cable, at the first port (COM1:
  // shown as its device); the first OK is taken back at the warning.
  const WString link = platform::Utf8ToUtf16(sim->SlavePath());
  driver.Expect(Step::ForDialog(kDlg).Then([&](ui::Dialog& d) {
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kConnectionId), u"Serial");
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kPortId), link);
    Choose(d, CCommSettingsDlg::kSpeedId, u"115200");
    Choose(d, CCommSettingsDlg::kModelId, u"Generic GSM phone (AT)");
    d.PressButton(ui::IDOK);
  }));
  // Cancel at the warning returns to the open dialog with its selections kept, so the second OK
  // needs no new choices. It leads through the warning again to box 2, the success message, and
  // New returns 1.
  driver.Expect(Step::ForMessage(1).Answer(ui::IDCANCEL));
  driver.Expect(Step::ForDialog(kDlg).Press(ui::IDOK));
  driver.Expect(Step::ForMessage(1).Snapshot("comm_settings_confirm").Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(2).Answer(ui::IDOK));
  ASSERT_EQ(manager.New(kBase), 1);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  std::vector<ui::TestDriver::Event> boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  // The warning twice and the result once.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, u"Communication");
  EXPECT_EQ(boxes[0].type, ui::MB_OKCANCEL | ui::MB_ICONINFORMATION);
  EXPECT_EQ(boxes[2].text, u"Connection is OK!");
  // A copy, not a reference: the failed edits below are compared with it.
  const PhoneProfile applied = *manager.GetProfile();
  // The device path is stored, not the COM1: that the default profile began with.
  EXPECT_EQ(WString(applied.PortName), link);
  EXPECT_EQ(applied.ConnectionType, CONNECTION_CABLE);
  // Position 6 in the speed list, the 115200 chosen above.
  EXPECT_EQ(applied.BaudIndex, 6);
  EXPECT_EQ(applied.LinkOnDemand, 1);
  EXPECT_EQ(applied.Protocol, PROTOCOL_AT);
  EXPECT_EQ(applied.StatusValid, 1);  // the phone answered
  EXPECT_TRUE(std::filesystem::exists(textfixtures::HostPath(WString(kBase) + u".kld")));

  // Edit with nothing answering: the failure keeps the dialog and the old
  // settings.
  sim->AddFault({phonesim::FaultKind::Silence, "*", 0, -1});
  // Forgets the boxes from New, so that the indexes below start with this edit.
  driver.ClearLog();
  driver.Expect(Step::ForDialog(kDlg).Then([&](ui::Dialog& d) {
    Choose(d, CCommSettingsDlg::kSpeedId, u"9600");
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForMessage(1).Answer(ui::IDOK));
  // Box 3 reports the failure and leads back to the dialog, where the next step finds 9600 still
  // selected before it cancels.
  driver.Expect(Step::ForMessage(3).Snapshot("comm_settings_failed").Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(kDlg).Then([&](ui::Dialog& d) {
    EXPECT_EQ(Selected(d, CCommSettingsDlg::kSpeedId), u"9600");  // still open as left
    d.PressButton(ui::IDCANCEL);
  }));
  EXPECT_EQ(manager.Edit(1), 0);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].type, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(boxes[1].text.substr(0, 18), u"Connection failed!");
  // The driver says what it saw on the port.
  EXPECT_NE(boxes[1].text.find(link + u": nothing answers on this port."), WString::npos)
      << platform::Utf16ToUtf8(boxes[1].text);
  // The 9600 that was tried must not reach the manager's profile, so a failed and cancelled edit
  // leaves every byte as it was.
  EXPECT_EQ(std::memcmp(manager.GetProfile(), &applied, sizeof applied), 0);
  // The connection test must not cost the manager its loaded phone driver.
  EXPECT_NE(manager.GetPhoneInterface(), nullptr);

  // A path that cannot be opened: the message names it and says why.
  driver.ClearLog();
  // No such file is put into the device folder, so opening the port has to fail, unlike above,
  // where the port opens but stays silent.
  const WString missing = Dev("serial-gone");
  driver.Expect(Step::ForDialog(kDlg).Then([&](ui::Dialog& d) {
    // Typed into the combo, because the port list doesn't offer this path.
    driver.SetText(*d.GetDlgItem(CCommSettingsDlg::kPortId), missing);
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForMessage(1).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(3).Snapshot("comm_settings_cannot_open").Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(kDlg).Press(ui::IDCANCEL));
  EXPECT_EQ(manager.Edit(1), 0);
  boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].text.find(missing + u": No such file or directory."), WString::npos)
      << platform::Utf16ToUtf8(boxes[1].text);
  EXPECT_EQ(std::memcmp(manager.GetProfile(), &applied, sizeof applied), 0);
}

TEST_F(CommSettings, HelpSaysWhichDeviceEachPortNameIs) {
  AddDevice("ttyUSB0");
  AddDevice("rfcomm0");
  PhoneProfile working = Profile(CONNECTION_CABLE, u"COM1:");
  // Matches a part of the message; the full text is compared below.
  driver.Expect(Step::ForMessageText(u"COM1:").Answer(ui::IDOK));
  Look(working, [&](ui::Dialog& d) { d.SendMessage(ui::WM_HELP); });
  auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  // One line per port: serial devices under COM names and rfcomm devices under BTC names, each
  // counted from 1.
  EXPECT_EQ(boxes[0].text, u"COM1:  " + Dev("ttyUSB0") + u"\nBTC1:  " + Dev("rfcomm0"));
}

TEST_F(CommSettings, LibraryTextsFromItsLanguageFile) {
  // Block 101 is the settings dialog and 103 the Advanced one: the first line is the title, the
  // others pair a control's id with its text. The String block numbers the words used in the
  // combos, such as 4 for Serial and 8 for Even.
  testsupport::WriteFileBytes(textfixtures::HostPath(kDorsanTextFile),
                              textfixtures::Utf16Bytes(u"[Common]\r\n[Dialog]\r\n"
                                                       u"[101]\r\nVerbindung\r\n1000,Anschluss\r\n1002,Schnittstelle:\r\n"
                                                       u"1012,Erweitert...\r\n1007,Modell:\r\n"
                                                       u"[103]\r\nErweiterte Einstellungen\r\n1000,Datenbits:\r\n"
                                                       u"1006,Flusssteuerung:\r\n"
                                                       u"[String]\r\n4,Seriell\r\n5,Infrarot\r\n8,Gerade\r\n14,Hardware (RTS/CTS)\r\n"));
  // Has to be open before Run, since the dialogs take their texts from this store when they come
  // up.
  ASSERT_TRUE(DorsanTextStore().Open(kDorsanTextFile));
  PhoneProfile working = Profile(CONNECTION_CABLE, u"COM1:");
  driver.Expect(Step::ForDialog(kDlg).Snapshot("comm_settings_localised").Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetWindowText(), u"Verbindung");
    EXPECT_EQ(d.GetDlgItemText(1000), u"Anschluss");
    EXPECT_EQ(d.GetDlgItemText(1002), u"Schnittstelle:");
    EXPECT_EQ(d.GetDlgItemText(1004), u"Speed:");  // not in the block
    EXPECT_EQ(d.GetDlgItemText(CCommSettingsDlg::kAdvancedId), u"Erweitert...");
    EXPECT_EQ(Items(d, CCommSettingsDlg::kConnectionId), (Names{u"Seriell", u"Infrarot (not available on Linux)"}));
    d.PressButton(CCommSettingsDlg::kAdvancedId);
    d.PressButton(ui::IDCANCEL);
  }));
  driver.Expect(Step::ForDialog(CAdvancedCommDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetWindowText(), u"Erweiterte Einstellungen");
    EXPECT_EQ(d.GetDlgItemText(1000), u"Datenbits:");
    EXPECT_EQ(d.GetDlgItemText(1006), u"Flusssteuerung:");
    // Only the first parity name is in the file, so only that one is checked.
    EXPECT_EQ(Items(d, CAdvancedCommDlg::kParityId).front(), u"Gerade");
    EXPECT_EQ(Items(d, CAdvancedCommDlg::kFlowControlId)[1], u"Hardware (RTS/CTS)");
    d.PressButton(ui::IDCANCEL);
  }));
  EXPECT_EQ(CCommSettingsDlg::Run(manager, working, 1), 0);
  // The store is shared by the process; left open, it would give later tests German texts where
  // they expect English ones.
  DorsanTextStore().Close();
  std::filesystem::remove(textfixtures::HostPath(kDorsanTextFile));
}

}  // namespace
