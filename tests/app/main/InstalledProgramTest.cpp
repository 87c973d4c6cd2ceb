// Kalumo installed as a user installs it, under a prefix of their own: its
// private libraries beside its modules, found from the executables' own run
// path, with nothing in the environment to help.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/main/KalumoChild.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(InstalledKalumo, StartsFromAnyPrefixWithItsOwnLibraries) {
  const fs::path dir = testsupport::MakeTempDir("installed");
  const fs::path prefix = dir / "prefix";
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("cmake --install '" + testsupport::BinaryDir().string() + "' --prefix '" +
                                        prefix.string() + "' 2>&1",
                                    &out),
            0)
      << out;
  EXPECT_TRUE(fs::exists(prefix / "lib/kalumo/libVCard.so"));
  EXPECT_TRUE(fs::exists(prefix / "lib/kalumo/libkalumo_ui.so"));
  EXPECT_TRUE(fs::exists(prefix / "lib/kalumo/Dorsan02.so"));
  EXPECT_FALSE(fs::exists(prefix / "lib/libVCard.so")) << "the program's libraries went to the prefix's lib";

  // Nothing points the program at the build tree or its libraries; it
  // runs on an X server of its own.
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  const fs::path displayFile = dir / "display";
  Child xvfb({"/bin/sh", "-c", "exec /usr/bin/Xvfb -displayfd 3 -screen 0 480x400x24 -nolisten tcp 3>\"$0\"",
              displayFile.string()},
             {}, (dir / "xvfb.log").string());
  std::string display;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        display = ReadText(displayFile);
        return !display.empty() && display.back() == '\n';
      },
      std::chrono::seconds(60)));
  display = ":" + display.substr(0, display.size() - 1);
  const fs::path home = dir / "home";
  fs::create_directories(home);
  // A data folder others may read is told at start: the user's own is private.
  fs::permissions(home, fs::perms::owner_all);
  std::vector<std::string> env = KalumoEnvironment(home, display, dir);
  for (const char* unset : {"KALUMO_MODULE_DIR=", "KALUMO_DATA_DIR=", "KALUMO_SOURCE_DIR=", "KALUMO_BINARY_DIR=",
                            "LD_LIBRARY_PATH=", "KALUMO_DEBUG=1"})
    env.push_back(unset);
  {
    Child settings({(prefix / "bin/kalumo-phone-settings").string(), "--port", "/dev/null"}, env,
                   (dir / "settings.log").string());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return settings.Exited(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(WIFEXITED(settings.Status()) && WEXITSTATUS(settings.Status()) == 0) << ReadText(dir / "settings.log");
  }
  const fs::path log = dir / "kalumo.log";
  Child kalumo({(prefix / "bin/Kalumo").string()}, env, log.string());
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return ReadText(log).find("Kalumo: started") != std::string::npos || kalumo.Exited(); },
      std::chrono::seconds(120)));
  ASSERT_FALSE(kalumo.Exited()) << ReadText(log);
  EXPECT_NE(ReadText(log).find("Kalumo: started, data file open"), std::string::npos) << ReadText(log);
  // Its libraries and its drivers are the installed ones.
  const std::string maps = ReadText("/proc/" + std::to_string(kalumo.Pid()) + "/maps");
  EXPECT_NE(maps.find((prefix / "lib/kalumo/libkalumo_ui.so").string()), std::string::npos);
  EXPECT_EQ(maps.find(testsupport::BinaryDir().string() + "/"), std::string::npos) << "a part came from the build tree";
  ASSERT_TRUE(kalumo.Signal(SIGTERM));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return kalumo.Exited(); }, std::chrono::seconds(120))) << ReadText(log);
}

}  // namespace
