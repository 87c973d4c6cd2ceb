#include "drivers/core/dSerial.h"

#include <atomic>
#include <cerrno>
#include <exception>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/dRegKey.h"
#include "drivers/core/dTrace.h"
#include "platform/core/Clock.h"
#include "platform/core/SystemSound.h"
#include "platform/core/Text.h"
#include "platform/core/Thread.h"

namespace {
std::atomic<dWriteLogger> g_writeLogger{nullptr};
}  // namespace

void dSetWriteLogger(dWriteLogger logger) { g_writeLogger.store(logger); }

dSerial::dSerial(PhoneProfile* profile) : profile_(profile) { platform::CopyText(portName_, kPortNameUnits, u"COM1:"); }

dSerial::~dSerial() { disconnect(); }

void dSerial::setPortName(const char16_t* name) {
  platform::CopyText(portName_, kPortNameUnits,
                     name ? platform::WStringView(name, platform::TextLength(name, kPortNameUnits)) : platform::WStringView());
}

bool dSerial::openPort() {
  if (!beforeConnect()) return false;
  auto device = platform::ResolvePortName(platform::WStringView(portName_, platform::TextLength(portName_, kPortNameUnits)));
  int error = 2;  // no such device
  if (!device || !port_.Open(*device, &error)) {
    platform::NotePortOpenFailure(
        platform::Utf16ToUtf8(platform::WStringView(portName_, platform::TextLength(portName_, kPortNameUnits))), error);
    dTrace(0, u" ! <<dSerial::openPort>> Error opening comm port: %d\n", error);
    return false;
  }
  state_ = 1;
  lostLink_ = false;
  if (!afterConnect()) {
    disconnect();
    return false;
  }
  return true;
}

bool dSerial::afterConnect() {
  auto fail = [this](const char16_t* message) {
    dTrace(0, message, errno);
    readerRunning_ = 0;
    port_.Close();
    return false;
  };
  if (!configurePort() || !setTimeouts()) return fail(u" ! <<dSerial::afterConnect>> Error setting comm port params: %d\n");
  readerRunning_ = 1;
  try {
    thread_ = platform::StartThread("CommWatchProc", [this] { commWatchProc(); });
  } catch (const std::exception&) {
    return fail(u" ! <<dSerial::afterConnect>> Error creating commwatch thread: %d\n");
  }
  if (!port_.SetDtr(true)) {
    stopThread();
    return fail(u" ! <<dSerial::afterConnect>> Error setting comm port params: %d\n");
  }
  return true;
}

bool dSerial::configurePort() {
  if (!profile_ || (profile_->ConnectionType != CONNECTION_CABLE && profile_->ConnectionType != CONNECTION_BLUETOOTH)) {
    if (!port_.Purge()) return false;
  }
  platform::LineSettings s;
  if (!port_.GetSettings(s)) return false;
  if (profile_) {
    static const platform::Parity parities[] = {platform::Parity::Even, platform::Parity::Odd, platform::Parity::None,
                                                platform::Parity::Mark, platform::Parity::Space};
    static const platform::StopBits stops[] = {platform::StopBits::One, platform::StopBits::OneAndHalf, platform::StopBits::Two};
    // An index outside its list keeps what the device had.
    if (int baud = ProfileBaudRate(*profile_)) s.baud = baud;
    if (profile_->DataBitsIndex < 5) s.dataBits = 4 + profile_->DataBitsIndex;
    if (profile_->ParityIndex < 5) s.parity = parities[profile_->ParityIndex];
    if (profile_->StopBitsIndex < 3) s.stopBits = stops[profile_->StopBitsIndex];
    switch (profile_->FlowControlIndex) {
      case 0: s.softwareFlow = true; s.hardwareFlow = false; break;
      // Hardware: RTS/CTS handshaking, which cable phones expect (termios
      // has CTS output flow only together with RTS input flow).
      case 1: s.softwareFlow = false; s.hardwareFlow = true; break;
      case 2: s.softwareFlow = false; s.hardwareFlow = false; break;
      default: break;
    }
    s.parityCheck = true;
  } else {
    s.baud = 115200;
    s.dataBits = 8;
    s.parity = platform::Parity::None;
    s.stopBits = platform::StopBits::One;
    s.softwareFlow = s.hardwareFlow = false;
  }
  if (!port_.Apply(s)) return false;
  if (s.hardwareFlow) {
    // A device without the handshake lines drops the setting.
    platform::LineSettings taken;
    if (!port_.GetSettings(taken) || !taken.hardwareFlow) {
      platform::NotePortOpenFailure(
          platform::Utf16ToUtf8(platform::WStringView(portName_, platform::TextLength(portName_, kPortNameUnits))),
          EINVAL, "the device does not take hardware (RTS/CTS) flow control; choose another flow control");
      return false;
    }
  }
  // RTS stays raised whatever the flow control.
  port_.SetRts(true);
  return true;
}

