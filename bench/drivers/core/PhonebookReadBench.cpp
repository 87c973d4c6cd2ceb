// A SIM phonebook of 50, 250 and 2,000 entries read by a whole process through
// the loaded Dorsan02 (driver_phonebook_read_child) and by gammu's
// "getallmemory SM", one after the other against the same simulated phone
// paced at 115200 baud, each started without a shell. The names come from a
// state file (the example phone by default, with Cyrillic and accented names,
// so they travel in UCS2).
// Line time is counted the same way for both: the bytes from the phone,
// which is what the simulator paces; both directions are printed too.
// Beside each run of ours, a minimal C++ program (driver_phonebook_read_floor)
// is started and ended the same way: the floor of a process's start and
// exit on this machine at this load, which no reader can go below.
//
//   [SIZES=50,250,2000] driver_phonebook_read_bench [state.json]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/BenchProcess.h"
#include "bench/support/BenchSetup.h"
#include "bench/support/BenchSizes.h"
#include "platform/core/Registry.h"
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
  std::string breakdown;  // ours: where the time beyond the line went
  double cpuSeconds = 0;  // the process's own processor time
  double driverSeconds = 0;  // ours: the driver's connect to its close, without the process's start and exit
};

Clock::time_point FromStamp(long long ns) { return Clock::time_point(std::chrono::nanoseconds(ns)); }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Where a run's time went: before the first byte on the line (the process
// start, the registry's open and the driver's load, the port's open), while the line was quiet
// between an answer and the next command (ours), while the phone answered
// beyond the line time of its bytes (the simulator), and after the last
// byte (close and exit); link-up and read apart.
std::string Breakdown(const std::vector<phonesim::TranscriptRecord>& records, Clock::time_point begin,
                      Clock::time_point end, const long long stamps[4]) {
  if (records.empty()) return {};
  const Clock::time_point started = FromStamp(stamps[0]), loaded = FromStamp(stamps[1]),
                          linked = FromStamp(stamps[2]), closed = FromStamp(stamps[3]);
  struct Part {
    double ours = 0, phone = 0, line = 0;
    int commands = 0;
  } parts[2];
  for (size_t k = 1; k < records.size(); ++k) {
    const auto& r = records[k];
    Part& part = parts[r.at < linked ? 0 : 1];
    const double gap = Ms(r.at - records[k - 1].at);
    if (r.direction == phonesim::Direction::ToPhone) {
      part.ours += gap;
      if (records[k - 1].direction == phonesim::Direction::FromPhone) ++part.commands;
    } else {
      part.phone += gap;
      part.line += 1000.0 * static_cast<double>(r.bytes.size()) / kBytesPerSecond;
    }
  }
  // The first record's own bytes count for the link-up's line.
  if (records.front().direction == phonesim::Direction::FromPhone)
    parts[0].line += 1000.0 * static_cast<double>(records.front().bytes.size()) / kBytesPerSecond;
  char text[512];
  std::snprintf(text, sizeof text,
                "start %.1f, registry and load %.1f, open to first byte %.1f; link-up %d commands: line %.1f, quiet before "
                "commands %.1f, phone beyond line %.1f; read %d commands: line %.1f, quiet before commands %.1f, "
                "phone beyond line %.1f; last byte to close %.1f, exit %.1f (ms)",
                Ms(started - begin), Ms(loaded - started), Ms(records.front().at - loaded), parts[0].commands + 1,
                parts[0].line, parts[0].ours, parts[0].phone - parts[0].line, parts[1].commands, parts[1].line,
                parts[1].ours, parts[1].phone - parts[1].line, Ms(closed - records.back().at), Ms(end - closed));
  return text;
}

Run Measure(phonesim::PhoneSim& sim, const std::vector<std::string>& command, const std::string& out,
            const char* countPrefix) {
  sim.ClearTranscript();
  Run run;
  auto t0 = Clock::now();
  run.status = bench::RunToFile(command, out, &run.cpuSeconds);
  auto t1 = Clock::now();
  run.seconds = Seconds(t0, t1);
  run.fromPhone = sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size();
  run.toPhone = sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).size();
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!countPrefix) {
      double connect = 0, read = 0, close = 0;
      long long stamps[4] = {};
      if (std::sscanf(line.c_str(), "%d %lf %lf %lf %lld %lld %lld %lld", &run.entries, &connect, &read, &close,
                      &stamps[0], &stamps[1], &stamps[2], &stamps[3]) == 8) {
        char phases[64];
        std::snprintf(phases, sizeof phases, "%.3f %.3f %.3f", connect, read, close);
        run.phases = phases;
        run.driverSeconds = static_cast<double>(stamps[3] - stamps[1]) / 1e9;
        run.breakdown = Breakdown(sim.GetTranscript().Records(), t0, t1, stamps);
      }
    }
    else if (line.rfind(countPrefix, 0) == 0) ++run.entries;
  }
  return run;
}

