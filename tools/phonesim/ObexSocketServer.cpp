#include "tools/phonesim/ObexSocketServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/core/Thread.h"
#include "tools/phonesim/ObexServer.h"
#include "tools/phonesim/PhoneSim.h"

namespace phonesim {

bool ObexSocketServer::Start(int fd) {
  if (thread_.joinable()) return false;
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (stopFd_ < 0) return false;
  fd_ = fd;
  thread_ = platform::StartThread("phonesim-obex", [this] { Serve(); });
  return true;
}

void ObexSocketServer::Stop() {
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
  thread_.join();
  ::close(stopFd_);
  stopFd_ = -1;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void ObexSocketServer::Serve() {
  std::unique_ptr<ObexServer> server;
  for (;;) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) return;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return;  // the client went
    std::string_view input(buf, static_cast<size_t>(n));
    std::string output;
    bool drop = false;
    while (!input.empty()) {
      ObexServer::Step step;
      phone_.Access([&](CommandInterpreter& phone) {
        if (!server) server = std::make_unique<ObexServer>(phone.State(), &phone.Faults());
        step = server->Feed(input, output);
      });
      if (step.dropLink) {
        drop = true;
        break;
      }
      if (step.done) {
        server.reset();
        ++disconnects_;
        // Bytes that are no packet at all are dropped: there is no AT side here.
        if (step.used == 0) break;
      }
      input.remove_prefix(std::min(step.used, input.size()));
    }
    for (size_t at = 0; at < output.size();) {
      ssize_t w = ::write(fd_, output.data() + at, output.size() - at);
      if (w <= 0) return;
      at += static_cast<size_t>(w);
    }
    if (drop) {
      ::shutdown(fd_, SHUT_RDWR);
      return;
    }
  }
}

}  // namespace phonesim
