#pragma once
// A mutex whose lock can give up after a time-out of the clock. Built on a
// plain mutex and a condition variable rather than std::timed_mutex, whose
// timed wait on the steady clock (pthread_mutex_clocklock) thread checkers do
// not follow, so they would miss the lock and report the data it guards.
// Meets Lockable, so std::lock_guard and std::unique_lock take it.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/core/Clock.h"

namespace platform {

class TimedMutex {
 public:
  TimedMutex() = default;
  TimedMutex(const TimedMutex&) = delete;
  TimedMutex& operator=(const TimedMutex&) = delete;

  void lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    Clock::Wait(guard, released_, [this] { return !held_; });
    held_ = true;
  }
  bool try_lock() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
  }
  // Waits at most ms clock milliseconds of time-out (Clock::WaitFor); false
  // when another holder kept it that long.
  bool TryLockFor(uint64_t ms) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (!Clock::WaitFor(guard, released_, ms, [this] { return !held_; })) return false;
    held_ = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      held_ = false;
    }
    released_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};

}  // namespace platform
