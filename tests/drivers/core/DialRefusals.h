#pragma once
// The final results that refuse a dial, as a phone answers them, and what
// the driver makes of each: the engine's tests and the simulated phone's
// share them.
#include <cstdint>

#include "driverapi/DriverTypes.h"

struct DialRefusal {
  const char* answer;
  int32_t callEnd;
  int32_t phoneError;
};

inline constexpr DialRefusal kDialRefusals[] = {
    {"ERROR", CALL_END_ERROR, 0},
    {"+CME ERROR: 30", CALL_END_PHONE_ERROR, 30},
    {"+CME ERROR: no network service", CALL_END_PHONE_ERROR, 30},
    {"NO DIALTONE", CALL_END_NO_DIALTONE, 0},
    {"NO ANSWER", CALL_END_NO_ANSWER, 0},
    {"BUSY", CALL_END_BUSY, 0},
    {"NO CARRIER", CALL_END_NO_CARRIER, 0},
};
