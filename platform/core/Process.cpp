#include "platform/core/Process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <atomic>
#include <list>
#include <optional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/Thread.h"

extern char** environ;

namespace platform {

namespace {

// The threads that wait for the started programs, each for its own child
// only, so that no other child's status is taken from its owner. A watch
// waits on the child's pidfd and on a stop event, so that the program's exit
// need not wait for the child.
class ProcessWatches {
 public:
  ~ProcessWatches() { StopAll(); }

  void Start(pid_t pid, std::function<void(int)> onExit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    JoinFinished();
    if (m_stopFd < 0) m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    m_watches.emplace_back();
    Watch& w = m_watches.back();
    w.thread = StartThread("ProcessWatch", [this, &w, pid, onExit = std::move(onExit)] {
      std::optional<int> status = WaitForExit(pid);
      if (status && onExit) onExit(*status);
      w.done = true;
    });
  }

  void StopAll() {
    std::list<Watch> watches;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_stopFd, &one, sizeof one);
      }
      watches.swap(m_watches);
    }
    for (Watch& w : watches)
      if (w.thread.joinable()) w.thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopFd >= 0) ::close(m_stopFd);
    m_stopFd = -1;
  }

 private:
  struct Watch {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  // The child's status once it ended, or nothing when the watches stop first.
  std::optional<int> WaitForExit(pid_t pid) {
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int stopFd;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      stopFd = m_stopFd;
    }
    for (;;) {
      int status = 0;
      pid_t ended = ::waitpid(pid, &status, WNOHANG);
      if (ended < 0 && errno == EINTR) continue;
      if (ended != 0) {
        if (pidFd >= 0) ::close(pidFd);
        return ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      // Without pidfds (kernels before 5.3) the child is looked at again
      // every tenth of a second.
      pollfd fds[2] = {{stopFd, POLLIN, 0}, {pidFd, POLLIN, 0}};
      int n = ::poll(fds, pidFd >= 0 ? 2 : 1, pidFd >= 0 ? -1 : 100);
      if (n < 0 && errno != EINTR) break;
      if (n > 0 && fds[0].revents) break;
    }
    if (pidFd >= 0) ::close(pidFd);
    return std::nullopt;
  }

  void JoinFinished() {
    for (auto it = m_watches.begin(); it != m_watches.end();) {
      if (it->done) {
        it->thread.join();
        it = m_watches.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::mutex m_mutex;
  int m_stopFd = -1;
  std::list<Watch> m_watches;
};

ProcessWatches& Watches() {
  static ProcessWatches watches;
  return watches;
}

}  // namespace

bool StartProcess(const std::string& program, const std::vector<std::string>& args) {
  return StartProcess(program, args, nullptr);
}

bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                  std::function<void(int status)> onExit) {
  if (program.empty()) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The caller does not wait for the child; a watch of its own does.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with no signal blocked (the program blocks SIGTERM,
  // SIGINT and SIGHUP for its own watch).
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  pid_t pid;
  int rc = program.find('/') == std::string::npos
               ? posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ)
               : posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  Watches().Start(pid, std::move(onExit));
  return true;
}

void StopProcessWatches() { Watches().StopAll(); }

bool OpenWithDesktop(const std::string& target, std::function<void()> onFailed) {
  if (target.empty() || target[0] == '-') return false;  // never an option to xdg-open
  std::function<void(int)> onExit;
  if (onFailed)
    onExit = [onFailed = std::move(onFailed)](int status) {
      if (status != 0) onFailed();
    };
  return StartProcess("xdg-open", {target}, std::move(onExit));
}

void AllowCoreDumps(bool allow) { (void)::prctl(PR_SET_DUMPABLE, allow ? 1 : 0); }

}  // namespace platform
