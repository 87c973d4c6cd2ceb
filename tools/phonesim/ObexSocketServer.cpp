#include "tools/phonesim/ObexSocketServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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

bool ObexSocketServer::Listen(const std::string& path) {
  if (thread_.joinable()) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return false;
  }
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (stopFd_ < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  listening_ = true;
  path_ = path;
  thread_ = platform::StartThread("phonesim-obex", [this] { ServeListening(); });
  return true;
}

void ObexSocketServer::ServeListening() {
  for (;;) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) return;
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++accepted_;
    bool more = ServeConnection(client);
    ::close(client);
    if (!more) return;
    ++clientsClosed_;
  }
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
  if (listening_) ::unlink(path_.c_str());
  listening_ = false;
}

void ObexSocketServer::Serve() { ServeConnection(fd_); }

bool ObexSocketServer::ServeConnection(int fd) {
  std::unique_ptr<ObexServer> server;
  for (;;) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) return false;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return true;  // the client went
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
      ssize_t w = ::write(fd, output.data() + at, output.size() - at);
      if (w <= 0) return true;
      at += static_cast<size_t>(w);
    }
    if (drop) {
      ::shutdown(fd, SHUT_RDWR);
      return true;
    }
  }
}

}  // namespace phonesim
