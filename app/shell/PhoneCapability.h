#pragma once
// What the current phone model and link can do, tested on its settings.
#include <cstdint>

struct PhoneProfile;

enum PhoneCapability : int32_t {
  CAP_INFRARED = 1,           // the user must align the infrared ports
  CAP_RINGTONE_UPLOAD = 2,
  CAP_LOGO_UPLOAD = 3,
  CAP_ALWAYS = 4,
  CAP_OBEX_DRIVER = 5,
  CAP_PHONE_MEMORY = 6,
  CAP_IRMC_SYNC = 7,
  CAP_MULTI_FIELD_ENTRIES = 8,
  CAP_IRMC_OPTION2 = 9,
  CAP_RINGTONE_DOWNLOAD = 10,
  CAP_LOGO_DOWNLOAD = 11,
};

// Nonzero when profile has the capability (for the byte capabilities, the
// byte itself); 0 without a profile and for unknown kinds.
int HasProfileCapability(const PhoneProfile* profile, int kind);
