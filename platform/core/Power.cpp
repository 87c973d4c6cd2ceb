#include "platform/core/Power.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string SupplyDir() {
  if (const char* d = std::getenv("KALUMO_POWER_SUPPLY_DIR"); d && *d) return d;
  return "/sys/class/power_supply";
}

std::string ReadLine(const fs::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

}  // namespace

int MainBatteryPercent() {
  std::error_code ec;
  for (fs::directory_iterator it(SupplyDir(), ec), end; !ec && it != end; it.increment(ec)) {
    if (ReadLine(it->path() / "type") != "Battery") continue;
    std::string cap = ReadLine(it->path() / "capacity");
    if (cap.empty()) continue;
    int v = std::atoi(cap.c_str());
    if (v < 0) v = 0;
    if (v > 100) v = 100;
    return v;
  }
  return -1;
}

bool OnMainsPower() {
  std::error_code ec;
  bool sawMains = false;
  for (fs::directory_iterator it(SupplyDir(), ec), end; !ec && it != end; it.increment(ec)) {
    if (ReadLine(it->path() / "type") != "Mains") continue;
    sawMains = true;
    if (ReadLine(it->path() / "online") == "1") return true;
  }
  return !sawMains;
}

}  // namespace platform
