#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <pty.h>
#include <thread>
#include <unistd.h>

#include "platform/core/Registry.h"
#include "platform/core/SerialPort.h"
#include "tests/support/TestSupport.h"

#include <fstream>

using namespace platform;

namespace {
struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[128];
    openpty(&master, &slave, name, nullptr, nullptr);
    path = name;
    close(slave);  // the port under test opens the slave itself
  }
  ~Pty() { close(master); }
};
}  // namespace

TEST(SerialPort, OpensAPseudoTerminalAndAppliesSettings) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  EXPECT_TRUE(port.SetDtr(true));  // no modem lines on a pty: treated as done
  LineSettings s;
  s.baud = 19200;
  s.dataBits = 7;
  s.parity = Parity::Even;
  s.stopBits = StopBits::Two;
  s.softwareFlow = true;
  ASSERT_TRUE(port.Apply(s));
  LineSettings got;
  ASSERT_TRUE(port.GetSettings(got));
  EXPECT_EQ(got.baud, 19200);
  // The pty driver forces eight data bits without parity; the rest holds.
  EXPECT_EQ(got.stopBits, StopBits::Two);
  EXPECT_TRUE(got.softwareFlow);
  EXPECT_TRUE(port.Purge());
}

TEST(SerialPort, BusyAndMissingDevicesFailClearly) {
  Pty pty;
  SerialPort a, b;
  ASSERT_TRUE(a.Open(pty.path));
  int err = 0;
  EXPECT_FALSE(b.Open(pty.path, &err));
  EXPECT_EQ(err, EBUSY);
  EXPECT_FALSE(b.Open("/dev/does-not-exist", &err));
  EXPECT_EQ(err, ENOENT);
  a.Close();
  EXPECT_TRUE(b.Open(pty.path));
}

// A port the user may not open: the words name the port's group and the
// next step; other reasons give the system's words and their own next step.
TEST(SerialPort, APortThatMayNotBeOpenedNamesItsGroup) {
  Pty pty;
  struct stat st {};
  ASSERT_EQ(stat(pty.path.c_str(), &st), 0);
  const struct group* g = getgrgid(st.st_gid);
  const std::string group = g ? g->gr_name : std::to_string(st.st_gid);
  NotePortOpenFailure(pty.path, EACCES);
  EXPECT_EQ(PortOpenFailureNote(), "\n\n" + pty.path + ": Permission denied. The port belongs to the group " + group +
                                       ": you must be a member of it (sudo usermod -aG " + group + " $USER) and log in again.");
  NotePortOpenFailure(pty.path, EBUSY);
  EXPECT_EQ(PortOpenFailureNote(), "\n\n" + pty.path + ": " + std::strerror(EBUSY) +
                                       ".\n\nIs another program using the port? Close it and try again.");
  ClearPortOpenFailure();
}

TEST(SerialPort, WaitWakesOnInputAndOnStop) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  ASSERT_TRUE(port.Apply(LineSettings{}));
  EXPECT_EQ(port.WaitForInput(0), WaitResult::Timeout);
  ASSERT_EQ(write(pty.master, "OK\r\n", 4), 4);
  EXPECT_EQ(port.WaitForInput(5000), WaitResult::Input);
  char buf[16];
  EXPECT_EQ(port.Read(buf, sizeof buf), 4);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port.Stop();
  });
  EXPECT_EQ(port.WaitForInput(-1), WaitResult::Stopped);  // without the stop: no end
  stopper.join();
  port.Resume();
  EXPECT_EQ(port.WaitForInput(0), WaitResult::Timeout);
}

TEST(SerialPort, PortNamesMapToDevices) {
  EXPECT_EQ(*ResolvePortName(u"/dev/pts/7"), "/dev/pts/7");
  EXPECT_FALSE(ResolvePortName(u"COM3:").has_value());
  auto& reg = Registry::Instance();
  auto k = *reg.CreateKey(u"Drivers\\Active\\05");
  EXPECT_EQ(reg.SetString(k, u"Name", u"COM3:"), platform::RegResult::Ok);
  EXPECT_EQ(reg.SetString(k, u"Device", u"/dev/ttyUSB0"), platform::RegResult::Ok);
  EXPECT_EQ(*ResolvePortName(u"com3:"), "/dev/ttyUSB0");
  EXPECT_FALSE(ResolvePortName(u"").has_value());
}

TEST(SerialPort, PublishedPortsAreFoundByDiscoveryAndByName) {
  auto dev = testsupport::MakeTempDir("dev");
  for (const char* n : {"ttyUSB10", "ttyUSB2", "ttyACM0", "rfcomm0", "ttyUSBx", "console"})
    std::ofstream(dev / n) << "";
  auto ports = PublishSerialPorts({"/tmp/phonesim-link"}, dev.string());
  ASSERT_EQ(ports.size(), 5u);
  EXPECT_EQ(ports[0].name, u"COM1:");
  EXPECT_EQ(ports[0].device, "/tmp/phonesim-link");
  EXPECT_EQ(ports[1].device, (dev / "ttyUSB2").string());
  EXPECT_EQ(ports[2].device, (dev / "ttyUSB10").string());
  EXPECT_EQ(ports[3].device, (dev / "ttyACM0").string());
  EXPECT_EQ(ports[4].name, u"BTC1:");
  EXPECT_EQ(*ResolvePortName(u"COM3:"), (dev / "ttyUSB10").string());
  EXPECT_EQ(*ResolvePortName(u"BTC1:"), (dev / "rfcomm0").string());
  // The Bluetooth driver key is where discovery looks for it.
  auto& reg = Registry::Instance();
  auto bt = reg.OpenKey(u"Drivers\\BuiltIn\\BtSerial1");
  ASSERT_TRUE(bt);
  WString dll;
  EXPECT_EQ(reg.GetString(*bt, u"Dll", &dll), RegResult::Ok);
  EXPECT_EQ(dll, u"BtCeIf.dll");
  // Publishing again replaces what was published and keeps other keys.
  auto own = *reg.CreateKey(u"Drivers\\Active\\IrDA");
  EXPECT_EQ(reg.SetString(own, u"Key", u"Drivers\\BuiltIn\\IrCOMM"), platform::RegResult::Ok);
  EXPECT_EQ(PublishSerialPorts({}, dev.string()).size(), 4u);
  EXPECT_EQ(*ResolvePortName(u"COM1:"), (dev / "ttyUSB2").string());
  EXPECT_FALSE(ResolvePortName(u"COM4:").has_value());
  EXPECT_TRUE(reg.KeyExists(u"Drivers\\Active\\IrDA"));
}
