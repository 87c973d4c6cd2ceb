// Dorsan02: the phone driver library of generic GSM AT phones.
#include <new>

#include "drivers/core/dPhoneAT.h"

extern "C" __attribute__((visibility("default"))) dPhone* CreateInstance(PhoneProfile* profile) {
  return new (std::nothrow) dPhoneAT(profile);
}
