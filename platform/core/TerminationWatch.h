#pragma once
// A request to end the program from outside (SIGTERM as a log-out sends,
// SIGINT of Ctrl+C in the terminal that started it, SIGHUP when that
// terminal closes) turned into a call on a thread of its own, so that the
// program can save as its Exit does instead of dying with unsaved changes.
// A request that comes while the first is served is one more call, never
// the signal's own end of the process.
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class TerminationWatch {
 public:
  // Blocks the signals in the calling thread and so in every thread started
  // after it: construct it first in main, before any other thread.
  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // The handler of the watch that exists (runs on the watch's thread; an
  // empty one drops the handler). A request that came while there was none
  // goes to the next handler set.
  static void SetHandler(std::function<void()> handler);

 private:
  void Watch();
  void Deliver();

  int m_signalFd = -1;
  int m_stopFd = -1;
  std::mutex m_mutex;
  std::function<void()> m_handler;
  bool m_pending = false;
  std::thread m_thread;
};

}  // namespace platform
