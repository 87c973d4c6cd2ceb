// Dorsan05: the phone driver library of phones that keep pictures and ring
// tones as numbered binary objects.
#include <new>

#include "drivers/models/dPhoneSiemens.h"

extern "C" __attribute__((visibility("default"))) dPhone* CreateInstance(PhoneProfile* profile) {
  return new (std::nothrow) dPhoneSiemens(profile);
}
