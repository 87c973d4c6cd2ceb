// The Kalumo executable itself, as a desktop user runs it: a child process on
// a fresh home, pointed at the simulated phone by kalumo-phone-settings,
// shown on its own X server, and ended by the window's close command.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/main/KalumoChild.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"

namespace {

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Starts Kalumo on the dialer (which links up with the phone at once) on its
// own X server, sends the window's close command once the phone has heard
// from it, and expects the program to end with exit code 0. What went to the
// phone after the close is left in afterClose.
void RunAndClose(phonesim::PhoneSim& sim, std::string* afterClose) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  const auto dir = testsupport::MakeTempDir("process");
  const auto home = dir / "home";
  std::filesystem::create_directories(home);

  // The X server picks a free display and writes its number.
  const auto displayFile = dir / "display";
  Child xvfb({"/bin/sh", "-c", "exec /usr/bin/Xvfb -displayfd 3 -screen 0 480x400x24 -nolisten tcp 3>\"$0\"",
              displayFile.string()},
             {}, (dir / "xvfb.log").string());
  ASSERT_TRUE(xvfb.Started());
  std::string display;
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    display = ReadText(displayFile);
    return !display.empty() && display.back() == '\n';
  }, std::chrono::seconds(60)));
  display = ":" + display.substr(0, display.size() - 1);

  const std::vector<std::string> env = KalumoEnvironment(home, display, dir);
  const auto bin = testsupport::BinaryDir() / "app";
  {
    Child settings({(bin / "kalumo-phone-settings").string(), "--port", sim.LinkPath()}, env,
                   (dir / "settings.log").string());
    ASSERT_TRUE(settings.Started());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return settings.Exited(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(WIFEXITED(settings.Status()) && WEXITSTATUS(settings.Status()) == 0) << ReadText(dir / "settings.log");
  }

  const auto log = dir / "kalumo.log";
  Child kalumo({(bin / "Kalumo").string(), "Load4"}, env, log.string());
  ASSERT_TRUE(kalumo.Started());
  ASSERT_TRUE(sim.GetTranscript().WaitFor(phonesim::Direction::ToPhone, "AT", 120000)) << ReadText(log);
  ASSERT_FALSE(kalumo.Exited()) << ReadText(log);

  const auto script = testsupport::SourceDir() / "tests/app/main/close_window.py";
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("DISPLAY=" + display + " /usr/bin/python3 '" + script.string() + "' Kalumo 120 2>&1",
                                    &out),
            0)
      << out;
  const size_t sentBefore = sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).size();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return kalumo.Exited(); }, std::chrono::seconds(120))) << ReadText(log);
  EXPECT_TRUE(WIFEXITED(kalumo.Status())) << ReadText(log);
  EXPECT_EQ(WEXITSTATUS(kalumo.Status()), 0) << ReadText(log);
  *afterClose = sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).substr(sentBefore);
}

TEST(KalumoProcess, TheWindowsCloseCommandEndsTheProgramWithExitCodeZero) {
  auto sim = testsupport::StartExamplePhone();
  ASSERT_TRUE(sim);
  std::string afterClose;
  RunAndClose(*sim, &afterClose);
  sim->Stop();
}

// Every answer late: each of the dialer's signal and battery polls takes
// longer than the time between them, so a poll is always due. The close
// still comes before the next poll: the program ends after the exchange it
// was in, without polling on.
TEST(KalumoProcess, TheCloseCommandComesBeforeTheNextPollOfASlowPhone) {
  auto sim = testsupport::StartExamplePhone();
  ASSERT_TRUE(sim);
  phonesim::Fault late;
  late.kind = phonesim::FaultKind::Late;
  late.after = 1;
  late.times = -1;
  // A session links up afresh with about ten commands, so even a second an
  // answer keeps each poll longer than the five and six seconds between them.
  late.delayMs = 1000;
  sim->AddFault(late);
  std::string afterClose;
  RunAndClose(*sim, &afterClose);
  // A poll that had begun as the close went out may still be sent.
  EXPECT_LE(Count(afterClose, "AT+CSQ") + Count(afterClose, "AT+CBC"), 1u)
      << phonesim::Transcript::Escape(afterClose);
  sim->Stop();
}

}  // namespace
