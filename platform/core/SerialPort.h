#pragma once
// A serial device on termios. Reads wait with poll on the device and on an
// eventfd, so a waiting reader can be released at once from another thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Text.h"

namespace platform {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct LineSettings {
  int baud = 115200;
  int dataBits = 8;  // 5..8 (4 is refused by Linux and keeps the device's)
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool softwareFlow = false;  // XON/XOFF both directions
  bool hardwareFlow = false;  // RTS/CTS
  bool parityCheck = false;   // input parity checking (INPCK)
};

// The folder whose ttys are the system's serial devices: "/dev". Tests
// point it at a folder of their own for the whole process (empty: "/dev"
// again), so that port discovery inside loaded libraries sees it too.
std::string SerialDeviceFolder();
void SetSerialDeviceFolderForTests(const std::string& folder);

// Maps a port name to a device: a path beginning with "/" is taken as it
// is; "COMn:" is looked up among the ports published under the registry's
// "Drivers\Active" keys (value "Name" = "COMn:", value "Device" = path);
// nullopt when unknown.
std::optional<std::string> ResolvePortName(WStringView portName);

// Publishes the serial devices Linux has where port discovery looks for
// them: under "Drivers\Active" one key per port with "Name" ("COMn:" for
// serial and USB devices, "BTCn:" for Bluetooth serial), "Key", "Device"
// and, where a link under devDir/serial/by-id names the device, "StableName"
// (that link: unlike "COMn:" it keeps naming the device when others come
// and go). Bluetooth ports also get their driver key under
// "Drivers\BuiltIn" with "Dll" = "BtCeIf.dll". extraDevices (for example
// the simulated phone's link) come first. Earlier published keys are
// replaced. devDir is SerialDeviceFolder() unless given. Returns the ports
// published.
struct PublishedPort {
  WString name;
  std::string device;
  std::string stableName;  // empty when there is none
};
std::vector<PublishedPort> PublishSerialPorts(const std::vector<std::string>& extraDevices = {},
                                              const std::string& devDir = SerialDeviceFolder());

// The last port that could not be opened in this process (its name as the
// settings gave it, and the errno), or that opened but where the phone
// could not be brought up (what the driver saw), so that the settings
// dialog and the failure messages can say which and why. Cleared by
// ClearPortOpenFailure.
struct PortOpenFailure {
  std::string port;
  int error = 0;
  std::string reason;    // said instead of the system's text when not empty
  std::string nextStep;  // what the user may try, a question or a sentence
};
// Without a next step a port that would not open gets the one its error
// calls for.
void NotePortOpenFailure(const std::string& port, int error, std::string reason = {});
void NoteLinkFailure(const std::string& port, const std::string& reason, const std::string& nextStep = {});
std::optional<PortOpenFailure> LastPortOpenFailure();
void ClearPortOpenFailure();
// What a failure message adds for the user: a paragraph "PORT: the
// system's reason." and the next step after the last failure, else
// nothing.
std::string PortOpenFailureNote();

enum class WaitResult { Input, Stopped, Timeout, Error };

class SerialPort {
 public:
  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens an existing device for reading and writing, exclusively. errno
  // style error in *error on failure (EBUSY when another process holds it).
  [[nodiscard]] bool Open(const std::string& device, int* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool GetSettings(LineSettings& out) const;
  [[nodiscard]] bool Apply(const LineSettings& s);  // raw mode, CLOCAL, CREAD
  bool SetDtr(bool on);               // a pty has no modem lines: treated as done
  bool SetRts(bool on);
  bool Purge();                       // both directions
  [[nodiscard]] bool Write(const void* data, size_t size);  // all bytes (waits while full)
  // Reads what is there, up to size; -1 on error and once the device has
  // hung up and nothing is left to read.
  long Read(void* data, size_t size);

  // Blocks until input is there, Stop() is called, or timeoutMs passes
  // (-1: no limit). Error: the device hung up or failed and has nothing
  // more to read.
  WaitResult WaitForInput(int timeoutMs = -1);
  // A hang-up or error was seen on the device since it was opened.
  bool HungUp() const { return hungUp_.load(); }
  // Releases a WaitForInput in progress and every later one until Resume().
  void Stop();
  void Resume();

 private:
  int fd_ = -1;
  int stopFd_ = -1;
  std::atomic<bool> hungUp_{false};
};

}  // namespace platform
