#pragma once
// For a test of a time-out: while a ScaledTimeouts lives, time-outs follow
// the scaled clock; elsewhere the test main keeps them in real time, so
// that a busy machine never times out a peer that answers.
#include "platform/core/Clock.h"

namespace testsupport {

class ScaledTimeouts {
 public:
  ScaledTimeouts() { platform::Clock::SetTimeoutScale(0); }
  ~ScaledTimeouts() { platform::Clock::SetTimeoutScale(1.0); }
  ScaledTimeouts(const ScaledTimeouts&) = delete;
  ScaledTimeouts& operator=(const ScaledTimeouts&) = delete;
};

}  // namespace testsupport
