#pragma once
// A dialog's delayed start: a thread of its own waits a while and then posts
// a message to the dialog, so the dialog shows before the slow work that
// message starts. The thread is joined before the work runs and before the
// dialog goes.
#include <cstdint>
#include <string>
#include <thread>

#include "platform/ui/Window.h"

class CDelayedStart {
 public:
  CDelayedStart() = default;
  CDelayedStart(const CDelayedStart&) = delete;
  CDelayedStart& operator=(const CDelayedStart&) = delete;
  ~CDelayedStart();

  // Starts the thread (name: its name) that posts message to window after
  // delayMs of the platform clock. A thread started before is joined first.
  void Start(const std::string& name, ui::Handle window, uint32_t message, uint32_t delayMs);
  // Waits for the thread; at once when none runs.
  void Join();

 private:
  std::thread m_thread;
};
