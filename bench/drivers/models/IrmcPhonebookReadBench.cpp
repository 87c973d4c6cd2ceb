// A phone memory of 250 entries read through the loaded Dorsan03 over IrMC
// (the phone switched to OBEX, the info log and the whole phonebook as
// vCards) and through the loaded Dorsan02 with one "+CPBR" range, one after
// the other against the same simulated phone paced at 115200 baud, several
// rounds. Line time is what the phone's bytes take on a 115200-baud line
// (10 bits a byte), the direction the simulator paces; the bytes of both
// directions are printed too.
//
// Then, on each path, the link hangs up 1500 bytes into the answer: the time
// from the hang-up until the read returns, what it returned, and the CPU the
// whole process (driver and simulated phone) uses in the seconds after,
// while the link stays down and the driver stays open. The hang-up is the
// moment the phone marks its link down; it then waits up to half a second
// for its last bytes to be read before it closes the line, and that wait is
// in the figure.
//
//   driver_irmc_phonebook_read_bench [rounds]
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Text.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBytesPerSecond = 11520.0;
constexpr int kEntries = 250;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Run {
  double seconds = 0;
  size_t toPhone = 0, fromPhone = 0;
  int entries = 0;
  bool ok = false;
};

struct Driver {
  platform::DynamicLibrary library;
  PhoneProfile profile{};
  dPhone* phone = nullptr;
  ~Driver() {
    if (phone) phone->endSession();
    delete phone;
  }
};

bool Open(Driver& d, const char* module, int model, const char* charset, const std::string& port) {
  if (!d.library.Open(platform::ModulePath(module))) {
    std::fprintf(stderr, "%s\n", d.library.Error().c_str());
    return false;
  }
  auto factory = reinterpret_cast<DriverFactory>(d.library.Symbol(kDriverFactoryName));
  d.profile.Protocol = PROTOCOL_AT;
  d.profile.ProfileID = model;
  std::strcpy(d.profile.PhonebookCharSet, charset);
  d.profile.SetPDUMode = 1;
  d.profile.BaudIndex = 6;
  d.profile.DataBitsIndex = 4;
  d.profile.ParityIndex = 2;
  d.profile.FlowControlIndex = 2;
  d.profile.ConnectionType = CONNECTION_CABLE;
  platform::CopyText(d.profile.PortName, 16, platform::Utf8ToUtf16(port));
  d.phone = factory ? factory(&d.profile) : nullptr;
  return d.phone && d.phone->acceptProfile() && d.phone->open(CONNECTION_CABLE, d.profile.PortName) &&
         d.phone->beginSession(SESSION_PHONEBOOK, 0);
}

// The whole phone memory in one range read; the records are counted and freed.
DriverResult ReadMemory(dPhone& phone, int* entries) {
  PhonebookList list{};
  list.memory = MEM_ME;
  list.first = 1;
  list.last = kEntries;
  PhoneRequest r{};
  r.phonebookList = &list;
  DriverResult result = phone.execute(CMD_PB_READ_RANGE, &r);
  *entries = 0;
  for (PhonebookRecord* rec = list.head; rec; rec = rec->next) ++*entries;
  FreePhonebookList(list);
  return result;
}

Run Read(phonesim::PhoneSim& sim, dPhone& phone) {
  sim.ClearTranscript();
  Run run;
  auto t0 = Clock::now();
  run.ok = ReadMemory(phone, &run.entries) == RES_OK;
  run.seconds = Seconds(t0, Clock::now());
  run.toPhone = sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).size();
  run.fromPhone = sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size();
  run.ok = run.ok && run.entries == kEntries;
  return run;
}

