#pragma once
// A client on the simulated phone's slave side, as a driver would open it.
#include <string>
#include <string_view>

#include "platform/core/SerialPort.h"

namespace phonesim_test {

class PtyClient {
 public:
  bool Open(const std::string& path);
  void Close() { port_.Close(); }
  bool Send(std::string_view bytes) { return port_.Write(bytes.data(), bytes.size()); }
  // Reads until what arrived since the last read ends in or contains
  // needle, the line hangs up or timeoutMs (real time) pass; returns it all.
  std::string ReadUntil(std::string_view needle, int timeoutMs = 5000);
  // Everything that arrives within ms.
  std::string ReadFor(int ms);
  // Sends a command line and reads its answer up to the final result.
  std::string Exchange(std::string_view line, std::string_view final = "\r\nOK\r\n");
  bool HungUp() const { return hungUp_; }

 private:
  bool ReadSome(int timeoutMs);
  platform::SerialPort port_;
  std::string buffer_;
  bool hungUp_ = false;
};

}  // namespace phonesim_test