double LineTime(const Run& r) { return static_cast<double>(r.fromPhone) / kBytesPerSecond; }

std::string Ratio(double seconds, const Run& r) {
  char text[16];
  std::snprintf(text, sizeof text, " %.2f", seconds / LineTime(r));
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

  // A home of the bench's own, whose registry holds the driver's key before
  // the first read: every run opens it as on a home used before (the first
  // would otherwise write it, and wait for the disk), and the user's own is
  // never touched.
  bench::Home home(nullptr);
  if (!home.ok()) return 1;
  (void)platform::Registry::Instance().CreateKey(u"SOFTWARE\\Kelto\\Dorsan");
  platform::Registry::Reset();
  char dir[] = "/tmp/kalumo-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  // The reader is a program of its own, built beside this one, and so is the floor.
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::string child = (folder / "driver_phonebook_read_child").string();
  const std::string floorProgram = (folder / "driver_phonebook_read_floor").string();
  for (int size : bench::Sizes("50,250,2000")) {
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
    std::vector<double> floors;
    for (int i = 0; i < (size <= 250 ? 5 : 1); ++i) {
      const auto f0 = Clock::now();
      const int floorStatus = bench::RunToFile({floorProgram}, std::string(dir) + "/floor.txt");
      floors.push_back(floorStatus == 0 ? Seconds(f0, Clock::now()) : 0);
      runs.push_back(Measure(sim, {child, sim.SlavePath()}, std::string(dir) + "/ours.txt", nullptr));
      if (i == 0 && std::getenv("VERBOSE")) {
        // Where the first run's link-up went: each command and answer
        // with its time from the first byte (the reads cut short).
        const auto records = sim.GetTranscript().Records();
        for (size_t k = 0; k < records.size() && k < 40; ++k)
          std::printf("  %7.1f ms %s %s\n", Ms(records[k].at - records.front().at),
                      records[k].direction == phonesim::Direction::ToPhone ? "->" : "<-",
                      phonesim::Transcript::Escape(records[k].bytes.substr(0, 50)).c_str());
      }
    }
    std::string ratios, driverRatios, floorRatios, floorTimes;
    for (size_t i = 0; i < runs.size(); ++i) {
      const Run& r = runs[i];
      ratios += Ratio(r.seconds, r);
      driverRatios += Ratio(r.driverSeconds, r);
      // Ours over the line time with the floor's start and exit added.
      char text[32];
      std::snprintf(text, sizeof text, " %.2f", r.seconds / (LineTime(r) + floors[i]));
      floorRatios += text;
      std::snprintf(text, sizeof text, " %.1f", floors[i] * 1000);
      floorTimes += text;
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    const Run& ours = runs[runs.size() / 2];
    std::string rc = std::string(dir) + "/gammurc";
    std::ofstream(rc) << "[gammu]\ndevice = " << sim.SlavePath() << "\nconnection = at115200\n";
    Run gammu = Measure(sim, {"gammu", "-c", rc, "getallmemory", "SM"}, std::string(dir) + "/gammu.txt",
                        "Memory SM, Location");
    Print("Dorsan02", size, ours);
    std::printf("Dorsan02 %4d entries: connect, read, close (s): %s; process / line time of each run:%s; "
                "connect to close / line time:%s\n",
                size, ours.phases.c_str(), ratios.c_str(), driverRatios.c_str());
    std::printf("Dorsan02 %4d entries, the median run: %s; processor time %.1f ms\n", size, ours.breakdown.c_str(),
                ours.cpuSeconds * 1000);
    std::printf("floor    %4d entries: a minimal C++ process started and ended alike (ms):%s; "
                "Dorsan02 process / (line time + that floor) of each run:%s\n",
                size, floorTimes.c_str(), floorRatios.c_str());
    Print("gammu", size, gammu);
    std::printf("%d entries: Dorsan02 / gammu whole process %.2f\n", size, ours.seconds / gammu.seconds);
    sim.Stop();
    std::remove(rc.c_str());
  }
  std::remove((std::string(dir) + "/ours.txt").c_str());
  std::remove((std::string(dir) + "/floor.txt").c_str());
  std::remove((std::string(dir) + "/gammu.txt").c_str());
  rmdir(dir);
  return 0;
}
