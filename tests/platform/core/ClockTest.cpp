#include <gtest/gtest.h>

#include <thread>

#include "platform/core/Clock.h"

using namespace platform;
using std::chrono::steady_clock;

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Clock::SetScale(1.0);
    Clock::SetTimeoutScale(1.0);
  }
};

TEST_F(ClockTest, ScaledSleepAndMonotonicTicks) {
  Clock::SetScale(0.01);
  EXPECT_EQ(Clock::Real(5000), std::chrono::milliseconds(50));
  Clock::SetScale(0.00001);
  uint64_t t0 = Clock::TickCount64();
  auto r0 = steady_clock::now();
  Clock::Sleep(3600000);  // an hour of clock time: a sleep that ignored the scale would hang the test
  EXPECT_GE(steady_clock::now() - r0, std::chrono::milliseconds(36));
  EXPECT_GE(Clock::TickCount64() - t0, 3600000u);
  Clock::SetScale(1.0);
  EXPECT_GE(Clock::TickCount64(), t0 + 3600000);  // no jump backwards on a change of scale
}

TEST_F(ClockTest, WaitEndsWhenTheConditionHolds) {
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> l(m);
    ready = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(m);
  // A day: a wait that ran out its time instead of ending would hang the test.
  EXPECT_TRUE(Clock::WaitFor(lock, cv, 86400000, [&] { return ready; }));
  lock.unlock();
  t.join();
}

TEST_F(ClockTest, TimeOutsHaveTheirOwnScaleOrFollowTheClock) {
  Clock::SetScale(0.001);
  Clock::SetTimeoutScale(0.5);
  EXPECT_EQ(Clock::Real(1000), std::chrono::milliseconds(1));
  EXPECT_EQ(Clock::RealTimeout(1000), std::chrono::milliseconds(500));
  Clock::SetTimeoutScale(0);
  EXPECT_EQ(Clock::RealTimeout(10000), std::chrono::milliseconds(10));
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  EXPECT_FALSE(Clock::WaitFor(lock, cv, 10000, [] { return false; }));  // 10 ms real
}
