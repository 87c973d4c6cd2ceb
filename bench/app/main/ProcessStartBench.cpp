// The program's start as a user waits on it: the Kalumo executable started on
// a home with a data file, to its first page drawn with the entries, on an X
// server of its own (Xvfb), beside a minimal Qt Widgets program started to
// its first window drawn on the same server, in alternating runs.
//
// Drawn is seen from outside both processes, the same way for both: the
// bench watches every drawing on the screen through the X DAMAGE extension
// and takes the last drawing before the screen stays still (carets and
// other drawings smaller than a glyph left out). Each start is killed after
// that and the screen let settle before the next.
//
// The peak resident memory (VmHWM) of each start, taken once the screen
// stayed still, is printed beside the size of the files it opened (data
// file and message file) and beside the minimal program's own.
//
// The starts: a year of data (50,000 entries, 50,000 messages) on the
// phonebook page; then the same book after two large imports of messages
// (403,000 messages of two parts each, a message file of about 390 MB), on
// the phonebook page and on the message page (command line "Load1"), whose
// first drawing is printed too (the window is not black from then on).
//
// Then the program's start runs under strace (required: the bench says so
// when it is missing), counting the fsync and fdatasync calls made before
// the page was drawn and in the whole run: later starts on the bench's home,
// and first starts on copies of it as it was before the program ever ran
// there (the data file written, the stores not yet made).
//
// ROUNDS=N for more rounds (default 15; the large message file's starts
// take a third of them, at least 3), ENTRIES=N and MESSAGES=N for one start
// of that size on the phonebook page alone instead, VERBOSE=1 for every
// drawing seen.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// libXdamage has no headers here: its few entry points, as its header
// declares them.
struct DamageNotify {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Drawable drawable;
  XID damage;
  int level;
  Bool more;
  Time timestamp;
  XRectangle area;
  XRectangle geometry;
};
using QueryExtension = Bool (*)(Display*, int*, int*);
using CreateDamage = XID (*)(Display*, Drawable, int);
constexpr int kReportRawRectangles = 0;

// Every drawing on the screen, as the X server reports it.
class ScreenWatch {
 public:
  bool Open(const std::string& display) {
    void* lib = dlopen("libXdamage.so.1", RTLD_NOW);
    if (!lib) return false;
    auto query = reinterpret_cast<QueryExtension>(dlsym(lib, "XDamageQueryExtension"));
    auto create = reinterpret_cast<CreateDamage>(dlsym(lib, "XDamageCreate"));
    m_dpy = XOpenDisplay(display.c_str());
    int error = 0;
    if (!query || !create || !m_dpy || !query(m_dpy, &m_event, &error)) return false;
    create(m_dpy, DefaultRootWindow(m_dpy), kReportRawRectangles);
    XSync(m_dpy, False);
    return true;
  }
  // Waits up to until for the next drawing of at least minArea pixels; its
  // time, or false at until.
  bool Next(Clock::time_point until, int minArea, Clock::time_point* at) {
    for (;;) {
      while (XPending(m_dpy)) {
        XEvent ev;
        XNextEvent(m_dpy, &ev);
        if (ev.type != m_event) continue;
        const auto& d = reinterpret_cast<const DamageNotify&>(ev);
        if (std::getenv("VERBOSE"))
          std::fprintf(stderr, "  drawn %dx%d at %d,%d\n", d.area.width, d.area.height, d.area.x, d.area.y);
        if (d.area.width * d.area.height >= minArea) {
          *at = Clock::now();
          return true;
        }
      }
      auto left = until - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
      poll(&p, 1, std::max(1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
    }
  }
  // The last drawing of a start: each drawing seen within settle of the one
  // before; false when nothing is drawn within limit.
  bool LastDrawing(Clock::time_point start, std::chrono::milliseconds settle, std::chrono::seconds limit,
                   Clock::time_point* last, Clock::time_point* first) {
    if (!Next(start + limit, kMinArea, last)) return false;
    *first = *last;
    if (std::getenv("VERBOSE")) std::fprintf(stderr, "  first drawing at %.1f ms\n", Ms(*last - start));
    for (Clock::time_point t; Next(*last + settle, kMinArea, &t);) {
      *last = t;
      if (std::getenv("VERBOSE")) std::fprintf(stderr, "  drawing at %.1f ms\n", Ms(t - start));
    }
    return true;
  }
  // Drops what was drawn until the screen has been still for settle.
  void Settle(std::chrono::milliseconds settle) {
    for (Clock::time_point t = Clock::now(); Next(t + settle, 1, &t);) {
    }
  }

 private:
  static constexpr int kMinArea = 64;
  Display* m_dpy = nullptr;
  int m_event = 0;
};

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& out) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const std::string& o : extraEnv) replaced = replaced || entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The peak resident memory of a process so far, in bytes.
double PeakResident(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) * 1024;
  return 0;
}

