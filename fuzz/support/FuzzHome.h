#pragma once
// A private KALUMO_HOME for a fuzz target that reads files from the device
// root: made at start, removed at exit.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/DevicePath.h"

namespace fuzzsupport {

// Creates the home and the device file's folder; returns the host path of
// the device file the target writes its input to.
inline std::string PrepareFuzzHome(platform::WStringView deviceFolder, platform::WStringView deviceFile) {
  static std::string home;
  char dir[] = "/tmp/kalumo-fuzz-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  home = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  });
  setenv("KALUMO_HOME", dir, 1);
  (void)platform::CreateDeviceFolders(deviceFolder);  // a bench's set-up: a failure shows in its figures
  auto host = platform::ResolveDevicePath(deviceFile);
  if (!host) std::abort();
  return *host;
}

}  // namespace fuzzsupport
