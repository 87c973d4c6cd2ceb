// Test main: every test process runs with a private, empty KALUMO_HOME so
// that registry, device root and contact store never leak between tests or
// into the user's own files, and headless (offscreen windows, no audio).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/Clock.h"
#include "platform/core/ThreadCheck.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // Short, so that a simulated phone's link in it ("<home>/a") fits a
  // settings file's port field of 15 characters.
  std::string tmpl = (fs::temp_directory_path() / "kXXXXXX").string();
  if (tmpl.size() + 2 > 15) tmpl = "/tmp/kXXXXXX";
  char* dir = mkdtemp(tmpl.data());
  if (!dir) return 2;
  setenv("KALUMO_HOME", dir, 1);
  // Every simulated phone of the process publishes its link here, and the
  // tests name that link as the port: a pty number freed by a link drop may
  // go to another test's phone, the test's own link never does.
  setenv("KALUMO_PHONESIM_LINKS", dir, 1);
  // Headless defaults, whatever the caller's environment says otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("KALUMO_AUDIO", "null", 0);
  setenv("KALUMO_SOURCE_DIR", KALUMO_TEST_SOURCE_DIR, 0);
  setenv("KALUMO_BINARY_DIR", KALUMO_TEST_BINARY_DIR, 0);
  setenv("KALUMO_MODULE_DIR", KALUMO_TEST_BINARY_DIR "/modules", 0);
  // A busy machine must not make a peer that answers look silent: time-outs
  // stay in real time whatever a test scales; a test of a time-out scales
  // them itself.
  platform::Clock::SetTimeoutScale(1.0);
  // As the program does: a peer's socket that closes under a write fails the
  // write instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // The OpenMP runtime that Qt's hashing library brings in keeps a block of
  // its own from its start. Unloaded with the last driver that brought Qt in,
  // that block looks lost, and its stack then names no library a suppression
  // could match: keep the runtime loaded for the life of the process.
  dlopen("libgomp.so.1", RTLD_NOW | RTLD_NODELETE);
  platform::KeepThreadCheckLibrariesLoaded();
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (!std::getenv("KALUMO_KEEP_TEST_HOME")) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return rc;
}

// Leaks of the libraries, not ours: fontconfig keeps its caches for the life
// of the process (as platform/gdi says too; this definition takes the place
// of its weak one). What OpenOBEX loses of its own is left out where our
// code calls it (platform/core/LeakCheck.h).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return platform::kThreadCheckSuppressions;
}