void Print(const char* what, int round, const Run& run) {
  double line = static_cast<double>(run.fromPhone) / kBytesPerSecond;
  std::printf("%-22s round %d: %s, %d entries, elapsed %.3f s; to the phone %zu bytes, from the phone %zu bytes; "
              "line time %.3f s; elapsed / line time %.2f\n",
              what, round, run.ok ? "ok" : "FAILED", run.entries, run.seconds, run.toPhone, run.fromPhone, line,
              run.seconds / line);
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A read whose link hangs up in the middle of the answer.
void MeasureHangUp(const char* what, const char* module, int model, const char* faultCommand, int after,
                   const phonesim::PhoneState& state) {
  phonesim::PhoneSim::Options options;
  options.baud = 115200;
  phonesim::PhoneSim sim(state, options);
  std::string error;
  Driver d;
  if (!sim.Start(&error) || !Open(d, module, model, "=\"UTF-8\"", sim.SlavePath())) {
    std::fprintf(stderr, "%s: no link to the simulated phone %s\n", module, error.c_str());
    return;
  }
  phonesim::Fault drop;
  drop.kind = phonesim::FaultKind::LinkDrop;
  drop.command = faultCommand;
  drop.after = after;
  drop.keepBytes = 1500;
  drop.delayMs = 600000;
  sim.AddFault(drop);
  std::atomic<bool> reading{true};
  Clock::time_point droppedAt{};
  std::thread watch([&] {
    while (reading && sim.LinkUp()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    droppedAt = Clock::now();
  });
  int entries = 0;
  DriverResult result = ReadMemory(*d.phone, &entries);
  Clock::time_point returnedAt = Clock::now();
  reading = false;
  watch.join();
  double cpu0 = CpuSeconds();
  Clock::time_point t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  double cpu = CpuSeconds() - cpu0;
  double wall = Seconds(t0, Clock::now());
  std::printf("%-22s hang-up: result %d, hang-up to return %.3f s; while down %.3f s CPU in %.2f s (%.1f %%)\n", what,
              static_cast<int>(result), Seconds(droppedAt, returnedAt), cpu, wall, 100.0 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.identity.manufacturer = "SONY ERICSSON";
  state.identity.model = "T68i";
  phonesim::Phonebook& me = state.phonebooks["ME"];
  me.memory = "ME";
  me.size = 500;
  me.textLength = 30;
  me.entries.clear();
  for (int i = 1; i <= kEntries; ++i) {
    char name[32], number[24];
    std::snprintf(name, sizeof name, "Contact %03d Example", i);
    std::snprintf(number, sizeof number, "+49301%07d", i);
    phonesim::PhonebookEntry e;
    e.index = i;
    e.number = number;
    e.type = 145;
    e.name = platform::Utf8ToUtf16(name);
    me.entries[i] = e;
  }
  phonesim::PhoneSim::Options options;
  options.baud = 115200;
  phonesim::PhoneSim sim(state, options);
  std::string error;
  if (!sim.Start(&error)) {
    std::fprintf(stderr, "phonesim: %s\n", error.c_str());
    return 1;
  }
  std::printf("phone memory: %d entries, simulated phone paced at 115200 baud\n", kEntries);
  double irmcTotal = 0, cpbrTotal = 0;
  for (int round = 1; round <= rounds; ++round) {
    Run irmc, cpbr;
    {
      Driver d;
      if (!Open(d, "Dorsan03", 500, "=\"UTF-8\"", sim.SlavePath())) {
        std::fprintf(stderr, "Dorsan03: no link to the simulated phone\n");
        return 1;
      }
      irmc = Read(sim, *d.phone);
    }
    {
      Driver d;
      if (!Open(d, "Dorsan02", 201, "=\"UTF-8\"", sim.SlavePath())) {
        std::fprintf(stderr, "Dorsan02: no link to the simulated phone\n");
        return 1;
      }
      cpbr = Read(sim, *d.phone);
    }
    Print("Dorsan03 IrMC", round, irmc);
    Print("Dorsan02 +CPBR range", round, cpbr);
    std::printf("round %d: Dorsan03 elapsed / Dorsan02 elapsed %.2f\n", round, irmc.seconds / cpbr.seconds);
    irmcTotal += irmc.seconds;
    cpbrTotal += cpbr.seconds;
  }
  std::printf("all rounds: Dorsan03 %.3f s, Dorsan02 %.3f s, ratio %.2f\n", irmcTotal, cpbrTotal, irmcTotal / cpbrTotal);
  sim.Stop();
  MeasureHangUp("Dorsan03 IrMC", "Dorsan03", 500, "OBEX:GET", 1, state);
  MeasureHangUp("Dorsan02 +CPBR range", "Dorsan02", 201, "+CPBR", 0, state);
  return 0;
}
