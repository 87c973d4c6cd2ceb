// Dorsan: the phone-access library. The program loads it by file name and
// reaches everything through the connection manager its factory returns.
#include <new>

#include "phone/CConnectionManagerImpl.h"
#include "phone/CDorsan.h"
#include "phone/DorsanDialogs.h"

extern "C" __attribute__((visibility("default"))) CConnectionManager* CreateInstance() {
  static const bool installed = (InstallDorsanDialogs(), true);
  (void)installed;
  return new (std::nothrow) CConnectionManagerImpl;
}

CDorsan& CDorsan::operator=(const CDorsan& other) {
  value_ = other.value_;
  return *this;
}