// The line is non-blocking; reads return what is there and the reader waits
// with poll, which is what the time-out settings amount to here.
bool dSerial::setTimeouts() { return port_.IsOpen(); }

bool dSerial::write(const uint8_t* bytes, size_t length) {
  if (!port_.IsOpen() || lostLink_.load()) return false;
  if (dWriteLogger log = g_writeLogger.load()) log(bytes, length);
  return port_.Write(bytes, length);
}

bool dSerial::read(uint8_t* buffer, size_t* length) {
  if (!length) return false;
  if (*length == 0) return true;
  long n = port_.Read(buffer, *length);
  *length = n > 0 ? static_cast<size_t>(n) : 0;
  return n >= 0;
}

bool dSerial::waitForInput(int timeoutMs) { return port_.WaitForInput(timeoutMs) == platform::WaitResult::Input; }

void dSerial::commWatchProc() {
  dTrace(0, u"CommWatchProc: Function started.\n");
  state_ = 2;
  uint8_t buf[256];
  bool lost = false;
  while (readerRunning_.load() == 1 && !lost) {
    platform::WaitResult w = port_.WaitForInput(-1);
    if (w == platform::WaitResult::Stopped) break;
    if (w == platform::WaitResult::Input) {
      for (;;) {
        size_t n = sizeof buf;
        if (!read(buf, &n)) {
          lost = true;
          break;
        }
        for (size_t i = 0; i < n; ++i)
          if (callback_) callback_(buf[i]);
        // A short read took all there was: back to the wait rather than a
        // read that finds nothing.
        if (n < sizeof buf) break;
      }
    } else if (w == platform::WaitResult::Error) {
      lost = true;
    } else {
      platform::Clock::Sleep(5);
    }
  }
  if (lost && readerRunning_.load() == 1) {
    // The line is gone for good: nothing more is read or written, and the
    // reader ends rather than wake on the hang-up again and again. The port
    // stays open until the engine closes it.
    lostLink_ = true;
    state_ = 1;
    dTrace(0, u"CommWatchProc: link lost.\n");
    if (linkLost_) linkLost_();
  }
  dTrace(0, u"CommWatchProc: Function ended normally.\n");
}

void dSerial::stopThread() {
  if (!thread_.joinable()) return;
  readerRunning_ = 0;
  port_.Stop();
  thread_.join();
}

void dSerial::disconnect() {
  stopThread();
  if (port_.IsOpen()) {
    port_.SetDtr(false);
    port_.Purge();
    port_.Close();
    dTrace(0, u"<<dSerial::disconnect>> COM port closed.\n");
    uint32_t beep = 0;
    dRegKey key(u"SOFTWARE\\KELTO\\Dorsan");
    key.getDword(u"EventBeep", &beep);
    if (beep) platform::PlaySystemSound(platform::SystemSound::Asterisk);
  }
  afterDisconnect();
  state_ = 0;
}

bool dSerialIrCOMM::beforeConnect() {
  auto& reg = platform::Registry::Instance();
  auto active = reg.OpenKey(u"Drivers\\Active");
  if (!active) return false;
  auto subkeys = reg.SubKeyNames(*active);
  if (!subkeys) return false;
  for (const auto& sub : *subkeys) {
    auto key = reg.OpenKey(platform::WString(u"Drivers\\Active\\") + sub);
    if (!key) continue;
    platform::WString k, name;
    if (reg.GetString(*key, u"Key", &k) != platform::RegResult::Ok || k != u"Drivers\\BuiltIn\\IrCOMM") continue;
    if (reg.GetString(*key, u"Name", &name) != platform::RegResult::Ok) return false;
    platform::CopyText(portName_, 16, name);
    return true;
  }
  return false;
}
