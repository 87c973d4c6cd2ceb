// A SIM phonebook of 50, 250 and 2,000 entries read by a whole process through
// the loaded Dorsan02 (connect, status, every location, as the phone library's
// whole-memory read asks for them) and by gammu's "getallmemory SM", one after
// the other against the same simulated phone paced at 115200 baud. The names come from a state file (the example phone
// by default, with Cyrillic and accented names, so they travel in UCS2).
// Line time is counted the same way for both: the bytes from the phone,
// which is what the simulator paces; both directions are printed too.
//
//   driver_phonebook_read_bench [state.json]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Text.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/Transcript.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr double kBytesPerSecond = 11520.0;  // 115200 baud, 10 bits a byte

struct Run {
  double seconds = 0;
  std::string phases;  // ours: connect, read, close
  size_t fromPhone = 0, toPhone = 0;
  int entries = 0;
  int status = 0;
};

// The child process: what the program does to read the SIM.
int ReadAsChild(const char* port) {
  platform::DynamicLibrary library;
  if (!library.Open(platform::ModulePath("Dorsan02"))) {
    std::fprintf(stderr, "%s\n", library.Error().c_str());
    return 2;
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
  profile.ConnectionType = CONNECTION_CABLE;
  platform::CopyText(profile.PortName, 16, platform::Utf8ToUtf16(port));
  dPhone* driver = factory(&profile);
  auto t0 = Clock::now();
  if (!driver->open(CONNECTION_CABLE, profile.PortName) || !driver->beginSession(SESSION_PHONEBOOK, 0)) return 3;
  auto t1 = Clock::now();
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
  driver->endSession();
  delete driver;
  std::printf("%d %.3f %.3f %.3f\n", read, Seconds(t0, t1), Seconds(t1, t2), Seconds(t2, Clock::now()));
  return 0;
}

Run Measure(phonesim::PhoneSim& sim, const std::string& command, const std::string& out, const char* countPrefix) {
  sim.ClearTranscript();
  Run run;
  auto t0 = Clock::now();
  run.status = std::system((command + " > " + out + " 2>&1").c_str());
  run.seconds = Seconds(t0, Clock::now());
  run.fromPhone = sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size();
  run.toPhone = sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).size();
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!countPrefix) {
      run.entries = std::atoi(line.c_str());
      run.phases = line.substr(line.find(' ') + 1);
    }
    else if (line.rfind(countPrefix, 0) == 0) ++run.entries;
  }
  return run;
}

double LineTime(const Run& r) { return static_cast<double>(r.fromPhone) / kBytesPerSecond; }

std::string Ratio(const Run& r) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", r.seconds / LineTime(r));
  return text;
}

void Print(const char* who, int size, const Run& r) {
  double line = LineTime(r);
  std::printf("%-8s %4d entries: exit %d, %3d read, whole process %.2f s; from the phone %zu bytes (line time %.2f s), "
              "to the phone %zu bytes; process / line time %.2f\n",
              who, size, r.status, r.entries, r.seconds, r.fromPhone, line, r.toPhone, r.seconds / line);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return ReadAsChild(argv[2]);
  std::string statePath = argc > 1 ? argv[1] : "tools/phonesim/examples/phone.json";
  std::string error;
  auto base = phonesim::PhoneState::FromFile(statePath, &error);
  if (!base) {
    std::fprintf(stderr, "%s: %s\n", statePath.c_str(), error.c_str());
    return 1;
  }
  // The names of the file, cycled: every entry a name from the file.
  std::vector<std::u16string> names;
  for (const auto& [memory, book] : base->phonebooks)
    for (const auto& [index, e] : book.entries) names.push_back(e.name);
  if (names.empty()) names.push_back(u"Contact");

  char dir[] = "/tmp/kalumo-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string self = argv[0];
  for (int size : {50, 250, 2000}) {
    phonesim::PhoneState state = *base;
    phonesim::Phonebook& sm = state.phonebooks["SM"];
    sm.memory = "SM";
    sm.size = size;
    sm.textLength = 30;
    sm.entries.clear();
    for (int i = 1; i <= size; ++i) {
      phonesim::PhonebookEntry e;
      e.index = i;
      e.number = "+4917" + std::to_string(10000000 + i * 37);
      e.type = 145;
      e.name = names[static_cast<size_t>(i - 1) % names.size()].substr(0, 14);
      sm.entries[i] = e;
    }
    phonesim::PhoneSim::Options options;
    options.baud = 115200;
    phonesim::PhoneSim sim(state, options);
    if (!sim.Start(&error)) {
      std::fprintf(stderr, "phonesim: %s\n", error.c_str());
      return 1;
    }
    // A few runs of ours where they are short, so that one slow start on a
    // busy machine does not make the figure; the median run is printed.
    std::vector<Run> runs;
    for (int i = 0; i < (size <= 250 ? 5 : 1); ++i) {
      runs.push_back(Measure(sim, "'" + self + "' --child " + sim.SlavePath(), std::string(dir) + "/ours.txt", nullptr));
      if (i == 0 && std::getenv("VERBOSE")) {
        // Where the first run's link-up went: each command and answer
        // with its time from the first byte (the reads cut short).
        const auto records = sim.GetTranscript().Records();
        for (size_t k = 0; k < records.size() && k < 40; ++k)
          std::printf("  %5llu ms %s %s\n", static_cast<unsigned long long>(records[k].tickMs - records.front().tickMs),
                      records[k].direction == phonesim::Direction::ToPhone ? "->" : "<-",
                      phonesim::Transcript::Escape(records[k].bytes.substr(0, 50)).c_str());
      }
    }
    std::string ratios;
    for (const Run& r : runs) ratios += " " + Ratio(r);
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    const Run& ours = runs[runs.size() / 2];
    std::string rc = std::string(dir) + "/gammurc";
    std::ofstream(rc) << "[gammu]\ndevice = " << sim.SlavePath() << "\nconnection = at115200\n";
    Run gammu = Measure(sim, "gammu -c " + rc + " getallmemory SM", std::string(dir) + "/gammu.txt", "Memory SM, Location");
    Print("Dorsan02", size, ours);
    std::printf("Dorsan02 %4d entries: connect, read, close (s): %s; process / line time of each run:%s\n", size,
                ours.phases.c_str(), ratios.c_str());
    Print("gammu", size, gammu);
    std::printf("%d entries: Dorsan02 / gammu whole process %.2f\n", size, ours.seconds / gammu.seconds);
    sim.Stop();
    std::remove(rc.c_str());
  }
  std::remove((std::string(dir) + "/ours.txt").c_str());
  std::remove((std::string(dir) + "/gammu.txt").c_str());
  rmdir(dir);
  return 0;
}
