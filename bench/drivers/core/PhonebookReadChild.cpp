// What the program does to read the SIM, as a process of its own started
// by driver_phonebook_read_bench: the loaded Dorsan02 connects, asks for the
// status and reads every location, as the phone library's whole-memory read
// asks for them. It links only what the driver needs, so that its start is
// the driver's and not the simulator's (the bench itself links the OBEX
// server and its libraries). Like the program, it has its registry open
// before it loads a driver, so that the connect to the close is the read
// as the program runs it.
//
//   driver_phonebook_read_child PORT
// prints: entries read, connect, read and close in seconds, then the steady
// clock's nanoseconds at its start, before the connect, after it and after
// the close (the clock is the system's, so the bench reads them beside its
// own and the phone's).
#include <chrono>
#include <cstdio>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Registry.h"
#include "platform/core/Text.h"
#include "tests/support/AtCableProfile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long long Stamp(Clock::time_point t) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

int ReadAsChild(const char* port) {
  const auto started = Clock::now();
  (void)platform::Registry::Instance().KeyExists(u"SOFTWARE");
  platform::DynamicLibrary library;
  if (!library.Open(platform::ModulePath("Dorsan02"))) {
    std::fprintf(stderr, "%s\n", library.Error().c_str());
    return 2;
  }
  auto factory = reinterpret_cast<DriverFactory>(library.Symbol(kDriverFactoryName));
  PhoneProfile profile = testsupport::AtCableProfile(201, port);
  dPhone* driver = factory(&profile);
  auto t0 = Clock::now();
  if (!driver->open(CONNECTION_CABLE, profile.PortName) || !driver->beginSession(SESSION_PHONEBOOK, 0)) return 3;
  auto t1 = Clock::now();
  PhonebookStatus st{};
  st.memory = MEM_SM;
  PhoneRequest r{};
  r.phonebookStatus = &st;
  (void)driver->execute(CMD_PB_STATUS, &r);
  int read = 0;
  for (int i = st.first; i <= st.last; ++i) {
    PhonebookRecord rec{};
    rec.memory = MEM_SM;
    rec.location = i;
    PhoneRequest q{};
    q.phonebookRecord = &rec;
    if (driver->execute(CMD_PB_READ, &q) == RES_OK) ++read;
  }
  auto t2 = Clock::now();
  driver->endSession();
  delete driver;
  auto t3 = Clock::now();
  std::printf("%d %.3f %.3f %.3f %lld %lld %lld %lld\n", read, Seconds(t0, t1), Seconds(t1, t2), Seconds(t2, t3),
              Stamp(started), Stamp(t0), Stamp(t1), Stamp(t3));
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return argc == 2 ? ReadAsChild(argv[1]) : 1; }
