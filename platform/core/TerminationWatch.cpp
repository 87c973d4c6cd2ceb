#include "platform/core/TerminationWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

#include "platform/core/Thread.h"

namespace platform {

namespace {

std::mutex g_instanceMutex;
TerminationWatch* g_instance = nullptr;

}  // namespace

TerminationWatch::TerminationWatch() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  m_signalFd = signalfd(-1, &set, SFD_CLOEXEC);
  m_stopFd = eventfd(0, EFD_CLOEXEC);
  if (m_signalFd < 0 || m_stopFd < 0) {
    // Without the watch the signals end the program as it always did.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  m_thread = StartThread("termwatch", [this] { Watch(); });
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  g_instance = this;
}

TerminationWatch::~TerminationWatch() {
  {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance == this) g_instance = nullptr;
  }
  if (m_thread.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(m_stopFd, &one, sizeof one);
    m_thread.join();
  }
  if (m_signalFd >= 0) close(m_signalFd);
  if (m_stopFd >= 0) close(m_stopFd);
}

void TerminationWatch::SetHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> instanceLock(g_instanceMutex);
  TerminationWatch* watch = g_instance;
  if (!watch) return;
  std::lock_guard<std::mutex> lock(watch->m_mutex);
  watch->m_handler = std::move(handler);
  if (watch->m_handler && watch->m_pending) {
    watch->m_pending = false;
    watch->m_handler();
  }
}

void TerminationWatch::Deliver() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_handler)
    m_handler();
  else
    m_pending = true;
}

void TerminationWatch::Watch() {
  for (;;) {
    pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (fds[0].revents) {
      signalfd_siginfo info;
      if (read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) Deliver();
    }
  }
}

}  // namespace platform
