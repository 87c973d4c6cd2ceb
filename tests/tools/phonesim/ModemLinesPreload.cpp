// Preloaded into gsm-utils in the peer tests: a pty has no modem lines, so
// setting or reading DTR and RTS fails there with ENOTTY or EINVAL; this
// reports those calls as done (with DSR, CTS and DCD up), as a serial port
// with a null-modem cable would.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sys/ioctl.h>

extern "C" __attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
  using Ioctl = int (*)(int, unsigned long, ...);
  static Ioctl real = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  int r = real(fd, request, arg);
  bool modemLines = request == TIOCMBIC || request == TIOCMBIS || request == TIOCMSET || request == TIOCMGET;
  if (r < 0 && modemLines && (errno == ENOTTY || errno == EINVAL)) {
    if (request == TIOCMGET && arg) *static_cast<int*>(arg) = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;
    return 0;
  }
  return r;
}