// The processor time a process used so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  size_t at = stat.rfind(')');
  if (at == std::string::npos) return -1;
  std::istringstream fields(stat.substr(at + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

// After the first still screen: the last drawing until the process went
// idle (no processor time used over a quarter second, nothing drawn), so
// that a page that fills after its first paint is seen filled.
Clock::time_point LastDrawingUntilIdle(ScreenWatch& screen, pid_t pid, Clock::time_point last) {
  const auto limit = Clock::now() + std::chrono::seconds(120);
  for (long ticks = CpuTicks(pid); Clock::now() < limit;) {
    Clock::time_point t;
    if (screen.Next(Clock::now() + std::chrono::milliseconds(250), 64, &t)) {
      last = t;
      continue;
    }
    const long now = CpuTicks(pid);
    if (now == ticks) break;
    ticks = now;
  }
  return last;
}

// One start: milliseconds from the spawn to the last drawing, or -1; its
// peak resident memory by then into *peak, its first drawing into *first.
// With untilIdle, the last drawing is the one before the process went idle.
double TimeStart(ScreenWatch& screen, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& log, std::chrono::system_clock::time_point* drawnWall = nullptr,
                 pid_t* pidOut = nullptr, double* peak = nullptr, double* first = nullptr, bool untilIdle = false) {
  screen.Settle(std::chrono::milliseconds(150));
  auto t0 = Clock::now();
  pid_t pid = Spawn(argv, env, log);
  if (pid < 0) return -1;
  Clock::time_point firstAt, last;
  bool drawn = screen.LastDrawing(t0, std::chrono::milliseconds(700), std::chrono::seconds(60), &last, &firstAt);
  if (drawn && untilIdle) last = LastDrawingUntilIdle(screen, pid, last);
  if (first) *first = drawn ? Ms(firstAt - t0) : -1;
  if (drawnWall) *drawnWall = std::chrono::system_clock::now() - (Clock::now() - last);
  if (pidOut) *pidOut = pid;
  // strace prints its summary when the program it traces ends.
  if (pidOut) return drawn ? Ms(last - t0) : -1;
  if (peak) *peak = PeakResident(pid);
  Kill(pid);
  return drawn ? Ms(last - t0) : -1;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fsync and fdatasync calls strace saw (its -ttt lines), before drawn
// and in all.
void CountSyncs(const std::string& traceFile, double drawnEpoch, int* before, int* all) {
  *before = *all = 0;
  std::ifstream in(traceFile);
  for (std::string line; std::getline(in, line);) {
    if (line.find("fsync(") == std::string::npos && line.find("fdatasync(") == std::string::npos) continue;
    if (line.find("resumed>") != std::string::npos) continue;
    size_t sp = line.find(' ');
    double t = std::atof(line.c_str() + sp + 1);
    ++*all;
    if (t <= drawnEpoch) ++*before;
  }
}

// The data file of the start: entries in the phone memory, its settings,
// and the registry naming it the last file.
double FileBytes(const platform::WString& devicePath) {
  auto host = platform::ResolveDevicePath(devicePath);
  std::error_code ec;
  const auto size = host ? std::filesystem::file_size(*host, ec) : 0;
  return ec ? 0 : static_cast<double>(size);
}

bool WriteData(int entries) {
  const platform::WString base = u"\\My Documents\\Phone";
  PhoneProfile settings = DefaultPhoneProfile();
  settings.PhoneMemoryFirst = 1;
  settings.PhoneMemoryLast = entries;
  auto kld = platform::ResolveDevicePath(base + u".kld");
  if (!kld || !SaveSettingsFile(*kld, settings)) return false;
  if (!bench::WritePhonebookFile(base + u".klf", entries)) return false;
  bench::SetLastDataFile(base + u".klf");
  return true;
}


// What a case's starts share: the X server's screen, the environment and
// the two programs.
struct Starts {
  ScreenWatch& screen;
  std::vector<std::string> env;
  std::string kalumo, floorProgram, log;
};

double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// rounds alternating starts of Kalumo (with its command line word, if any)
// and of the minimal program, and what they took; false when one drew
// nothing.
// With untilIdle (a page that fills after its first paint) the start ends
// at the last drawing before the program went idle.
bool RunCase(Starts& s, const char* what, const char* word, int entries, int messages, int rounds, double fileBytes,
             bool untilIdle = false) {
  std::vector<std::string> argv = {s.kalumo};
  if (word) argv.push_back(word);
  std::vector<double> ours, firsts, floor, ratios, peaks, floorPeaks;
  for (int round = 0; round < rounds; ++round) {
    double peak = 0, floorPeak = 0, first = 0;
    double a = TimeStart(s.screen, argv, s.env, s.log, nullptr, nullptr, &peak, &first, untilIdle);
    double b = TimeStart(s.screen, {s.floorProgram}, s.env, s.log, nullptr, nullptr, &floorPeak);
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "process start bench: a start drew nothing\n%s", ReadText(s.log).c_str());
      return false;
    }
    peaks.push_back(peak);
    floorPeaks.push_back(floorPeak);
    ours.push_back(a);
    firsts.push_back(first);
    floor.push_back(b);
    ratios.push_back(a / b);
  }
  std::printf("Kalumo start to the %s drawn (%d entries, %d messages): median %.1f ms (range %.1f-%.1f, of %d "
              "alternating runs), first drawing after median %.1f ms\n",
              what, entries, messages, Median(ours), Min(ours), Max(ours), rounds, Median(firsts));
  std::printf("  floor, a minimal Qt Widgets program to its first window drawn: median %.1f ms\n", Median(floor));
  std::printf("  ratio %.2f (medians), median of the runs' ratios %.2f, range %.2f-%.2f\n", Median(ours) / Median(floor),
              Median(ratios), Min(ratios), Max(ratios));
  const double mb = 1024.0 * 1024.0;
  std::printf("  peak resident memory: median %.1f MB (range %.1f-%.1f) for %.1f MB of files: ratio %.2f; the minimal "
              "program's %.1f MB; ours less it over the files %.2f\n",
              Median(peaks) / mb, Min(peaks) / mb, Max(peaks) / mb, fileBytes / mb, Median(peaks) / fileBytes,
              Median(floorPeaks) / mb, (Median(peaks) - Median(floorPeaks)) / fileBytes);
  std::fflush(stdout);
  return true;
}

double DataBytes() { return FileBytes(u"\\My Documents\\Phone.klf") + FileBytes(u"\\smsdata.smf"); }

}  // namespace

