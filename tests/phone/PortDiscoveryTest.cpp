// Port discovery over the registry keys the Bluetooth stacks of handhelds
// leave, the platform's published ttys, and the rules file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "phone/PortDiscovery.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/core/SerialPort.h"
#include "tests/platform/text/TextFileFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::WString;
using Ports = std::vector<WString>;

// One string to plant in the registry. A case lists a vector of these, and together they are the
// whole registry that discovery gets to see.
struct Value {
  WString key;  // below HKEY_LOCAL_MACHINE
  WString name;
  WString text;
};

// Discovery reads state shared by the whole process: the one Registry instance, the rules file on
// disk and a static publisher. Each test therefore starts by clearing the first two and ends by
// dropping the publisher, or one test's ports would turn up in the next.
class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)reg.DeleteKey(u"Drivers");  // may be missing already
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
    // Removing a file that is not there is no error for std::filesystem, so this also works when
    // no case has written rules yet.
    std::filesystem::remove(textfixtures::HostPath(kBluetoothRulesFile));
  }
  void TearDown() override {
    // The publisher a test installs captures its local directory by reference, so it must not stay
    // installed once that test is over.
    PortDiscovery::SetPublisher(nullptr);
    (void)reg.DeleteKey(u"Drivers");  // may be missing already
  }
  // Adds to what the registry already holds, so a test can build its picture with several calls.
  void Set(const std::vector<Value>& values) {
    for (const Value& v : values) EXPECT_EQ(reg.SetString(*reg.CreateKey(v.key), v.name, v.text), platform::RegResult::Ok);
  }
  void Rules(std::u16string_view text) {
    testsupport::WriteFileBytes(textfixtures::HostPath(kBluetoothRulesFile), textfixtures::Utf16Bytes(text));
  }
  // Calls ReadRegistry directly, without Discover, so that only registry entries and rules count.
  // Comparing the copied list checks the number and the order of the ports too.
  static Ports Found() {
    DiscoveredPorts out;
    PortDiscovery::ReadRegistry(out);
    return Ports(out.ports, out.ports + out.portCount);
  }

  platform::Registry& reg = platform::Registry::Instance();
};

// A port of a Drivers\Active entry: its "Key" and "Name".
std::vector<Value> Active(const WString& sub, const WString& key, const WString& name) {
  // Both values go under the same subkey: "Key" leads back to the driver, "Name" is the port that
  // should be reported.
  return {{u"Drivers\\Active\\" + sub, u"Key", key}, {u"Drivers\\Active\\" + sub, u"Name", name}};
}

