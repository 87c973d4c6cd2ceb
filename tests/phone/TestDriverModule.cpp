// A driver library for the loading tests. Built once per library number;
// with KALUMO_TEST_NO_FACTORY it lacks its factory.
#include <dlfcn.h>

#include "tests/phone/TestDriverHub.h"

#ifndef KALUMO_TEST_NO_FACTORY
extern "C" __attribute__((visibility("default"))) dPhone* CreateInstance(PhoneProfile* profile) {
  auto get = reinterpret_cast<TestDriverHubGetter>(dlsym(RTLD_DEFAULT, kTestDriverHubName));
  TestDriverHub* hub = get ? get() : nullptr;
  return hub ? hub->create(KALUMO_TEST_DRIVER_NUMBER, profile) : nullptr;
}
#else
extern "C" __attribute__((visibility("default"))) int NotAFactory() { return KALUMO_TEST_DRIVER_NUMBER; }
#endif
