#include "platform/core/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

int DebugLevel() {
  static const int level = [] {
    const char* v = std::getenv("KALUMO_DEBUG");
    return v ? std::atoi(v) : 0;
  }();
  return level;
}

void DebugOutput(std::string_view utf8) {
  if (DebugLevel() <= 0) return;
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

void DebugOutput(WStringView text) {
  if (DebugLevel() <= 0) return;
  DebugOutput(std::string_view(Utf16ToUtf8(text)));
}

}  // namespace platform