TEST_F(Discovery, EachStackIsFoundWhereItLeavesItsPorts) {
  const struct {
    const char* what;
    std::vector<Value> values;
    std::u16string rules;  // empty: no rules file
    Ports expected;
  } cases[] = {
      {"a Bluetooth driver and two of its ports",
       [] {
         // The driver is known by its Dll value, and its ports are the active entries whose Key
         // leads to it.
         std::vector<Value> v{{u"Drivers\\BuiltIn\\BtA", u"Dll", u"BtCeIf.dll"},
                              {u"Drivers\\BuiltIn\\BtA", u"FriendlyName", u"Serial over BT"}};
         for (auto& e : Active(u"01", u"Drivers\\BuiltIn\\BtA", u"BTC1:")) v.push_back(e);
         for (auto& e : Active(u"02", u"Drivers\\BuiltIn\\Serial1", u"COM1:")) v.push_back(e);
         // This Key lies one level below the driver's own key, and BTC2: is still expected, so the
         // keys need not be equal. COM1: belongs to another driver and stays out.
         for (auto& e : Active(u"03", u"Drivers\\BuiltIn\\BtA\\Sub", u"BTC2:")) v.push_back(e);
         return v;
       }(),
       u"",
       {u"BTC1:", u"BTC2:"}},
      {"the driver name is compared with its case",
       [] {
         // Only the case of the Dll differs from the entry above, and that alone must lose the
         // port.
         std::vector<Value> v{{u"Drivers\\BuiltIn\\BtA", u"Dll", u"btceif.dll"}};
         for (auto& e : Active(u"01", u"Drivers\\BuiltIn\\BtA", u"BTC1:")) v.push_back(e);
         return v;
       }(),
       u"",
       {}},
      {"a compact-flash card behind the modem driver",
       [] {
         std::vector<Value> v{{u"Drivers\\PCMCIA\\Socket-CF+_Personal_Network_Card", u"TSP", u"Unimodem.dll"}};
         for (auto& e : Active(u"01", u"Drivers\\PCMCIA\\Socket-CF+_Personal_Network_Card", u"COM6:")) v.push_back(e);
         // Both entries point to the same card, but only the first port, COM6:, is expected.
         for (auto& e : Active(u"02", u"Drivers\\PCMCIA\\Socket-CF+_Personal_Network_Card", u"COM7:")) v.push_back(e);
         return v;
       }(),
       u"",
       {u"COM6:"}},
      {"a card without the modem driver",
       [] {
         std::vector<Value> v{{u"Drivers\\PCMCIA\\Socket-CF+_Personal_Network_Card", u"TSP", u"Other.dll"}};
         for (auto& e : Active(u"01", u"Drivers\\PCMCIA\\Socket-CF+_Personal_Network_Card", u"COM6:")) v.push_back(e);
         return v;
       }(),
       u"",
       {}},
      {"the Toshiba stack, in any case",
       Active(u"01", u"\\default\\DEFAULT\\toshiba_bluetooth\\Port3", u"COM9:"),
       u"",
       {u"COM9:"}},
      {"rules: value Dll with the prefix BtSerial; comments; rules without a prefix are skipped",
       [] {
         std::vector<Value> v = Active(u"01", u"Drivers\\BuiltIn\\X", u"BTS1:");
         v.push_back({u"Drivers\\Active\\01", u"Dll", u"BtSerial.dll"});
         for (auto& e : Active(u"02", u"Drivers\\BuiltIn\\Y", u"BTS2:")) v.push_back(e);
         // Other.dll is named only by a rule without a value name and by a commented-out line.
         // BTS2: would also appear if "Dll," with its empty prefix were taken as a rule, since
         // that matches any Dll.
         v.push_back({u"Drivers\\Active\\02", u"Dll", u"Other.dll"});
         for (auto& e : Active(u"03", u"Drivers\\BuiltIn\\Z", u"WID3:")) v.push_back(e);
         v.push_back({u"Drivers\\Active\\03", u"Prefix", u"Widcomm"});
         // The rule for this entry comes last, after "Late" and "Dll,", so it shows that skipped
         // lines do not end the reading.
         for (auto& e : Active(u"04", u"Drivers\\BuiltIn\\W", u"LATE:")) v.push_back(e);
         v.push_back({u"Drivers\\Active\\04", u"Late", u"yes"});
         return v;
       }(),
       u"; value name, prefix\r\nDll,BtSerial\r\n,Other\r\n;Dll,Other\r\nPrefix,Widcomm\r\nLate\r\nDll,\r\nLate,yes\r\n",
       {u"BTS1:", u"WID3:", u"LATE:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // GoogleTest calls SetUp once for the whole test, not for each row, so it is called again here
    // to clear the registry and rules of the row before.
    SetUp();
    Set(c.values);
    if (!c.rules.empty()) Rules(c.rules);
    EXPECT_EQ(Found(), c.expected);
  }
}

TEST_F(Discovery, OutsideNamesAreBoundedToTheirFields) {
  // 25 drivers with a port each: 20 of each are kept.
  for (int i = 0; i < 25; ++i) {
    // Two digits with a leading zero keep the names distinct and of one length, Bt00 to Bt24.
    WString sub = platform::FormatText(u"Bt%02d", i);
    Set({{u"Drivers\\BuiltIn\\" + sub, u"Dll", u"BtCeIf.dll"}});
    Set(Active(platform::FormatText(u"A%02d", i), u"Drivers\\BuiltIn\\" + sub, platform::FormatText(u"BTC%d:", i)));
  }
  DiscoveredPorts out;
  PortDiscovery::ReadRegistry(out);
  EXPECT_EQ(out.driverCount, DiscoveredPorts::kMaxEntries);
  EXPECT_EQ(out.portCount, DiscoveredPorts::kMaxEntries);

  (void)reg.DeleteKey(u"Drivers");  // may be missing already
  // One character decides: a driver whose subkey has 99 characters is kept whole, one with 100 is
  // dropped. An overlong friendly name does not cost the driver its place, it is cut from 60 to 39
  // characters.
  const WString longSub(100, u'k'), fitSub(99, u'k');
  Set({{u"Drivers\\BuiltIn\\" + longSub, u"Dll", u"BtCeIf.dll"},
       {u"Drivers\\BuiltIn\\" + fitSub, u"Dll", u"BtCeIf.dll"},
       {u"Drivers\\BuiltIn\\" + fitSub, u"FriendlyName", WString(60, u'f')}});
  Set(Active(u"01", u"Drivers\\BuiltIn\\" + fitSub, WString(49, u'p')));
  // A port name of 50 characters is left out altogether, not shortened to the 49 that fit.
  Set(Active(u"02", u"Drivers\\BuiltIn\\" + fitSub, WString(50, u'q')));
  // A rule whose prefix does not fit its field would match more than it says.
  Set(Active(u"03", u"Drivers\\BuiltIn\\R", u"RULE:"));
  // The value begins with "rrr", so the short rule finds it and RULE: is listed once.
  Set({{u"Drivers\\Active\\03", u"Dll", WString(101, u'r')}});
  Rules(u"Dll," + WString(101, u'r') + u"\r\nDll,rrr\r\n" + WString(101, u'v') + u",x\r\n");
  // The record still holds the 20 drivers and 20 ports of the first half, so a count of 1 below
  // also proves that reading starts afresh.
  PortDiscovery::ReadRegistry(out);
  ASSERT_EQ(out.driverCount, 1);
  EXPECT_EQ(WString(out.drivers[0].subKey), fitSub);
  EXPECT_EQ(WString(out.drivers[0].friendlyName), WString(39, u'f'));
  EXPECT_EQ(Ports(out.ports, out.ports + out.portCount), (Ports{WString(49, u'p'), u"RULE:"}));
}

TEST_F(Discovery, PublishedTtysAreSeenTheNextTimeAndNamedInOrder) {
  auto dev = testsupport::MakeTempDir("dev");
  // Plain one-byte files in a temporary directory take the place of device nodes. Each stream
  // closes at the end of its statement.
  for (const char* name : {"ttyACM0", "ttyUSB1", "rfcomm0"}) std::ofstream(dev / name).put('\0');
  PortDiscovery::SetPublisher([&] { platform::PublishSerialPorts({}, dev.string()); });
  PortDiscovery::Discover();
  // ttyACM0 and ttyUSB1 become COM ports, while rfcomm0 becomes BTC1: and is the only one among
  // the discovered ports.
  EXPECT_EQ(PortDiscovery::PublishedSerialPorts(), (Ports{u"COM1:", u"COM2:"}));
  const DiscoveredPorts& found = PortDiscovery::Results();
  ASSERT_EQ(found.portCount, 1);
  EXPECT_EQ(WString(found.ports[0]), u"BTC1:");

  // A phone plugged in since: there the next time.
  for (const char* name : {"ttyUSB0", "ttyUSB2", "ttyUSB3", "ttyUSB4", "ttyUSB5", "ttyUSB6", "ttyUSB7", "ttyUSB8"})
    std::ofstream(dev / name).put('\0');
  PortDiscovery::Discover();
  Ports expected;
  // ttyUSB0 to ttyUSB8 and ttyACM0 make ten ports. They are expected by number, so COM10: comes
  // after COM9:, where sorting as text would put it right after COM1:.
  for (int n = 1; n <= 10; ++n) expected.push_back(platform::FormatText(u"COM%d:", n));
  EXPECT_EQ(PortDiscovery::PublishedSerialPorts(), expected);
  bool acmNamed = false;
  // The nine ttyUSB devices take the numbers before ttyACM0, although it would come first by name.
  for (const PublishedPortName& p : PortDiscovery::PublishedNames())
    if (p.name == u"COM10:") acmNamed = p.device == platform::Utf8ToUtf16((dev / "ttyACM0").string());
  EXPECT_TRUE(acmNamed);
}

}  // namespace
