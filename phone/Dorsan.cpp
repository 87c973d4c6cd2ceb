// Dorsan: the phone-access library. The program loads it by file name and
// reaches everything through the connection manager its factory returns.
#include <new>

#include "phone/CConnectionManagerImpl.h"
#include "phone/CDorsan.h"
#include "phone/DorsanDialogLoader.h"

extern "C" __attribute__((visibility("default"))) CConnectionManager* CreateInstance() {
  // The dialogs' module, and with it the window framework, loads only when
  // a dialog or message box is first shown.
  static const bool installed = (ConnectDorsanDialogs(&DorsanDialogModule), true);
  (void)installed;
  return new (std::nothrow) CConnectionManagerImpl;
}

CDorsan& CDorsan::operator=(const CDorsan& other) {
  value_ = other.value_;
  return *this;
}
