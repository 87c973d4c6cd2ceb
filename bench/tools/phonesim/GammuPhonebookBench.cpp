// gammu's "getallmemory SM" of a full 250-entry SIM against the simulated
// phone paced at 115200 baud (8N1): the peer figure the AT driver is
// measured against. Prints the elapsed time next to the time the bytes
// need on the line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tools/phonesim/PhoneSim.h"

using namespace phonesim;

namespace {

constexpr int kBaud = 115200;
constexpr int kEntries = 250;

PhoneState FullSim() {
  PhoneState state = PhoneState::Default();
  Phonebook& sim = state.phonebooks["SM"];
  for (int i = 1; i <= kEntries; ++i) {
    char number[32], name[32];
    std::snprintf(number, sizeof number, "+49170%07d", 1000000 + i);
    std::snprintf(name, sizeof name, "Kontakt %03d", i);
    PhonebookEntry e;
    e.index = i;
    e.number = number;
    e.type = 145;
    for (const char* p = name; *p; ++p) e.name += static_cast<char16_t>(*p);
    sim.entries[i] = e;
  }
  return state;
}

}  // namespace

int main() {
  if (std::system("command -v gammu >/dev/null 2>&1") != 0) {
    std::printf("phonesim_gammu_bench: gammu is not installed\n");
    return 0;
  }
  PhoneSim::Options options;
  options.baud = kBaud;
  PhoneSim phone(FullSim(), options);
  std::string error;
  if (!phone.Start(&error)) {
    std::printf("phonesim_gammu_bench: %s\n", error.c_str());
    return 1;
  }
  char dir[] = "/tmp/phonesim-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string rc = std::string(dir) + "/gammurc";
  std::ofstream(rc) << "[gammu]\ndevice = " << phone.SlavePath() << "\nconnection = at\n";

  auto start = std::chrono::steady_clock::now();
  int status = std::system(("gammu -c " + rc + " getallmemory SM > /dev/null 2>&1").c_str());
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  phone.Stop();
  std::remove(rc.c_str());
  rmdir(dir);

  // The phonebook part of the session: from gammu's first +CPBR to the
  // phone's last byte (the rest is gammu's own start-up, which waits).
  uint64_t readStart = 0, readEnd = 0;
  size_t toPhone = 0, fromPhone = 0, readToPhone = 0, readFromPhone = 0;
  for (const auto& r : phone.GetTranscript().Records()) {
    bool in = r.direction == Direction::ToPhone;
    (in ? toPhone : fromPhone) += r.bytes.size();
    if (!readStart && in && r.bytes.find("AT+CPBR=") != std::string::npos) readStart = r.tickMs;
    if (readStart) {
      (in ? readToPhone : readFromPhone) += r.bytes.size();
      if (!in) readEnd = r.tickMs;
    }
  }
  double byteRate = kBaud / 10.0;
  std::printf("gammu getallmemory SM, %d entries, %d baud 8N1 (%.0f bytes/s), gammu exit %d\n", kEntries, kBaud,
              byteRate, WEXITSTATUS(status));
  std::printf("  whole run:      %.3f s elapsed; %zu bytes to the phone, %zu from it; line time %.3f s\n", elapsed,
              toPhone, fromPhone, fromPhone / byteRate);
  std::printf("  phonebook read: %.3f s elapsed; %zu bytes to the phone, %zu from it; line time %.3f s\n",
              (readEnd - readStart) / 1000.0, readToPhone, readFromPhone, readFromPhone / byteRate);
  return 0;
}
