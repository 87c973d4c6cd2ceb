#pragma once
// The phone's OBEX server on a socket (or any file descriptor) instead of
// the serial link: what a client reaches over Bluetooth RFCOMM or IrDA
// sockets on a real phone. It serves the phone's own object store and
// faults, with the phone locked for each packet; a DISCONNECT ends one
// connection, the socket stays served for the next.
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
  void Stop();
  // Connections ended by DISCONNECT so far.
  int Disconnects() const { return disconnects_; }

 private:
  void Serve();

  PhoneSim& phone_;
  int fd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;
  std::atomic<int> disconnects_{0};
};

}  // namespace phonesim
