// The kalumo-phonesim command: prints the slave's path, keeps a link to it,
// serves until killed, refuses bad state files.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"
#include "tests/tools/phonesim/PtyClient.h"

namespace {

std::string Command() { return (testsupport::BinaryDir() / "tools/phonesim/kalumo-phonesim").string(); }

// Runs the command with its output on a pipe.
struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;

  explicit Child(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      close(fds[0]);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out = fdopen(fds[0], "r");
  }
  std::string Line() {
    char buf[512];
    return out && fgets(buf, sizeof buf, out) ? std::string(buf) : std::string();
  }
  int Stop(int signal) {
    if (pid > 0) kill(pid, signal);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Child() {
    if (pid > 0) Stop(SIGKILL);
    if (out) fclose(out);
  }
};

TEST(PhoneSimCommand, ServesTheStateFileBehindALink) {
  std::string link = (testsupport::MakeTempDir() / "phone").string();
  std::string state = (testsupport::SourceDir() / "tools/phonesim/examples/phone.json").string();
  Child child({Command(), "--state", state, "--link", link, "--baud", "115200"});
  std::string slave = child.Line();
  ASSERT_FALSE(slave.empty());
  slave.pop_back();
  EXPECT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), slave);
  phonesim_test::PtyClient client;
  ASSERT_TRUE(client.Open(link));
  EXPECT_NE(client.Exchange("AT+CGMM;+CPBR=2\r").find("KP-100"), std::string::npos);
  client.Close();
  EXPECT_EQ(child.Stop(SIGTERM), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST(PhoneSimCommand, RefusesBadStateAndArguments) {
  std::string dir = testsupport::MakeTempDir().string();
  std::string bad = dir + "/bad.json";
  testsupport::WriteFileBytes(bad, {'{', '"', 's', 'i', 'g', 'n', 'a', 'l', '"', ':', '4', '0', '}'});
  {
    Child child({Command(), "--state", bad});
    std::string message = child.Line();
    EXPECT_NE(message.find("signal: must be 0..31 or 99"), std::string::npos) << message;
    EXPECT_EQ(child.Stop(0), 1);
  }
  {
    Child child({Command(), "--baud"});
    EXPECT_NE(child.Line().find("usage"), std::string::npos);
    EXPECT_EQ(child.Stop(0), 2);
  }
}

}  // namespace
