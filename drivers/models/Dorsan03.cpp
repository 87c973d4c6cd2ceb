// Dorsan03: the phone driver library of phones that keep their phone-memory
// phonebook as IrMC objects reachable over OBEX on the AT link.
#include <new>

#include "drivers/models/dPhoneT39.h"

extern "C" __attribute__((visibility("default"))) dPhone* CreateInstance(PhoneProfile* profile) {
  return new (std::nothrow) dPhoneT39(profile);
}
