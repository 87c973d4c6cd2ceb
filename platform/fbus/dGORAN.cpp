// dGORAN: the FBUS library the FBUS driver loads, on libgammu.
#include <new>

#include "platform/fbus/GammuFbusPhone.h"

extern "C" __attribute__((visibility("default"))) dGoranPhone* dGoranOrdinal30() {
  return new (std::nothrow) GammuFbusPhone();
}

extern "C" __attribute__((visibility("default"))) void dGoranOrdinal31(dGoranPhone* phone) {
  delete static_cast<GammuFbusPhone*>(phone);
}
