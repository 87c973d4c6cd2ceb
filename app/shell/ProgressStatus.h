#pragma once
// The progress of the running phone operation, written by the driver-event
// callback on whichever thread raises the event and copied by the progress
// dialogs' timers. Every access takes the record's lock.
#include <cstdint>

#include "platform/core/Text.h"
#include "platform/core/TimedMutex.h"

struct DriverEvent;

enum ProgressState : int32_t {
  PROGRESS_IDLE = 0,
  PROGRESS_CONNECTING = 1,
  PROGRESS_CHECKING = 2,
  PROGRESS_READING = 3,
  PROGRESS_DISCONNECTING = 4,
  PROGRESS_WRITING = 8,
  PROGRESS_READING_MESSAGES = 101,
  PROGRESS_SENDING_MESSAGES = 102,
  PROGRESS_DELETING_MESSAGES = 103,
};

// The progress state an event code stands for; 0 for codes without one.
int32_t ProgressStateForEvent(int32_t code);

class ProgressStatus {
 public:
  struct Snapshot {
    int32_t state = PROGRESS_IDLE;
    int32_t memory = 0;  // PhoneMemory of the step
    int32_t current = 0;
    int32_t totalKnown = 0;
    int32_t total = 0;
  };

  // One progress event: the state by its code (an unmapped code resets the
  // whole record), then memory, counter and total by its flags.
  void Apply(const DriverEvent& event);
  void Set(const Snapshot& s);
  void Reset() { Set(Snapshot()); }
  Snapshot Get() const;
  // For the user-interface thread's timers: gives up after waitMs clock
  // milliseconds instead of waiting for a writer; false then.
  bool TryGet(Snapshot& out, uint32_t waitMs) const;

 private:
  mutable platform::TimedMutex m_lock;
  Snapshot m_s;
};

// A progress dialog's connect that waits long says so: after kPatienceMs
// in PROGRESS_CONNECTING, "No answer from PORT yet..." (the port in use)
// takes the place of "Connecting...". One per dialog, on its timer.
class ConnectWait {
 public:
  static constexpr uint64_t kPatienceMs = 3000;
  // Empty while the state is another or the wait is short.
  platform::WString Text(int32_t state);

 private:
  uint64_t m_since = 0;
};
