#include "platform/core/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/core/Registry.h"

namespace platform {

namespace {

std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}

std::string& FolderOverride() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string SerialDeviceFolder() {
  std::lock_guard lock(FolderMutex());
  return FolderOverride().empty() ? std::string("/dev") : FolderOverride();
}

void SetSerialDeviceFolderForTests(const std::string& folder) {
  std::lock_guard lock(FolderMutex());
  FolderOverride() = folder;
}

std::optional<std::string> ResolvePortName(WStringView portName) {
  if (portName.empty()) return std::nullopt;
  if (portName[0] == '/') {
    for (char16_t c : portName)
      if (c == 0) return std::nullopt;
    return Utf16ToUtf8(portName);
  }
  auto& reg = Registry::Instance();
  auto active = reg.OpenKey(u"Drivers\\Active");
  if (!active) return std::nullopt;
  auto subkeys = reg.SubKeyNames(*active);
  if (!subkeys) return std::nullopt;
  for (const auto& sub : *subkeys) {
    auto key = reg.OpenKey(WString(u"Drivers\\Active\\") + sub);
    if (!key) continue;
    WString name, device;
    if (reg.GetString(*key, u"Name", &name) != RegResult::Ok || !EqualsNoCase(name, portName)) continue;
    if (reg.GetString(*key, u"Device", &device) == RegResult::Ok && !device.empty() && device[0] == '/')
      return Utf16ToUtf8(device);
  }
  return std::nullopt;
}

namespace {

bool IsPublished(Registry& reg, const WString& path) {
  auto key = reg.OpenKey(path);
  uint32_t v = 0;
  return key && reg.GetDword(*key, u"Published", &v) == RegResult::Ok && v == 1;
}

void RemovePublished(Registry& reg, const WString& parent) {
  auto key = reg.OpenKey(parent);
  if (!key) return;
  auto subs = reg.SubKeyNames(*key);
  if (!subs) return;
  for (const auto& s : *subs)
    // One that stays names a device that may be gone: opening it says so.
    if (IsPublished(reg, parent + u"\\" + s)) (void)reg.DeleteKey(parent + u"\\" + s);
}

// Devices of one family in numeric order (ttyUSB2 before ttyUSB10).
std::vector<std::string> Devices(const std::string& devDir, const std::string& prefix) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(devDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) continue;
    std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // Legacy UARTs exist as nodes whether or not there is hardware behind them.
    if (prefix == "ttyS" && !std::filesystem::exists("/sys/class/tty/" + name + "/device/driver", ec)) continue;
    found.emplace_back(std::stol(digits), it->path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

// The links of devDir/serial/by-id (udev's names built from a device's
// vendor, model and serial number), by the device they lead to.
std::vector<std::pair<std::string, std::string>> StableNames(const std::string& devDir) {
  std::vector<std::pair<std::string, std::string>> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(devDir + "/serial/by-id", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    auto target = std::filesystem::canonical(it->path(), e);
    if (!e) out.emplace_back(target.string(), it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string StableNameOf(const std::vector<std::pair<std::string, std::string>>& names, const std::string& device) {
  std::error_code ec;
  auto target = std::filesystem::canonical(device, ec);
  if (ec) return {};
  for (const auto& [dev, link] : names)
    if (dev == target.string() && link != device) return link;
  return {};
}

std::mutex& FailureMutex() {
  static std::mutex m;
  return m;
}

std::optional<PortOpenFailure>& Failure() {
  static std::optional<PortOpenFailure> f;
  return f;
}

}  // namespace

std::vector<PublishedPort> PublishSerialPorts(const std::vector<std::string>& extraDevices, const std::string& devDir) {
  auto& reg = Registry::Instance();
  RemovePublished(reg, u"Drivers\\Active");
  RemovePublished(reg, u"Drivers\\BuiltIn");
  std::vector<PublishedPort> ports;
  const auto stable = StableNames(devDir);
  int activeIndex = 0;
  auto publish = [&](const WString& name, const WString& driverKey, const std::string& device) {
    WString path = FormatText(u"Drivers\\Active\\K%02d", ++activeIndex);
    while (reg.KeyExists(path)) path = FormatText(u"Drivers\\Active\\K%02d", ++activeIndex);
    auto key = reg.CreateKey(path);
    if (!key) return;
    const auto ok = RegResult::Ok;
    std::string stableName = StableNameOf(stable, device);
    // A port whose key is not whole is not offered at all.
    if (reg.SetString(*key, u"Name", name) != ok || reg.SetString(*key, u"Key", driverKey) != ok ||
        reg.SetString(*key, u"Device", Utf8ToUtf16(device)) != ok ||
        (!stableName.empty() && reg.SetString(*key, u"StableName", Utf8ToUtf16(stableName)) != ok) ||
        reg.SetDword(*key, u"Published", 1) != ok) {
      (void)reg.DeleteKey(path);
      return;
    }
    ports.push_back({name, device, stableName});
  };
  int com = 0;
  std::vector<std::string> serial = extraDevices;
  for (const char* family : {"ttyUSB", "ttyACM", "ttyS"})
    for (auto& d : Devices(devDir, family)) serial.push_back(d);
  for (const auto& d : serial) {
    ++com;
    publish(FormatText(u"COM%d:", com), FormatText(u"Drivers\\BuiltIn\\Serial%d", com), d);
  }
  int btc = 0;
  for (const auto& d : Devices(devDir, "rfcomm")) {
    ++btc;
    WString driver = FormatText(u"BtSerial%d", btc);
    auto key = reg.CreateKey(u"Drivers\\BuiltIn\\" + driver);
    if (!key) continue;
    // The driver key only describes the port; its port key is what is offered.
    (void)reg.SetString(*key, u"Dll", u"BtCeIf.dll");
    (void)reg.SetString(*key, u"FriendlyName", FormatText(u"Bluetooth Serial %d", btc));
    (void)reg.SetDword(*key, u"Published", 1);
    publish(FormatText(u"BTC%d:", btc), u"Drivers\\BuiltIn\\" + driver, d);
  }
  return ports;
}

namespace {

// What to try when a port would not open, by the system's reason.
std::string NextStepForOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return "Is the phone plugged in, and is this its port? Communication Settings name the port.";
    case EBUSY:
    case EAGAIN: return "Is another program using the port? Close it and try again.";
    case EACCES:
    case EPERM: return "This user may not use the port: add the user to the port's group (often \"dialout\").";
    default: return {};
  }
}

}  // namespace

void NotePortOpenFailure(const std::string& port, int error, std::string reason) {
  std::lock_guard lock(FailureMutex());
  std::string next = reason.empty() ? NextStepForOpenError(error) : std::string();
  Failure() = PortOpenFailure{port, error, std::move(reason), std::move(next)};
}

void NoteLinkFailure(const std::string& port, const std::string& reason, const std::string& nextStep) {
  std::lock_guard lock(FailureMutex());
  Failure() = PortOpenFailure{port, 0, reason, nextStep};
}

std::optional<PortOpenFailure> LastPortOpenFailure() {
  std::lock_guard lock(FailureMutex());
  return Failure();
}

void ClearPortOpenFailure() {
  std::lock_guard lock(FailureMutex());
  Failure().reset();
}

std::string PortOpenFailureNote() {
  auto failure = LastPortOpenFailure();
  if (!failure) return {};
  std::string note = "\n\n" + failure->port + ": " +
                     (failure->reason.empty() ? std::strerror(failure->error) : failure->reason) + ".";
  // A port the user may not open is one of a group (dialout on most
  // systems) the user is not in yet; membership counts from the next login.
  // That next step, with the group named, stands for the general one.
  struct stat st {};
  if (failure->reason.empty() && (failure->error == EACCES || failure->error == EPERM) &&
      ::stat(failure->port.c_str(), &st) == 0) {
    const struct group* g = ::getgrgid(st.st_gid);
    const std::string name = g && g->gr_name ? g->gr_name : std::to_string(st.st_gid);
    return note + " The port belongs to the group " + name + ": you must be a member of it (sudo usermod -aG " +
           name + " $USER) and log in again.";
  }
  if (!failure->nextStep.empty()) note += "\n\n" + failure->nextStep;
  return note;
}

namespace {

speed_t BaudConstant(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0;
  }
}

int BaudValue(speed_t s) {
  static const struct { speed_t s; int v; } table[] = {
      {B1200, 1200}, {B2400, 2400}, {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  for (auto& e : table)
    if (e.s == s) return e.v;
  return 0;
}

}  // namespace

SerialPort::SerialPort() { stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

SerialPort::~SerialPort() {
  Close();
  if (stopFd_ >= 0) ::close(stopFd_);
}

bool SerialPort::Open(const std::string& device, int* error) {
  Close();
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  // Not shared: a second opener is refused, as COM ports are.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (isatty(fd) && ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY)) {
    int e = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    if (error) *error = e;
    return false;
  }
  fd_ = fd;
  hungUp_ = false;
  Resume();
  return true;
}

void SerialPort::Close() {
  if (fd_ >= 0) {
    if (isatty(fd_)) ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
  }
}

bool SerialPort::GetSettings(LineSettings& out) const {
  termios t;
  if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return false;
  out.baud = BaudValue(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: out.dataBits = 5; break;
    case CS6: out.dataBits = 6; break;
    case CS7: out.dataBits = 7; break;
    default: out.dataBits = 8;
  }
  if (!(t.c_cflag & PARENB)) out.parity = Parity::None;
  else if (t.c_cflag & CMSPAR) out.parity = (t.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
  else out.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
  // Linux has no 1.5 stop bits; two is what CSTOPB gives.
  out.stopBits = (t.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
  out.softwareFlow = (t.c_iflag & IXON) != 0;
  out.hardwareFlow = (t.c_cflag & CRTSCTS) != 0;
  out.parityCheck = (t.c_iflag & INPCK) != 0;
  return true;
}

bool SerialPort::Apply(const LineSettings& s) {
  termios t;
  if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  if (speed_t b = BaudConstant(s.baud)) {
    cfsetispeed(&t, b);
    cfsetospeed(&t, b);
  }
  if (s.dataBits >= 5 && s.dataBits <= 8) {
    t.c_cflag &= ~CSIZE;
    t.c_cflag |= s.dataBits == 5 ? CS5 : s.dataBits == 6 ? CS6 : s.dataBits == 7 ? CS7 : CS8;
  }
  t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
  switch (s.parity) {
    case Parity::None: break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    case Parity::Mark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
  }
  if (s.stopBits == StopBits::One) t.c_cflag &= ~CSTOPB; else t.c_cflag |= CSTOPB;
  if (s.softwareFlow) t.c_iflag |= IXON | IXOFF; else t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (s.hardwareFlow) t.c_cflag |= CRTSCTS; else t.c_cflag &= ~CRTSCTS;
  if (s.parityCheck) t.c_iflag |= INPCK; else t.c_iflag &= ~INPCK;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd_, TCSANOW, &t) == 0;
}

static bool SetModemLine(int fd, int bit, bool on) {
  if (fd < 0) return false;
  if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return true;
  // A pseudo-terminal has no modem lines.
  return errno == ENOTTY || errno == EINVAL;
}

bool SerialPort::SetDtr(bool on) { return SetModemLine(fd_, TIOCM_DTR, on); }
bool SerialPort::SetRts(bool on) { return SetModemLine(fd_, TIOCM_RTS, on); }

bool SerialPort::Purge() { return fd_ >= 0 && tcflush(fd_, TCIOFLUSH) == 0; }

bool SerialPort::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pfd{fd_, POLLOUT, 0};
        if (::poll(&pfd, 1, 1000) <= 0) return false;
        if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        continue;
      }
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long SerialPort::Read(void* data, size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t n = ::read(fd_, data, size);
    if (n > 0) return n;
    // A raw tty reads 0 when nothing is there; after a hang-up that is the
    // end of the line.
    if (n == 0) return size > 0 && hungUp_ ? -1 : 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    return -1;
  }
}

WaitResult SerialPort::WaitForInput(int timeoutMs) {
  if (fd_ < 0) return WaitResult::Error;
  pollfd pfd[2] = {{stopFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
  for (;;) {
    int r = ::poll(pfd, 2, timeoutMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Error;
    }
    if (r == 0) return WaitResult::Timeout;
    if (pfd[0].revents & POLLIN) return WaitResult::Stopped;
    // After a hang-up poll reports the device at once, again and again:
    // what is left is still read, then the line counts as gone.
    if (pfd[1].revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
    if (pfd[1].revents & POLLIN) return WaitResult::Input;
    return WaitResult::Error;
  }
}

void SerialPort::Stop() {
  uint64_t one = 1;
  if (stopFd_ >= 0) (void)!::write(stopFd_, &one, sizeof one);
}

void SerialPort::Resume() {
  uint64_t v;
  if (stopFd_ >= 0) (void)!::read(stopFd_, &v, sizeof v);
}

}  // namespace platform
