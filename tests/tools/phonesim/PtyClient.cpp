/*
 * Collects what arrives on a serial line in one buffer. ReadUntil and ReadFor fill it through
 * ReadSome, then hand it over whole and leave it empty. Open comes first: it clears the buffer and
 * the hang-up flag, which otherwise stays set and cuts later reads short.
 */
#include "tests/tools/phonesim/PtyClient.h"

#include <chrono>

namespace phonesim_test {

bool PtyClient::Open(const std::string& path) {
  hungUp_ = false;
  buffer_.clear();
  if (!port_.Open(path)) return false;
  return port_.Apply(platform::LineSettings{});
}

bool PtyClient::ReadSome(int timeoutMs) {
  platform::WaitResult r = port_.WaitForInput(timeoutMs);
  if (r == platform::WaitResult::Error) hungUp_ = true;
  if (r != platform::WaitResult::Input) return false;
  char buf[4096];
  long n = port_.Read(buf, sizeof buf);
  if (n <= 0) {
    hungUp_ = true;  // readable yet nothing to read: the master is gone
    return false;
  }
  buffer_.append(buf, static_cast<size_t>(n));
  return true;
}

std::string PtyClient::ReadUntil(std::string_view needle, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (buffer_.find(needle) == std::string::npos && !hungUp_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    // False may mean just a timeout, so only a hang-up ends the loop here.
    if (!ReadSome(static_cast<int>(left)) && hungUp_) break;
  }
  // Reached on a timeout or hang-up too, so the text may lack needle; bytes after needle leave
  // with it and the next read won't see them.
  std::string out;
  out.swap(buffer_);
  return out;
}

std::string PtyClient::ReadFor(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || hungUp_) break;
    ReadSome(static_cast<int>(left));
  }
  std::string out;
  out.swap(buffer_);
  return out;
}

std::string PtyClient::Exchange(std::string_view line, std::string_view final) {
  if (!Send(line)) return {};
  return ReadUntil(final);
}

}  // namespace phonesim_test
