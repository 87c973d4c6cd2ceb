// The test program's side of the test driver libraries.
#include "tests/phone/FakeDriver.h"

extern "C" __attribute__((visibility("default"))) TestDriverHub* DorsanTestDriverHub() {
  static TestDriverHub hub{[](int number, PhoneProfile* profile) -> dPhone* {
    if (fakedriver::g_script.nullFactory.count(number)) return nullptr;
    return new fakedriver::Driver(number, profile);
  }};
  return &hub;
}
