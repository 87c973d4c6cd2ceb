/*
 * Checks how a driver event gets into the program: its code becomes a progress state, an
 * unsolicited event becomes a window message with a target, and PhoneEventCallback stores progress
 * in the global g_phoneStatus. The events are built by hand and passed straight to the functions,
 * so neither a driver nor a window is needed. One test runs a writer thread against a reader to
 * check the record's lock. Only the last test uses the global record, and it resets it first
 * because the record outlives a test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "app/shell/ProgressStatus.h"
#include "driverapi/DriverTypes.h"

namespace {

// Fields that are not passed are zero. Flags and values are given separately, so a test can send a
// value without the flag that announces it.
DriverEvent Event(int32_t code, uint32_t flags = 0, int32_t memory = 0, int32_t counter = 0, int32_t total = 0,
                  uintptr_t data = 0) {
  DriverEvent e{};
  e.code = code;
  e.flags = flags;
  e.memory = memory;
  e.counter = counter;
  e.total = total;
  e.data = data;
  return e;
}

// Several codes share a state. The last three rows are codes without a progress state, which must
// give 0, a negative code included.
TEST(ProgressStatus, StateOfEveryEventCode) {
  struct Case {
    int32_t code;
    int32_t state;
  } cases[] = {
      {EV_LINK_OPENING, 1}, {EV_LINK_INIT, 1},  {EV_LINK_CLOSED, 4}, {EV_PB_STATUS, 2},  {EV_SMS_STORE, 2},
      {EV_PB_READ, 3},      {EV_PB_RANGE, 3},   {EV_PB_WRITE, 8},    {EV_NEW_SMS, 101},  {EV_SMS_LIST, 101},
      {CMD_SMS_SEND, 102},  {CMD_SMS_DELETE, 103}, {20, 0},          {EV_CALLER_ID, 0},  {-1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressStateForEvent(c.code), c.state) << c.code;
}

// All steps work on the same record, since each one checks what is kept or dropped from the event
// before it.
TEST(ProgressStatus, FlagsApplyAfterTheState) {
  ProgressStatus s;
  s.Apply(Event(EV_PB_READ, EVF_MEMORY | EVF_COUNTER, MEM_SM, 7));
  auto v = s.Get();
  EXPECT_EQ(v.state, PROGRESS_READING);
  EXPECT_EQ(v.memory, MEM_SM);
  EXPECT_EQ(v.current, 7);
  // The event had no total flag, so the total stays unknown.
  EXPECT_EQ(v.totalKnown, 0);

  // Counter and total together: the total wins and current starts over.
  s.Apply(Event(EV_PB_READ, EVF_COUNTER | EVF_TOTAL, 0, 5, 250));
  v = s.Get();
  // Neither the 5 sent with this event nor the 7 from the one before survives.
  EXPECT_EQ(v.current, 0);
  EXPECT_EQ(v.totalKnown, 1);
  EXPECT_EQ(v.total, 250);
  EXPECT_EQ(v.memory, MEM_SM);  // kept without the memory flag

  // An unmapped code resets everything before its flags apply.
  s.Apply(Event(20, EVF_COUNTER, 0, 3));
  v = s.Get();
  EXPECT_EQ(v.state, 0);
  EXPECT_EQ(v.memory, 0);
  EXPECT_EQ(v.totalKnown, 0);
  EXPECT_EQ(v.total, 0);
  // The 3 is still there because the reset comes before the flags. In the other order it would be
  // 0.
  EXPECT_EQ(v.current, 3);
}

TEST(ProgressStatus, WritersAndTimedReadersShareTheLock) {
  ProgressStatus s;
  // Applied before the thread starts, so a read that comes ahead of the writer's first event
  // already finds the reading state and a matching pair, 0 and 0.
  s.Apply(Event(EV_PB_READ, EVF_COUNTER | EVF_MEMORY, 0, 0));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // The memory is tied to the counter's parity, so a record caught halfway through an update
    // would show up, for example as counter 7 with memory 0.
    for (int i = 0; !stop; ++i) s.Apply(Event(EV_PB_READ, EVF_COUNTER | EVF_MEMORY, i % 2, i));
  });
  int snapshots = 0;
  for (int i = 0; i < 2000; ++i) {
    ProgressStatus::Snapshot v;
    // TryGet may give up when the lock is not free in time. Such a round is skipped, and the test
    // only asks that some reads succeed.
    if (s.TryGet(v, 50)) {
      ++snapshots;
      EXPECT_EQ(v.state, PROGRESS_READING);
      EXPECT_EQ(v.memory, v.current % 2);  // never half of one event
    }
  }
  // Must come before the join, as the writer loops until it sees the flag.
  stop = true;
  writer.join();
  EXPECT_GT(snapshots, 0);
}

// Both the code and the unsolicited flag decide: EV_PB_READ is not routed even with the flag, nor
// EV_LINK_INIT without it. For a call state the data picks the message, 1 giving 1038 and 0 giving
// 1039.
TEST(PhoneEvents, UnsolicitedEventsBecomeMessages) {
  struct Case {
    DriverEvent event;
    bool routed;
    uint32_t message;
    PhoneEventPost::Target target;
    ui::WPARAM wParam;
    ui::LPARAM lParam;
  } cases[] = {
      {Event(EV_LINK_INIT, EVF_UNSOLICITED), true, 1036, PhoneEventPost::NOTIFY_WINDOW, 0, 0},
      {Event(EV_NEW_SMS, EVF_UNSOLICITED | EVF_MEMORY | EVF_COUNTER, MEM_SM, 12), true, 1035,
       PhoneEventPost::NOTIFY_WINDOW, MEM_SM, 12},
      {Event(EV_CALL_STATE, EVF_UNSOLICITED | EVF_DATA, 0, 0, 0, 1), true, 1038, PhoneEventPost::MAIN_FRAME, 0, 0},
      {Event(EV_CALL_STATE, EVF_UNSOLICITED | EVF_DATA, 0, 0, 0, 0), true, 1039, PhoneEventPost::MAIN_FRAME, 0, 0},
      {Event(EV_PB_READ, EVF_UNSOLICITED), false, 0, PhoneEventPost::NOTIFY_WINDOW, 0, 0},
      {Event(EV_LINK_INIT), false, 0, PhoneEventPost::NOTIFY_WINDOW, 0, 0},  // a progress event
  };
  for (const auto& c : cases) {
    PhoneEventPost post;
    ASSERT_EQ(RoutePhoneEvent(c.event, post), c.routed) << c.event.code;
    // When nothing is routed the post is not looked at, so the remaining values in those rows mean
    // nothing.
    if (!c.routed) continue;
    EXPECT_EQ(post.message, c.message);
    EXPECT_EQ(post.target, c.target);
    EXPECT_EQ(post.wParam, c.wParam);
    EXPECT_EQ(post.lParam, c.lParam);
    EXPECT_FALSE(post.hasText);
  }
}

TEST(PhoneEvents, CallerNumberTravelsAsACopy) {
  char number[] = "+491701234567";
  PhoneEventPost post;
  ASSERT_TRUE(RoutePhoneEvent(Event(EV_CALLER_ID, EVF_UNSOLICITED | EVF_DATA, 0, 0, 0,
                                    reinterpret_cast<uintptr_t>(number)),
                              post));
  // The size less one spares the closing zero, so the buffer stays a valid string. A post that
  // merely pointed to it would now read a row of X.
  std::memset(number, 'X', sizeof number - 1);  // the driver reuses its buffer
  EXPECT_EQ(post.message, 1037u);
  EXPECT_TRUE(post.hasText);
  EXPECT_EQ(post.text, "+491701234567");

  std::string longNumber(500, '9');
  ASSERT_TRUE(RoutePhoneEvent(Event(EV_CALLER_ID, EVF_UNSOLICITED, 0, 0, 0,
                                    reinterpret_cast<uintptr_t>(longNumber.c_str())),
                              post));
  // The 500 digits are cut to the limit rather than refused.
  EXPECT_EQ(post.text.size(), kMaxCallerNumberBytes);
  ASSERT_TRUE(RoutePhoneEvent(Event(EV_CALLER_ID, EVF_UNSOLICITED), post));  // no data: empty number
  // The post still held the long number from the call before, so the empty text shows that it is
  // overwritten and not left over.
  EXPECT_EQ(post.text, "");
}

TEST(PhoneEvents, ProgressEventsGoIntoTheSharedRecord) {
  g_phoneStatus.Reset();
  DriverEvent e = Event(EV_PB_WRITE, EVF_TOTAL, 0, 0, 40);
  EXPECT_NE(PhoneEventCallback(&e), 0);
  auto v = g_phoneStatus.Get();
  EXPECT_EQ(v.state, PROGRESS_WRITING);
  EXPECT_EQ(v.total, 40);
  // A null event is answered with 0 and not read.
  EXPECT_EQ(PhoneEventCallback(nullptr), 0);
}

}  // namespace
