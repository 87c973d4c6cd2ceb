#pragma once
// The phone's OBEX server on a socket (or any file descriptor) instead of
// the serial link: what a client reaches over Bluetooth RFCOMM or IrDA
// sockets on a real phone. It serves the phone's own object store and
// faults, with the phone locked for each packet; a DISCONNECT ends one
// connection, the socket stays served for the next. Listening on a socket
// path it serves one client at a time, as phones do: the next is accepted
// only once the one before has closed its end.
#include <atomic>
#include <string>
#include <thread>

namespace phonesim {

class PhoneSim;

class ObexSocketServer {
 public:
  explicit ObexSocketServer(PhoneSim& phone) : phone_(phone) {}
  ~ObexSocketServer() { Stop(); }
  ObexSocketServer(const ObexSocketServer&) = delete;
  ObexSocketServer& operator=(const ObexSocketServer&) = delete;

  // Serves fd (taken over, closed by Stop or at a link-drop fault) on a
  // thread of its own. False when it is serving already.
  bool Start(int fd);
  // Listens on a Unix socket path (replaced) and serves its clients one
  // after the other. False when it is serving already or cannot listen.
  bool Listen(const std::string& path);
  void Stop();
  // Clients accepted on the socket path, and of them those that closed.
  int Accepted() const { return accepted_; }
  int ClientsClosed() const { return clientsClosed_; }
  // Connections ended by DISCONNECT so far.
  int Disconnects() const { return disconnects_; }

 private:
  void Serve();
  void ServeListening();
  // Serves one connected descriptor until the client goes or Stop; false
  // on Stop.
  bool ServeConnection(int fd);

  PhoneSim& phone_;
  int fd_ = -1;
  bool listening_ = false;
  std::string path_;
  std::atomic<int> accepted_{0};
  std::atomic<int> clientsClosed_{0};
  int stopFd_ = -1;
  std::thread thread_;
  std::atomic<int> disconnects_{0};
};

}  // namespace phonesim
