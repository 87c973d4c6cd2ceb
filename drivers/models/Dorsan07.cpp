// Dorsan07: the phone driver library of FBUS phones.
#include <new>

#include "drivers/models/Dorsan_Nokia.h"

extern "C" __attribute__((visibility("default"))) dPhone* CreateInstance(PhoneProfile* profile) {
  return new (std::nothrow) Dorsan_Nokia(profile);
}
