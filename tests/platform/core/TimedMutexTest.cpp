#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/core/TimedMutex.h"
#include "tests/support/ScaledTimeouts.h"

using platform::Clock;
using platform::TimedMutex;

TEST(TimedMutex, GivesUpWhileHeldAndWakesOnRelease) {
  TimedMutex m;
  m.lock();
  {
    testsupport::ScaledTimeouts scaled;
    Clock::SetScale(0.001);
    std::atomic<int> result{-1};
    std::thread other([&] { result = m.TryLockFor(10000) ? 1 : 0; });
    other.join();
    Clock::SetScale(1.0);
    EXPECT_EQ(result, 0);
  }
  std::thread other([&] { EXPECT_FALSE(m.try_lock()); });
  other.join();

  // A day: a waiter that was not woken by the release would hang the test.
  std::atomic<bool> waiting{false};
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    waiting = true;
    got = m.TryLockFor(86400000);
    if (got) m.unlock();
  });
  while (!waiting) std::this_thread::yield();
  m.unlock();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_TRUE(m.try_lock());
  m.unlock();
}

TEST(TimedMutex, KeepsOutEveryOtherHolder) {
  TimedMutex m;
  int counter = 0;  // plain on purpose: only the mutex orders the writes
  auto work = [&](bool timed) {
    for (int i = 0; i < 20000; ++i) {
      if (timed) {
        ASSERT_TRUE(m.TryLockFor(86400000));
      } else {
        m.lock();
      }
      std::lock_guard<TimedMutex> held(m, std::adopt_lock);
      ++counter;
    }
  };
  std::thread a(work, true);
  std::thread b(work, false);
  work(true);
  a.join();
  b.join();
  EXPECT_EQ(counter, 60000);
}
