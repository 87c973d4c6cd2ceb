#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/DynamicLibrary.h"
#include "platform/core/Power.h"
#include "platform/core/Process.h"
#include "platform/core/Thread.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace platform;

TEST(Process, StartsWithAnArgumentVectorNotAShell) {
  auto dir = testsupport::MakeTempDir();
  fs::path marker = dir / "a; touch injected";
  ASSERT_TRUE(StartProcess("/usr/bin/touch", {marker.string()}));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return fs::exists(marker); }));
  EXPECT_FALSE(fs::exists(fs::current_path() / "injected"));
  EXPECT_FALSE(StartProcess("/nonexistent/program", {}));
  EXPECT_FALSE(OpenWithDesktop("--help"));
}

// A watch reports the child's exit; once the watches are stopped (the
// program's exit), a child that ends later is neither reaped nor reported.
TEST(Process, WatchesReportExitsAndStopWithoutWaitingForTheChild) {
  std::atomic<int> reported{-2};
  ASSERT_TRUE(StartProcess("/bin/sh", {"-c", "exit 3"}, [&](int status) { reported = status; }));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return reported == 3; }));

  auto dir = testsupport::MakeTempDir();
  const fs::path fifo = dir / "go", pidFile = dir / "pid";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> late{false};
  ASSERT_TRUE(StartProcess("/bin/sh", {"-c", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && read x < \"$1\"",
                                       pidFile.string(), fifo.string()},
                           [&](int) { late = true; }));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(pidFile); }));
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  ASSERT_GT(child, 0);
  StopProcessWatches();  // returns while the child still waits
  std::ofstream(fifo) << "go\n";
  // The child ends and stays unreaped: no watch took its status.
  auto state = [&] {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid, name, st;
    stat >> pid >> name >> st;
    return st;
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return state() == "Z"; }));
  EXPECT_FALSE(late);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
}

TEST(Process, PowerStatusFromSupplyFolder) {
  auto dir = testsupport::MakeTempDir();
  fs::create_directories(dir / "BAT0");
  std::ofstream(dir / "BAT0" / "type") << "Battery\n";
  std::ofstream(dir / "BAT0" / "capacity") << "73\n";
  setenv("KALUMO_POWER_SUPPLY_DIR", dir.c_str(), 1);
  EXPECT_EQ(MainBatteryPercent(), 73);
  setenv("KALUMO_POWER_SUPPLY_DIR", (dir / "none").c_str(), 1);
  EXPECT_EQ(MainBatteryPercent(), -1);
  unsetenv("KALUMO_POWER_SUPPLY_DIR");
}

TEST(Process, ThreadsAreNamedAndLibrariesNeedAbsolutePaths) {
  std::string name;
  std::thread t = StartThread("CommWatchProc", [&] { name = CurrentThreadName(); });
  t.join();
  EXPECT_EQ(name, "CommWatchProc");
  DynamicLibrary lib;
  EXPECT_FALSE(lib.Open("libc.so.6"));
  EXPECT_FALSE(lib.Open("/nonexistent/x.so"));
  EXPECT_FALSE(lib.Error().empty());
  EXPECT_EQ(ModulePath("Dorsan02"), ModuleDir() + "/Dorsan02.so");
  // A system library goes by its name alone, never by a path.
  EXPECT_FALSE(lib.OpenSystemLibrary("/lib/x86_64-linux-gnu/libc.so.6"));
  EXPECT_FALSE(lib.OpenSystemLibrary("../libc.so.6"));
  EXPECT_FALSE(lib.OpenSystemLibrary("libkalumo-none.so.1"));
  EXPECT_FALSE(lib.Error().empty());
  ASSERT_TRUE(lib.OpenSystemLibrary("libc.so.6")) << lib.Error();
  EXPECT_NE(lib.Symbol("strlen"), nullptr);
}
