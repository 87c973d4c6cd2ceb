#include <atomic>
#include <map>
#include <thread>

#include "platform/core/Thread.h"
#include "platform/ui/Dialog.h"
#include "tests/platform/ui/UiTestUtil.h"

using namespace ui;
using uitest::Probe;

namespace {

constexpr uint32_t kNumbered = WM_USER + 1;
constexpr uint32_t kText = WM_USER + 2;

class QueueTest : public uitest::UiTest {};

}  // namespace

TEST_F(QueueTest, PostsFromSeveralThreadsKeepEachThreadsOrder) {
  Probe target;
  ASSERT_TRUE(target.Create(u"queue", 0, Rect{}, nullptr, 0));
  std::vector<std::pair<int, int>> got;
  target.MapMessage(kNumbered, [&](WPARAM w, LPARAM l) {
    got.emplace_back(static_cast<int>(w), static_cast<int>(l));
    return 0;
  });
  constexpr int kThreads = 4, kEach = 500;
  Handle h = target.GetSafeHwnd();
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.push_back(platform::StartThread("poster" + std::to_string(t), [h, t] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(Window::Post(h, kNumbered, static_cast<WPARAM>(t), i));
    }));
  for (auto& w : workers) w.join();
  // Posts of the user-interface thread itself come after them.
  target.PostMessage(kNumbered, 99, 0);
  ASSERT_TRUE(driver.RunUntil([&] { return got.size() == kThreads * kEach + 1; }));
  std::map<int, int> next;
  for (auto [t, i] : got) {
    if (t == 99) continue;
    EXPECT_EQ(i, next[t]++) << "thread " << t;
  }
  EXPECT_EQ(got.back().first, 99);
}

TEST_F(QueueTest, MessagesToAGoneWindowAreDroppedAndTextIsCopied) {
  auto gone = std::make_unique<Probe>();
  ASSERT_TRUE(gone->Create(u"gone", 0, Rect{}, nullptr, 0));
  int received = 0;
  gone->MapMessage(kNumbered, [&](WPARAM, LPARAM) { return ++received; });
  Handle h = gone->GetSafeHwnd();
  Window::Post(h, kNumbered, 0, 0);
  gone.reset();
  std::thread late = platform::StartThread("late", [h] { Window::Post(h, kNumbered, 0, 0); });
  late.join();
  driver.Pump();
  EXPECT_EQ(received, 0);
  EXPECT_FALSE(Window::IsWindow(h));

  // A new window never gets the old handle.
  Probe fresh;
  ASSERT_TRUE(fresh.Create(u"fresh", 0, Rect{}, nullptr, 0));
  EXPECT_NE(fresh.GetSafeHwnd(), h);

  platform::WString seen;
  fresh.MapMessage(kText, [&](WPARAM, LPARAM l) {
    seen = reinterpret_cast<const char16_t*>(l);
    return 0;
  });
  std::thread poster = platform::StartThread("texter", [h = fresh.GetSafeHwnd()] {
    platform::WString number = u"+4917012345";
    Window::PostText(h, kText, 0, number);
    number.assign(u"overwritten");
  });
  poster.join();
  driver.Pump();
  EXPECT_EQ(seen, u"+4917012345");
}

#ifndef NDEBUG
TEST_F(QueueTest, WindowCallsFromAWorkerAreRefused) {
  Probe w;
  ASSERT_TRUE(w.Create(u"before", 0, Rect{}, nullptr, 0));
  std::thread worker = platform::StartThread("toucher", [&] {
    w.SetWindowText(u"after");
    EXPECT_EQ(w.SetTimer(1, 100), 0u);
    EXPECT_EQ(w.SendMessage(kNumbered), 0);
  });
  worker.join();
  EXPECT_EQ(w.GetWindowText(), u"before");
}
#endif

namespace {

const DialogItem kWaitItems[] = {DlgLabel(100, u"Waiting", 4, 4, 100, 10)};
const DialogTemplate kWaitTemplate{9001, u"Synchronizing", 135, 133, u"Tahoma", 10, WS_POPUP, kWaitItems};
const DialogItem kAskItems[] = {DlgLabel(100, u"Which one?", 4, 4, 100, 10), DlgDefButton(IDOK, u"OK", 4, 40, 40, 14),
                                DlgButton(IDCANCEL, u"Cancel", 50, 40, 40, 14)};
const DialogTemplate kAskTemplate{9002, u"Conflict Resolving", 135, 133, u"Tahoma", 10, WS_POPUP, kAskItems};

// A progress dialog: a 500 ms timer, and a worker that needs a modal
// dialog of the user-interface thread before it closes the dialog.
class WaitDialog : public Dialog {
 public:
  WaitDialog() : Dialog(kWaitTemplate) {}
  std::atomic<int> ticks{0};
  std::atomic<intptr_t> answer{-1};
  std::thread worker;

 protected:
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    SetTimer(1, 500);
    Handle self = GetSafeHwnd();
    worker = platform::StartThread("SyncWorker", [this, self] {
      answer = CallOnUiThread(
          [] {
            Dialog ask(kAskTemplate);
            return ask.DoModal();
          },
          IDCANCEL);
      Window::Post(self, WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
    });
    return true;
  }
  void OnTimer(uint32_t id) override {
    if (id == 1) ++ticks;
  }
};

}  // namespace

TEST_F(QueueTest, WorkersModalDialogRunsWhileTheTimerTicks) {
  WaitDialog wait;
  int ticksWhenAsked = -1, ticksWhenAnswered = -1;
  driver.Expect(Step::ForDialog(9001).LetRun(10000));
  driver.Expect(Step::ForDialog(9002).Then([&](Dialog& d) {
    ticksWhenAsked = wait.ticks;
    // 500 ms of clock time pass a few times while the question is open.
    EXPECT_TRUE(driver.RunUntil([&] { return wait.ticks >= ticksWhenAsked + 3; }));
    ticksWhenAnswered = wait.ticks;
    d.PressButton(IDOK);
  }));
  EXPECT_EQ(wait.DoModal(), IDOK);
  wait.worker.join();
  EXPECT_EQ(wait.answer, IDOK);
  EXPECT_GE(ticksWhenAnswered, ticksWhenAsked + 3);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

TEST_F(QueueTest, WaitingForAWorkerRefusesItsCallsInsteadOfDeadlocking) {
  std::atomic<bool> done{false};
  std::atomic<intptr_t> got{0};
  bool ran = false;
  std::thread worker = platform::StartThread("needsUi", [&] {
    got = CallOnUiThread([&] {
      ran = true;
      return intptr_t{IDOK};
    }, IDCANCEL);
    done = true;
  });
  WaitForWorker([&] { return done.load(); }, 10);
  worker.join();
  EXPECT_EQ(got, IDCANCEL);
  EXPECT_FALSE(ran);
}

TEST_F(QueueTest, TheLoopRunsUntilTheQuitMessage) {
  Probe w;
  ASSERT_TRUE(w.Create(u"loop", 0, Rect{}, nullptr, 0));
  int handled = 0;
  w.MapMessage(kNumbered, [&](WPARAM, LPARAM) { return ++handled; });
  w.PostMessage(kNumbered);
  PostQuitMessage(3);
  // Posted after the quit message: not handled by this loop.
  w.PostMessage(kNumbered);
  EXPECT_EQ(uitest::App().Run(), 3);
  EXPECT_EQ(handled, 1);
}
