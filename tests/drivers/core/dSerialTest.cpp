/*
 * Drives the serial driver over pseudo-terminals: the test holds the master end as the phone, and
 * the driver opens the slave end by its path. Bytes written to the master come back through the
 * driver's reader thread into a callback, while the driver's own writes are read from the master.
 * The state goes from 0 (closed) to 2 (open with a running reader), and to 1 when the reader has
 * ended but the port is still open. Other cases cover line settings, failed opens, the registry
 * lookup of the IrCOMM port and the closing beep.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/dRegKey.h"
#include "drivers/core/dSerial.h"
#include "platform/core/Registry.h"
#include "platform/core/SystemSound.h"
#include "platform/core/Text.h"
#include "tests/support/TestSupport.h"

namespace {

struct Pty {
  int master = -1;
  std::u16string path;
  Pty() {
    int slave;
    char name[128];
    openpty(&master, &slave, name, nullptr, nullptr);
    // Only the path of the slave is needed. Closing this descriptor leaves the driver as the one
    // that holds the slave open, as it would a real port.
    close(slave);
    path = platform::Utf8ToUtf16(name);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
};

// Collects bytes from the reader thread.
struct Sink {
  std::mutex m;
  std::condition_variable cv;
  std::string bytes;
  // The callback keeps a pointer to this Sink, so the reader has to end before the Sink is
  // destroyed.
  dByteCallback callback() {
    return [this](uint8_t b) {
      std::lock_guard<std::mutex> l(m);
      bytes.push_back(static_cast<char>(b));
      cv.notify_all();
    };
  }
  bool waitFor(size_t n) {
    std::unique_lock<std::mutex> l(m);
    // The predicate is checked under the lock before the first wait, so bytes that arrived earlier
    // count as well.
    return cv.wait_for(l, std::chrono::seconds(5), [&] { return bytes.size() >= n; });
  }
};

PhoneProfile CableProfile(const std::u16string& port) {
  PhoneProfile p = DefaultPhoneProfile();
  p.ConnectionType = CONNECTION_CABLE;
  p.BaudIndex = 6;
  platform::CopyText(p.PortName, 16, port);
  return p;
}

}  // namespace

TEST(dSerial, ReaderDeliversEveryByteInOrderAndStopsAtOnce) {
  Pty pty;
  PhoneProfile profile = CableProfile(pty.path);
  dSerial serial(&profile);
  serial.setPortName(profile.PortName);
  Sink sink;
  serial.setByteCallback(sink.callback());
  ASSERT_TRUE(serial.openPort());
  std::string sent;
  // Since 7 and 256 share no factor, 256 steps in a row give each byte value once; i = 37 gives
  // 259, kept as 3. Control characters are therefore among the data, and the line must pass them
  // unchanged.
  for (int i = 0; i < 3000; ++i) sent.push_back(static_cast<char>(i * 7));
  ASSERT_EQ(write(pty.master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  ASSERT_TRUE(sink.waitFor(sent.size()));
  EXPECT_EQ(sink.bytes, sent);
  EXPECT_EQ(serial.state(), 2);
  ASSERT_TRUE(serial.write(reinterpret_cast<const uint8_t*>("AT\r"), 3));
  std::string in;
  char chunk[8];
  pollfd ready{pty.master, POLLIN, 0};
  // The three bytes may arrive in pieces, so reading goes on until they are complete or poll gives
  // up after 30 seconds.
  while (in.size() < 3 && poll(&ready, 1, 30000) == 1) {
    ssize_t n = read(pty.master, chunk, sizeof chunk);
    if (n <= 0) break;
    in.append(chunk, static_cast<size_t>(n));
  }
  EXPECT_EQ(in, "AT\r");
  serial.disconnect();  // returns once the reader, blocked in its wait, has ended
  EXPECT_EQ(serial.state(), 0);
  EXPECT_FALSE(serial.write(reinterpret_cast<const uint8_t*>("x"), 1));
  serial.disconnect();  // safe when closed
}

// The phone's end hangs up in the middle of an answer: what came before is
// delivered, the loss is told once, the reader ends instead of waking on the
// hang-up again and again, and nothing more is written.
TEST(dSerial, HangUpEndsTheLinkOnce) {
  Pty pty;
  PhoneProfile profile = CableProfile(pty.path);
  dSerial serial(&profile);
  serial.setPortName(profile.PortName);
  Sink sink;
  serial.setByteCallback(sink.callback());
  std::mutex m;
  std::condition_variable cv;
  int lost = 0;
  serial.setLinkLostCallback([&] {
    std::lock_guard<std::mutex> l(m);
    ++lost;
    cv.notify_all();
  });
  ASSERT_TRUE(serial.openPort());
  ASSERT_EQ(write(pty.master, "+CPBR: 1,\"", 10), 10);
  ASSERT_TRUE(sink.waitFor(10));
  close(pty.master);
  // Marks the master as closed, so that the destructor does not close the same descriptor number
  // again.
  pty.master = -1;
  {
    std::unique_lock<std::mutex> l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return lost > 0; }));
  }
  EXPECT_EQ(sink.bytes, "+CPBR: 1,\"");
  // The loss is told before the reader has quite ended, so the state is polled rather than read
  // once.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return serial.state() == 1; }));  // port open, reader ended
  EXPECT_TRUE(serial.linkLost());
  EXPECT_FALSE(serial.write(reinterpret_cast<const uint8_t*>("AT\r"), 3));
  serial.disconnect();
  EXPECT_EQ(serial.state(), 0);
  // Checked after disconnect(), when no reader is left that could report the loss a second time.
  EXPECT_EQ(lost, 1);
}

TEST(dSerial, LineSettingsFromTheProfile) {
  // Index 7 is out of range and keeps the rate the device had: 19200 from
  // the case before, which tells it from index 6.
  struct Case {
    uint8_t baudIndex, flowIndex;
    speed_t baud;
    bool xon, rtscts;
  } cases[] = {{0, 2, B2400, false, false}, {6, 0, B115200, true, false}, {3, 1, B19200, false, true},
               {7, 2, B19200, false, false}};
  // The cases share one terminal because its settings outlast each close. Their order matters: the
  // last case expects the 19200 that the third one set.
  Pty pty;
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.baudIndex));
    PhoneProfile profile = CableProfile(pty.path);
    profile.BaudIndex = c.baudIndex;
    profile.FlowControlIndex = c.flowIndex;
    dSerial serial(&profile);
    serial.setPortName(profile.PortName);
    ASSERT_TRUE(serial.openPort());
    termios t;
    // Asked on the master, tcgetattr reports the settings the driver made on the slave, with no
    // need to open the port a second time.
    ASSERT_EQ(tcgetattr(pty.master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.baud);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon);
    // Hardware flow control (index 1) is RTS/CTS handshaking.
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
    EXPECT_NE(t.c_iflag & INPCK, 0u);  // input parity checking is on
    serial.disconnect();
  }
}

TEST(dSerial, OpenFailuresLeaveItClosed) {
  PhoneProfile profile = CableProfile(u"/dev/nope");
  dSerial missing(&profile);
  missing.setPortName(profile.PortName);
  EXPECT_FALSE(missing.openPort());
  EXPECT_EQ(missing.state(), 0);
  dSerial unknown(&profile);
  unknown.setPortName(u"COM9:");
  EXPECT_FALSE(unknown.openPort());
  Pty pty;
  PhoneProfile p2 = CableProfile(pty.path);
  dSerial first(&p2), second(&p2);
  first.setPortName(p2.PortName);
  second.setPortName(p2.PortName);
  ASSERT_TRUE(first.openPort());
  EXPECT_FALSE(second.openPort());  // busy
  // A long name is kept whole, up to the longest path there is.
  first.setPortName(u"/dev/serial/by-id/usb-a-very-long-port-name-indeed");
  EXPECT_EQ(platform::WStringView(first.portName()), u"/dev/serial/by-id/usb-a-very-long-port-name-indeed");
  const platform::WString tooLong(kPortNameUnits + 5, u'x');
  first.setPortName(tooLong.c_str());
  // The name is cut to kPortNameUnits - 1 characters, which leaves the last unit for the
  // terminator.
  EXPECT_EQ(platform::TextLength(first.portName(), kPortNameUnits), kPortNameUnits - 1);
}

TEST(dSerial, IrCommPortComesFromTheRegistry) {
  dSerialIrCOMM ir;
  EXPECT_FALSE(ir.openPort());  // no IrCOMM entry: no device is tried
  Pty pty;
  auto& reg = platform::Registry::Instance();
  // An active driver with another Key comes first, so the search has to go by the Key and not take
  // the first entry.
  auto other = *reg.CreateKey(u"Drivers\\Active\\01");
  reg.SetString(other, u"Key", u"Drivers\\BuiltIn\\Serial");
  auto k = *reg.CreateKey(u"Drivers\\Active\\02");
  reg.SetString(k, u"Key", u"Drivers\\BuiltIn\\IrCOMM");
  reg.SetString(k, u"Name", pty.path);
  ASSERT_TRUE(ir.openPort());
  EXPECT_EQ(std::u16string(ir.portName()), pty.path);
  termios t;
  ASSERT_EQ(tcgetattr(pty.master, &t), 0);
  // No profile was given to this port, so the 115200 comes from the class itself.
  EXPECT_EQ(cfgetospeed(&t), B115200);
}

TEST(dSerial, EventBeepOnEachCloseOfAnOpenPort) {
  int beeps = 0;
  // The comparison adds 1 for Asterisk and 0 for any other sound.
  platform::SetSystemSoundPlayer([&](platform::SystemSound s) { beeps += s == platform::SystemSound::Asterisk; });
  dRegKey(u"SOFTWARE\\KELTO\\Dorsan").setDword(u"EventBeep", 1);
  Pty pty;
  PhoneProfile profile = CableProfile(pty.path);
  dSerial serial(&profile);
  serial.setPortName(profile.PortName);
  serial.disconnect();
  EXPECT_EQ(beeps, 0);
  ASSERT_TRUE(serial.openPort());
  serial.disconnect();
  // The port is already closed here, so this call adds no beep, just like the one before
  // openPort().
  serial.disconnect();
  EXPECT_EQ(beeps, 1);
  // The player refers to the local counter, so it is removed before beeps goes out of scope.
  platform::SetSystemSoundPlayer(nullptr);
}
