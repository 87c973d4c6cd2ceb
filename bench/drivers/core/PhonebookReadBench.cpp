// A whole SIM phonebook of 250 entries read through the loaded Dorsan02 from
// the simulated phone paced at 115200 baud, against the line time of the
// bytes exchanged, and gammu's "getallmemory SM" on the same phone.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "drivers/core/DriverTypes.h"
#include "drivers/core/dPhone.h"
#include "phone/PhoneProfile.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Text.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

size_t LineBytes(const phonesim::PhoneSim& sim) {
  return sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).size() +
         sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size();
}

double LineTime(size_t bytes) { return static_cast<double>(bytes) / 11520.0; }

}  // namespace

int main() {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  phonesim::Phonebook& sm = state.phonebooks["SM"];
  sm.memory = "SM";
  sm.size = 250;
  sm.textLength = 14;
  for (int i = 1; i <= 250; ++i) {
    phonesim::PhonebookEntry e;
    e.index = i;
    e.number = "+4917" + std::to_string(10000000 + i * 37);
    e.type = 145;
    e.name = platform::Utf8ToUtf16("Contact " + std::to_string(i));
    sm.entries[i] = e;
  }
  phonesim::PhoneSim::Options options;
  options.baud = 115200;
  phonesim::PhoneSim sim(state, options);
  std::string error;
  if (!sim.Start(&error)) {
    std::fprintf(stderr, "phonesim: %s\n", error.c_str());
    return 1;
  }

  platform::DynamicLibrary library;
  if (!library.Open(platform::ModulePath("Dorsan02"))) {
    std::fprintf(stderr, "%s\n", library.Error().c_str());
    return 1;
  }
  auto factory = reinterpret_cast<DriverFactory>(library.Symbol(kDriverFactoryName));
  PhoneProfile profile{};
  profile.Protocol = PROTOCOL_AT;
  profile.ProfileID = 201;
  std::strcpy(profile.PhonebookCharSet, "=\"UCS2\"");
  profile.SetPDUMode = 1;
  profile.BaudIndex = 6;
  profile.DataBitsIndex = 4;
  profile.ParityIndex = 2;
  profile.FlowControlIndex = 2;
  platform::CopyText(profile.PortName, 16, platform::Utf8ToUtf16(sim.SlavePath()));
  dPhone* driver = factory(&profile);
  driver->open(CONNECTION_CABLE, profile.PortName);

  sim.ClearTranscript();
  auto t0 = Clock::now();
  driver->beginSession(SESSION_PHONEBOOK, 0);
  auto t1 = Clock::now();
  size_t connectBytes = LineBytes(sim);
  sim.ClearTranscript();

  // As the phone-access library reads a memory: its status, then each location.
  PhonebookStatus st{};
  st.memory = MEM_SM;
  PhoneRequest r{};
  r.phonebookStatus = &st;
  driver->execute(CMD_PB_STATUS, &r);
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
  size_t readBytes = LineBytes(sim);
  sim.ClearTranscript();

  PhonebookList list{};
  list.memory = MEM_SM;
  list.first = 1;
  list.last = 250;
  PhoneRequest lr{};
  lr.phonebookList = &list;
  auto t3 = Clock::now();
  driver->execute(CMD_PB_READ_RANGE, &lr);
  auto t4 = Clock::now();
  size_t rangeBytes = LineBytes(sim);
  int ranged = 0;
  for (PhonebookRecord* p = list.head; p; p = p->next) ++ranged;
  FreePhonebookList(list);
  driver->endSession();
  delete driver;

  std::printf("Dorsan02, 250 SIM entries by location: %d read, %.2f s, %zu bytes, line time %.2f s, ratio %.2f\n", read,
              Seconds(t1, t2), readBytes, LineTime(readBytes), Seconds(t1, t2) / LineTime(readBytes));
  std::printf("Dorsan02, connection set-up: %.2f s, %zu bytes\n", Seconds(t0, t1), connectBytes);
  std::printf("Dorsan02, one range read: %d read, %.2f s, %zu bytes, line time %.2f s, ratio %.2f\n", ranged,
              Seconds(t3, t4), rangeBytes, LineTime(rangeBytes), Seconds(t3, t4) / LineTime(rangeBytes));

  // gammu on the same phone.
  char dir[] = "/tmp/kalumo-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string rc = std::string(dir) + "/gammurc";
  std::ofstream(rc) << "[gammu]\ndevice = " << sim.SlavePath() << "\nconnection = at115200\n";
  sim.ClearTranscript();
  std::string cmd = "gammu -c " + rc + " getallmemory SM > " + dir + "/out.txt 2>&1";
  auto g0 = Clock::now();
  int status = std::system(cmd.c_str());
  auto g1 = Clock::now();
  size_t gammuBytes = LineBytes(sim);
  int entries = 0;
  std::ifstream out(std::string(dir) + "/out.txt");
  for (std::string line; std::getline(out, line);)
    if (line.rfind("Memory SM, Location", 0) == 0) ++entries;
  std::printf("gammu getallmemory SM (whole run): exit %d, %d entries, %.2f s, %zu bytes, line time %.2f s, ratio %.2f\n",
              status, entries, Seconds(g0, g1), gammuBytes, LineTime(gammuBytes), Seconds(g0, g1) / LineTime(gammuBytes));
  std::printf("Dorsan02 set-up and read against gammu's whole run: %.2f s vs %.2f s\n", Seconds(t0, t2),
              Seconds(g0, g1));
  std::remove((std::string(dir) + "/out.txt").c_str());
  std::remove(rc.c_str());
  rmdir(dir);
  sim.Stop();
  return 0;
}