int main() {
  if (access("/usr/bin/Xvfb", X_OK) != 0) {
    std::fputs("process start bench: needs Xvfb (scripts/install-deps installs it)\n", stderr);
    return 1;
  }
  const int rounds = EnvInt("ROUNDS", 15);
  // One start of the size asked for, or the year of data and the large
  // message file after it.
  const bool custom = std::getenv("ENTRIES") || std::getenv("MESSAGES");
  const int entries = EnvInt("ENTRIES", custom ? 500 : 50000);
  const int messageCount = EnvInt("MESSAGES", custom ? 0 : 50000);
  constexpr int kImportedMessages = 403000;
  bench::Home home;
  if (!home.ok() || !WriteData(entries) || (messageCount > 0 && !bench::WriteMessageFile(u"\\smsdata.smf", messageCount))) return 1;
  const double fileBytes = DataBytes();
  const std::string dir = home.Path();
  // The home before any start, for the first starts.
  platform::Registry::Reset();
  const std::string pristine = dir + "-pristine";
  std::filesystem::copy(dir, pristine, std::filesystem::copy_options::recursive);
  const std::string runtime = dir + "/run";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);

  // The X server picks a free display and writes its number.
  const std::string displayFile = dir + "/display";
  pid_t xvfb = Spawn({"/bin/sh", "-c", "exec /usr/bin/Xvfb -displayfd 3 -screen 0 480x400x24 -nolisten tcp 3>\"$0\"",
                      displayFile},
                     {}, dir + "/xvfb.log");
  std::string display;
  for (int i = 0; i < 3000 && (display.empty() || display.back() != '\n'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    display = ReadText(displayFile);
  }
  if (display.empty() || display.back() != '\n') {
    std::fputs("process start bench: the X server did not start\n", stderr);
    Kill(xvfb);
    return 1;
  }
  display = ":" + display.substr(0, display.size() - 1);
  ScreenWatch screen;
  if (!screen.Open(display)) {
    std::fputs("process start bench: no DAMAGE extension on the X server (libXdamage.so.1)\n", stderr);
    Kill(xvfb);
    return 1;
  }

  Starts starts{screen,
                {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "KALUMO_AUDIO=null", "XDG_RUNTIME_DIR=" + runtime},
                std::string(KALUMO_BINARY_DIR) + "/app/Kalumo",
                std::string(KALUMO_BINARY_DIR) + "/bench/bench_qt_first_window",
                dir + "/starts.log"};
  const std::vector<std::string>& env = starts.env;
  const std::string& kalumo = starts.kalumo;
  const std::string& log = starts.log;

  // A first start of each, untimed: the home's first start and warm caches.
  if (TimeStart(screen, {kalumo}, env, log) < 0 || TimeStart(screen, {starts.floorProgram}, env, log) < 0) {
    std::fprintf(stderr, "process start bench: a start drew nothing\n%s", ReadText(log).c_str());
    Kill(xvfb);
    return 1;
  }
  if (!RunCase(starts, "phonebook page", nullptr, entries, messageCount, rounds, fileBytes)) {
    Kill(xvfb);
    return 1;
  }
  if (access("/usr/bin/strace", X_OK) != 0) {
    std::puts("  fsync count: needs strace (apt-get install strace)");
  } else {
    for (int run = 0; run < 6; ++run) {
      const bool first = run >= 3;
      const std::string trace = dir + "/trace";
      std::filesystem::remove(trace);
      std::vector<std::string> runEnv = env;
      const std::string fresh = dir + "-first";
      if (first) {
        std::error_code ec;
        std::filesystem::remove_all(fresh, ec);
        std::filesystem::copy(pristine, fresh, std::filesystem::copy_options::recursive);
        std::filesystem::permissions(fresh, std::filesystem::perms::owner_all, ec);
        runEnv.push_back("KALUMO_HOME=" + fresh);
      }
      std::chrono::system_clock::time_point drawn;
      pid_t tracer = -1;
      double ms = TimeStart(screen,
                            {"/usr/bin/strace", "-f", "-ttt", "-e", "trace=fsync,fdatasync", "-o", trace, kalumo},
                            runEnv, log, &drawn, &tracer);
      // The program is strace's child; killing it ends the trace. strace
      // may not have started it yet when nothing was drawn: wait for it.
      for (int tries = 0; tries < 3000; ++tries) {
        int child = 0;
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(tracer) + "/task", ec))
          if (int c = std::atoi(ReadText(task.path().string() + "/children").c_str()); c > 0) child = c;
        if (child > 0) {
          kill(child, SIGKILL);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      waitpid(tracer, nullptr, 0);
      int before = 0, all = 0;
      CountSyncs(trace, std::chrono::duration<double>(drawn.time_since_epoch()).count(), &before, &all);
      std::printf("  %s under strace (%.0f ms): %d fsync/fdatasync before the page was drawn, %d in the run\n",
                  first ? "first start" : "later start", ms, before, all);
      if (first) {
        std::error_code ec;
        std::filesystem::remove_all(fresh, ec);
      }
    }
  }

  if (!custom) {
    // Two large imports later: the message file the start must not wait on.
    const int large = std::max(3, rounds / 3);
    if (!bench::WriteMessageFile(u"\\smsdata.smf", kImportedMessages, true) ||
        !RunCase(starts, "phonebook page", nullptr, entries, kImportedMessages, large, DataBytes()) ||
        !RunCase(starts, "message page (filled)", "Load1", entries, kImportedMessages, large, DataBytes(), true)) {
      Kill(xvfb);
      return 1;
    }
  }
  {
    std::error_code ec;
    std::filesystem::remove_all(pristine, ec);
  }
  Kill(xvfb);
  return 0;
}
