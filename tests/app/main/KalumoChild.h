#pragma once
// A child process of a test (the Kalumo executable, its X server, its
// tools) started from an argument vector with environment overrides.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A child started from an argument vector, with environment overrides;
// killed and reaped when still running at the end.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& overrides, const std::string& out) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      bool replaced = false;
      for (const std::string& o : overrides)
        replaced = replaced || entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
      if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Built before the fork: the child only opens, duplicates and execs.
    pid_ = fork();
    if (pid_ == 0) {
      // A test killed on its time-out takes its children along.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ <= 0 || exited_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Reaps the child once it has ended.
  bool Exited() {
    if (!exited_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }
  int Status() const { return status_; }
  bool Signal(int sig) const { return pid_ > 0 && !exited_ && kill(pid_, sig) == 0; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// What the executable runs with under a test: its home, the X server's
// display, the audio backend that plays nothing and a runtime folder of its
// own under dir.
inline std::vector<std::string> KalumoEnvironment(const std::filesystem::path& home, const std::string& display,
                                                  const std::filesystem::path& dir) {
  // A data folder of the user's alone, as the program makes one: one that
  // others may look into is told at the start.
  std::error_code ec;
  std::filesystem::permissions(home, std::filesystem::perms::owner_all, ec);
  const auto runtime = dir / "run";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  std::vector<std::string> env = {"KALUMO_HOME=" + home.string(), "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                  "KALUMO_AUDIO=null", "XDG_RUNTIME_DIR=" + runtime.string()};
  // libxkbcommon-x11 hands strndup a string that is bounded but not ended,
  // which strict string checks take for an overflow.
  if (const char* asan = getenv("ASAN_OPTIONS")) {
    std::string options = asan;
    for (size_t at; (at = options.find("strict_string_checks=1")) != std::string::npos;)
      options.replace(at, std::strlen("strict_string_checks=1"), "strict_string_checks=0");
    env.push_back("ASAN_OPTIONS=" + options);
  }
  // The program's own trace (each message box it shows among it), for a
  // case that is being looked into.
  if (const char* debug = getenv("KALUMO_DEBUG")) env.push_back(std::string("KALUMO_DEBUG=") + debug);
  return env;
}

}  // namespace
