// What a program that only talks to the phone pays at its start: Dorsan
// loaded by file name, its connection manager made and a data file's
// settings loaded (which loads the driver library), beside the AT driver's
// own load (Dorsan02 opened, its driver object made and asked to accept the
// profile). Each measure runs in a fresh process of its own, since a library
// loads only once per process; rounds alternate. Printed: the libraries each
// load added to the process, the time inside the process and the whole
// process from its start to its exit, as medians with the ratio.
//
// ROUNDS=N sets the rounds (default 15).
#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/BenchSetup.h"
#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "phone/CConnectionManager.h"
#include "platform/core/DevicePath.h"
#include "platform/core/DynamicLibrary.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr char16_t kBase[] = u"\\My Documents\\Phone";
// The same settings with the model's block, as Dorsan hands them to the driver.
constexpr char16_t kDriverSettings[] = u"\\My Documents\\Driver.kld";

int LoadedLibraries() {
  int count = 0;
  dl_iterate_phdr([](dl_phdr_info*, size_t, void* n) { return ++*static_cast<int*>(n), 0; }, &count);
  return count;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// In the child: the load, then "added-libraries all-libraries microseconds"
// on stdout.
int Child(const std::string& what) {
  const int before = LoadedLibraries();
  const auto start = Clock::now();
  platform::DynamicLibrary library;
  if (what == "dorsan") {
    if (!library.Open(platform::ModulePath("Dorsan"))) return std::fprintf(stderr, "%s\n", library.Error().c_str()), 1;
    auto factory = reinterpret_cast<ConnectionManagerFactory>(library.Symbol("CreateInstance"));
    CConnectionManager* manager = factory ? factory() : nullptr;
    if (!manager || manager->Load(kBase) != 1) return std::fprintf(stderr, "Dorsan: no settings loaded\n"), 1;
  } else {
    if (!library.Open(platform::ModulePath("Dorsan02"))) return std::fprintf(stderr, "%s\n", library.Error().c_str()), 1;
    auto factory = reinterpret_cast<DriverFactory>(library.Symbol(kDriverFactoryName));
    static PhoneProfile profile{};
    if (LoadSettingsFile(*platform::ResolveDevicePath(kDriverSettings), profile) != SettingsLoad::Loaded)
      return 1;
    dPhone* driver = factory ? factory(&profile) : nullptr;
    if (!driver || !driver->acceptProfile()) return std::fprintf(stderr, "Dorsan02: refused the profile\n"), 1;
  }
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  std::printf("%d %d %.1f\n", LoadedLibraries() - before, LoadedLibraries(), us);
  std::fflush(stdout);
  _exit(0);  // what was loaded stays as it is; the figure is taken
}

struct Run {
  bool ok = false;
  int libraries = 0, all = 0;
  double insideMs = 0, processMs = 0;
};

Run RunChild(const char* what) {
  Run run;
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  std::string mode = what;
  char flag[] = "--child";
  char* argv[] = {self, flag, mode.data(), nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return run;
  run.processMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  double us = 0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(text.c_str(), "%d %d %lf", &run.libraries, &run.all, &us) == 3;
  run.insideMs = us / 1000;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--child")) return Child(argv[2]);

  bench::Home home;
  if (!home.ok()) return std::fprintf(stderr, "no home\n"), 1;
  PhoneProfile settings = DefaultPhoneProfile();
  settings.ConnectionType = CONNECTION_CABLE;
  settings.BaudIndex = 6;
  platform::CopyText(settings.PortName, 16, u"/dev/null");  // never opened: nothing connects at a load
  if (!SaveSettingsFile(*platform::ResolveDevicePath(platform::WString(kBase) + u".kld"), settings))
    return std::fprintf(stderr, "cannot write the settings\n"), 1;
  {
    platform::DynamicLibrary dorsan;
    auto factory = dorsan.Open(platform::ModulePath("Dorsan"))
                       ? reinterpret_cast<ConnectionManagerFactory>(dorsan.Symbol("CreateInstance"))
                       : nullptr;
    CConnectionManager* manager = factory ? factory() : nullptr;
    if (!manager || manager->Load(kBase) != 1 ||
        !SaveSettingsFile(*platform::ResolveDevicePath(kDriverSettings), *manager->GetProfile()))
      return std::fprintf(stderr, "cannot write the driver's settings\n"), 1;
    delete manager;
  }

  const char* rounds = std::getenv("ROUNDS");
  const int n = rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 15;
  std::vector<double> oursIn, floorIn, oursProc, floorProc, ratioIn;
  Run oursLast, floorLast;
  for (int i = 0; i < n; ++i) {
    Run ours = RunChild("dorsan"), floor = RunChild("driver");
    if (!ours.ok || !floor.ok) return std::fprintf(stderr, "a load failed\n"), 1;
    oursLast = ours;
    floorLast = floor;
    oursIn.push_back(ours.insideMs);
    floorIn.push_back(floor.insideMs);
    oursProc.push_back(ours.processMs);
    floorProc.push_back(floor.processMs);
    ratioIn.push_back(ours.insideMs / floor.insideMs);
  }
  std::printf("phone-only start, %d alternating rounds, each load in a process of its own\n", n);
  std::printf("  libraries the load added:   Dorsan %d (%d in the process)   floor (Dorsan02) %d (%d in the process)\n",
              oursLast.libraries, oursLast.all, floorLast.libraries, floorLast.all);
  std::printf("  load and first call:        Dorsan %.2f ms   floor %.2f ms   ratio %.2fx (median of round ratios %.2fx)\n",
              Median(oursIn), Median(floorIn), Median(oursIn) / Median(floorIn), Median(ratioIn));
  std::printf("  whole process, start to exit: Dorsan %.2f ms   floor %.2f ms   ratio %.2fx\n", Median(oursProc),
              Median(floorProc), Median(oursProc) / Median(floorProc));
  return 0;
}
