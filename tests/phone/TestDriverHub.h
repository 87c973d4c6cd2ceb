#pragma once
// The link between the phone-interface tests and the small driver libraries
// built for them (Dorsan11, Dorsan12, ...): each library's CreateInstance
// asks the test program, through the exported DorsanTestDriverHub, for the
// driver object, so the test decides what every library answers.
#include "driverapi/dPhone.h"

struct TestDriverHub {
  // libraryNumber is the NN of DorsanNN; null means "out of memory".
  dPhone* (*create)(int libraryNumber, PhoneProfile* profile);
};

inline constexpr const char* kTestDriverHubName = "DorsanTestDriverHub";
using TestDriverHubGetter = TestDriverHub* (*)();
