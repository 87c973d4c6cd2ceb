#include <gtest/gtest.h>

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
