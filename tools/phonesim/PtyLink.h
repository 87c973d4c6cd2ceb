#pragma once
// The phone's end of a pseudo-terminal. The phone also keeps the slave open
// so that the master neither reports hang-ups nor loses its settings while
// no client is attached.
#include <string>

namespace phonesim {

class PtyLink {
 public:
  PtyLink() = default;
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  // A new pty in raw mode with a non-blocking master.
  bool Open(std::string* error);
  // Closing the master hangs the line up for a client.
  void Close();
  bool IsOpen() const { return master_ >= 0; }
  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

  // Readable when a client closed the slave; then call ClientClosed().
  int CloseNoticeFd() const { return notify_; }
  // Clears what the departed client left behind: unread output (a phone
  // talking to an empty line is heard by nobody) and its exclusive claim.
  void ClientClosed();
  // Bytes the phone wrote that the client has not read yet.
  size_t Unread() const;

  // Makes linkPath a symbolic link to the slave, replacing what is there
  // (atomically, so a client never finds it missing).
  bool PointLink(const std::string& linkPath, std::string* error) const;

 private:
  int master_ = -1;
  int slave_ = -1;
  int notify_ = -1;  // inotify on the slave device
  std::string slavePath_;
};

}  // namespace phonesim
