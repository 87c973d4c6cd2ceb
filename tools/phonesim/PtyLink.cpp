#include "tools/phonesim/PtyLink.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace phonesim {

PtyLink::~PtyLink() { Close(); }

bool PtyLink::Open(std::string* error) {
  Close();
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    Close();
    return false;
  };
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return fail("open slave");
  termios t{};
  if (tcgetattr(slave_, &t) != 0) return fail("tcgetattr");
  cfmakeraw(&t);
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  if (tcsetattr(slave_, TCSANOW, &t) != 0) return fail("tcsetattr");
  notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_ < 0 || inotify_add_watch(notify_, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) return fail("inotify");
  int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
  return true;
}

void PtyLink::Close() {
  // The watch goes first so that closing our own slave is no notice.
  if (notify_ >= 0) ::close(notify_);
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = notify_ = -1;
}

size_t PtyLink::Unread() const {
  int n = 0;
  if (slave_ < 0 || ioctl(slave_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

void PtyLink::ClientClosed() {
  char events[4096];
  while (::read(notify_, events, sizeof events) > 0) {
  }
  if (slave_ < 0) return;
  ioctl(slave_, TIOCNXCL);
  tcflush(slave_, TCIFLUSH);
}

bool PtyLink::PointLink(const std::string& linkPath, std::string* error) const {
  std::string temp = linkPath + ".new" + std::to_string(getpid());
  ::unlink(temp.c_str());
  if (::symlink(slavePath_.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), linkPath.c_str()) != 0) {
    if (error) *error = linkPath + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace phonesim
