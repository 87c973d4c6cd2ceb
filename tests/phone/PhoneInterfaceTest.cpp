// CPhoneInterface against the test driver libraries Dorsan11, Dorsan12,
// Dorsan13 (no factory) and Dorsan15: driver search, sessions, forwarding.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialPort.h"
#include "tests/phone/FakeDriver.h"
#include "tests/phone/PhoneInterfaceFixture.h"
#include "tests/support/ScaledTimeouts.h"

namespace {

using fakedriver::g_current;
using fakedriver::g_script;
using Log = std::vector<std::string>;

// The tests use its address alone, to see which pointer the driver holds.
int32_t Callback(DriverEvent*) { return 0; }

// Open tries the libraries in ascending number and keeps the first whose driver accepts. Each case
// checks three traces of that search: the drivers created, the refused ones destroyed again, and
// the libraries still loaded afterwards.
TEST_F(PhoneInterfaceFixture, DriverSearchKeepsTheFirstTaker) {
  const struct {
    const char* name;
    std::set<int> accepting, nullFactory;
    int kept;  // 0: none
    // Create lines in search order. Library 13 has no factory and a factory answering null logs
    // nothing, so neither shows up here.
    Log created;
  } cases[] = {
      {"the first library accepts", {11}, {}, 11, {"create 11"}},
      {"a refusing library is skipped", {12}, {}, 12, {"create 11", "create 12"}},
      {"the lower number wins", {12, 15}, {}, 12, {"create 11", "create 12"}},
      {"a library without factory is skipped", {15}, {}, 15, {"create 11", "create 12", "create 15"}},
      {"a factory answering null is skipped", {11, 12}, {11}, 12, {"create 12"}},
      {"no taker", {}, {}, 0, {"create 11", "create 12", "create 15"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakedriver::Reset();
    g_script.accepting = c.accepting;
    g_script.nullFactory = c.nullFactory;
    phone = std::make_unique<CPhoneInterfaceImpl>(&profile);
    EXPECT_EQ(phone->Open(CONNECTION_CABLE, kPort, 0), c.kept ? 1 : 0);
    EXPECT_EQ(fakedriver::LogLines("create"), c.created);
    Log destroyed;
    // Each created driver except the kept one must be destroyed, in the order of creation.
    // substr(6) cuts off "create" and leaves the blank and the number, so "create 11" becomes
    // "destroy 11".
    for (const auto& line : c.created)
      if (line != "create " + std::to_string(c.kept)) destroyed.push_back("destroy" + line.substr(6));
    EXPECT_EQ(fakedriver::LogLines("destroy"), destroyed);
    // A refused library must be unloaded as well, not just its driver destroyed. With kept at 0
    // all four have to be gone.
    for (int n : {11, 12, 13, 15}) EXPECT_EQ(fakedriver::ModuleLoaded(moduleDir, n), n == c.kept) << n;
    if (c.kept) {
      ASSERT_NE(g_current, nullptr);
      EXPECT_EQ(g_current->number(), c.kept);
      // The driver gets the address of the caller's profile, not a copy, so the profile must
      // outlive the interface.
      EXPECT_EQ(g_current->profile(), &profile);
      EXPECT_EQ(g_current->port(), kPort);
      EXPECT_EQ(fakedriver::LogLines("control"), Log{"control 5"});  // the driver's log on
      EXPECT_EQ(fakedriver::LogLines("open"), Log{"open 0"});
    }
    fakedriver::TakeLog();
    phone.reset();
    // Destroying the interface closes the driver before it destroys it. Without a taker there is
    // nothing to close and the log stays empty.
    EXPECT_EQ(fakedriver::TakeLog(), (c.kept ? Log{"close", "destroy " + std::to_string(c.kept)} : Log{}));
    EXPECT_FALSE(fakedriver::ModuleLoaded(moduleDir, c.kept));
  }
}

// With connectNow set and LinkOnDemand 0, Open also begins a session and returns that begin's
// result. No "end" follows in the log, which is how the link stays up, and a failed begin is not
// retried here. A failed driver open returns 0 before any begin.
TEST_F(PhoneInterfaceFixture, OpenConnectsOnlyWhenAskedAndTheLinkStaysUp) {
  const struct {
    const char* name;
    uint8_t linkOnDemand;
    int openResult, connectNow, beginResult, expected;
    Log log;
  } cases[] = {
      {"connect now", 0, 1, 1, 1, 1, {"control 5", "open 0", "begin 0 0"}},
      {"connect now fails", 0, 1, 1, 0, 0, {"control 5", "open 0", "begin 0 0"}},
      {"later", 0, 1, 0, 1, 1, {"control 5", "open 0"}},
      {"link on demand never connects at open", 1, 1, 1, 1, 1, {"control 5", "open 0"}},
      {"driver open fails", 0, 0, 1, 1, 0, {"control 5", "open 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old interface has to go before the Reset. Its driver logs "close" on the way out, and
    // the filter below drops only create and destroy lines.
    phone.reset();
    fakedriver::Reset();
    profile.LinkOnDemand = c.linkOnDemand;
    g_script.accepting = {12};
    g_script.openResults = {c.openResult};
    g_script.beginResults = {c.beginResult};
    phone = std::make_unique<CPhoneInterfaceImpl>(&profile);
    EXPECT_EQ(phone->Open(CONNECTION_CABLE, kPort, c.connectNow), c.expected);
    Log log;
    // The search order has its own test, so its lines are left out and only calls to the kept
    // driver are compared.
    for (auto& l : fakedriver::TakeLog())
      if (l.rfind("create", 0) != 0 && l.rfind("destroy", 0) != 0) log.push_back(l);
    EXPECT_EQ(log, c.log);
    // A driver whose open failed stays loaded and answers.
    EXPECT_EQ(phone->IsConnected(), 7);
  }
}

// With no library accepting, Open returns 0 but the object stays usable: each call has to cope
// with the absent driver and answer with its own failure value.
TEST_F(PhoneInterfaceFixture, WithoutDriverEveryOperationFails) {
  profile.StatusValid = 1;
  profile.SimMemoryLast = 77;
  phone = std::make_unique<CPhoneInterfaceImpl>(&profile);
  ASSERT_EQ(phone->Open(CONNECTION_CABLE, kPort, 1), 0);
  // Drops the lines of the failed search, so that the empty log at the end shows that no later
  // call reached a driver.
  fakedriver::TakeLog();
  PhoneRequest r{};
  PhonebookList list{};
  SmsList sms{};
  r.phonebookList = &list;
  r.smsList = &sms;
  CPhoneInterface& p = *phone;
  // A braced list is evaluated from left to right, so the calls run in the order written and the
  // index printed on failure names the call: 0 is Reopen, 2 is GetPhonebookStatus.
  const int results[] = {
      p.Reopen(), p.BeginSession(0, 0), p.GetPhonebookStatus(&r), p.WriteLogo(&r), p.ReadLogo(&r),
      p.WritePhonebookEntry(&r), p.ReadPhonebookEntry(&r), p.ReadPhonebookMemory(&r, 0), p.GetOperator(&r),
      p.ReadServiceCentre(&r), p.WriteServiceCentre(&r), p.ReadSms(&r), p.ReadSmsList(&r, 0), p.SendSms(&r),
      p.GetSmsCount(&r), p.DeleteSms(&r), p.ReadRingtone(&r), p.WriteRingtone(&r), p.Dial(&r),
      p.HangUpOrAnswer(&r), p.IsConnected(), p.ReadPhoneStatus()};
  for (size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], 0) << i;
  p.SetEventCallback(&Callback);
  p.Abort();
  p.EndSession();
  p.Close();
  // This call answers with a driver result code instead of 1 or 0, so its failure is any code
  // other than RES_OK.
  EXPECT_NE(p.SendAtCommand("AT", nullptr, 0, nullptr), RES_OK);
  EXPECT_EQ(p.GetObexSession(), nullptr);
  EXPECT_EQ(fakedriver::TakeLog(), Log{});
  // ReadPhoneStatus must leave the profile alone when there is no driver. That differs from a
  // driver whose first session fails, where the memory ranges are set to 0.
  EXPECT_EQ(profile.StatusValid, 1);
  EXPECT_EQ(profile.SimMemoryLast, 77);
}

// When a begin fails on a link that should be up, BeginSession closes and opens the driver,
// registers the stored callback and begins once more. A second failure is final, and so is a
// failed open. With LinkOnDemand set the first failure already is.
TEST_F(PhoneInterfaceFixture, SessionRetryReopensTheLinkOnce) {
  const struct {
    const char* name;
    uint8_t linkOnDemand;
    // The driver's answers to successive calls, front first: begins {0, 1} fails the first begin
    // and lets the retry succeed.
    std::deque<int> begins, opens;
    int expected;
    Log log;
  } cases[] = {
      {"link up", 0, {1}, {}, 1, {"begin 3 12"}},
      {"link on demand: no retry", 1, {0}, {}, 0, {"begin 3 12"}},
      {"dropped link reopened", 0, {0, 1}, {1}, 1, {"begin 3 12", "close", "open 0", "control 1", "begin 3 12"}},
      {"reopen fails", 0, {0}, {0}, 0, {"begin 3 12", "close", "open 0"}},
      {"second begin fails", 0, {0, 0}, {1}, 0, {"begin 3 12", "close", "open 0", "control 1", "begin 3 12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile.LinkOnDemand = c.linkOnDemand;
    fakedriver::Driver& d = OpenWith(12);
    phone->SetEventCallback(&Callback);
    // Cleared behind the interface's back, so that finding the pointer here later proves a second
    // registration.
    d.callback = nullptr;
    fakedriver::TakeLog();
    // Set only after OpenWith, whose own open must not use up an answer meant for the retry.
    g_script.beginResults = c.begins;
    g_script.openResults = c.opens;
    EXPECT_EQ(phone->BeginSession(SESSION_DIAL, 12), c.expected);
    EXPECT_EQ(fakedriver::TakeLog(), c.log);
    // Only the cases whose reopen succeeded log more than three lines. A failed reopen stops at
    // "begin", "close", "open 0", before the callback is registered. The callback is back even if
    // the second begin then fails.
    if (c.log.size() > 3) {
      EXPECT_EQ(d.callback, &Callback);  // registered again on the new link
    }
  }
}

// Reopen keeps the driver and its library: the log shows close and open but no destroy or create.
// The interface holds its own copy of the callback and hands it over after each successful open.
TEST_F(PhoneInterfaceFixture, ReopenClosesFirstAndRegistersTheCallbackAgain) {
  fakedriver::Driver& d = OpenWith(12);
  EXPECT_EQ(phone->Reopen(), 1);
  EXPECT_EQ(fakedriver::TakeLog(), (Log{"close", "open 0"}));  // no callback stored yet
  phone->SetEventCallback(&Callback);
  EXPECT_EQ(fakedriver::TakeLog(), Log{"control 1"});
  d.callback = nullptr;
  // Only the next open fails. That Reopen must not register the callback, but must not forget it
  // either: the following Reopen registers it without another SetEventCallback.
  g_script.openResults = {0};
  EXPECT_EQ(phone->Reopen(), 0);
  EXPECT_EQ(d.callback, nullptr);
  EXPECT_EQ(phone->Reopen(), 1);
  EXPECT_EQ(d.callback, &Callback);
}

// Each operation sends one command and turns the driver's result into 1 or 0. RES_OK gives 1
// except for SendSms, where only RES_SMS_SENT does, so a plain OK counts as not sent.
TEST_F(PhoneInterfaceFixture, OperationsForwardOneDriverCommand) {
  using Op = int (CPhoneInterface::*)(PhoneRequest*);
  const struct {
    const char* name;
    Op op;
    // Matters to HangUpOrAnswer, which picks its command from it: 0 hangs up, 1 answers, and 2
    // sends nothing and returns 0.
    int32_t index;
    int command;  // 0: none sent
    DriverResult answer;
    int expected;
  } cases[] = {
      {"phonebook status", &CPhoneInterface::GetPhonebookStatus, 0, CMD_PB_STATUS, RES_OK, 1},
      {"phonebook status fails", &CPhoneInterface::GetPhonebookStatus, 0, CMD_PB_STATUS, RES_ERROR, 0},
      {"write logo", &CPhoneInterface::WriteLogo, 0, CMD_WRITE_LOGO, RES_OK, 1},
      {"read logo", &CPhoneInterface::ReadLogo, 0, CMD_READ_LOGO, RES_NOT_SUPPORTED, 0},
      {"write entry", &CPhoneInterface::WritePhonebookEntry, 0, CMD_PB_WRITE, RES_OK, 1},
      {"read entry", &CPhoneInterface::ReadPhonebookEntry, 0, CMD_PB_READ, RES_NO_ENTRY, 0},
      {"operator", &CPhoneInterface::GetOperator, 0, CMD_GET_OPERATOR, RES_OK, 1},
      {"read service centre", &CPhoneInterface::ReadServiceCentre, 0, CMD_SMSC_READ, RES_OK, 1},
      {"write service centre", &CPhoneInterface::WriteServiceCentre, 0, CMD_SMSC_WRITE, RES_TIMEOUT, 0},
      {"read message", &CPhoneInterface::ReadSms, 0, CMD_SMS_READ, RES_OK, 1},
      {"sent message", &CPhoneInterface::SendSms, 0, CMD_SMS_SEND, RES_SMS_SENT, 1},
      {"OK is not sent", &CPhoneInterface::SendSms, 0, CMD_SMS_SEND, RES_OK, 0},
      {"rejected message", &CPhoneInterface::SendSms, 0, CMD_SMS_SEND, RES_SMS_FAILED, 0},
      {"message count", &CPhoneInterface::GetSmsCount, 0, CMD_SMS_STATUS, RES_OK, 1},
      {"delete message", &CPhoneInterface::DeleteSms, 0, CMD_SMS_DELETE, RES_OK, 1},
      {"read ring tone", &CPhoneInterface::ReadRingtone, 0, CMD_READ_RINGTONE, RES_OK, 1},
      {"write ring tone", &CPhoneInterface::WriteRingtone, 0, CMD_WRITE_RINGTONE, RES_OK, 1},
      {"dial", &CPhoneInterface::Dial, 0, CMD_DIAL, RES_OK, 1},
      {"hang up", &CPhoneInterface::HangUpOrAnswer, 0, CMD_HANGUP, RES_OK, 1},
      {"answer", &CPhoneInterface::HangUpOrAnswer, 1, CMD_ANSWER, RES_OK, 1},
      {"neither", &CPhoneInterface::HangUpOrAnswer, 2, 0, RES_OK, 0},
  };
  fakedriver::Driver& d = OpenWith(12);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew in each round because the lambda refers to that round's c.
    g_script.execute = [&](DriverCommand, PhoneRequest*) { return c.answer; };
    d.lastRequest = nullptr;
    PhoneRequest request{};
    request.index = c.index;
    // unique_ptr has no ->* operator, hence the raw pointer. The members are named through
    // CPhoneInterface, and the call still lands in the implementation's override.
    EXPECT_EQ((phone.get()->*c.op)(&request), c.expected);
    // The log must hold this one line and nothing else. These operations begin and end no session
    // themselves; that is left to the caller.
    EXPECT_EQ(fakedriver::TakeLog(), c.command ? Log{"exec " + std::to_string(c.command)} : Log{});
    if (c.command) {
      EXPECT_EQ(d.lastRequest, &request);  // the caller's block, unchanged
    }
  }

  using Reserved = int (CPhoneInterface::*)();
  // The reserved entries answer 0 and send nothing even while a driver is open.
  for (Reserved r : {&CPhoneInterface::Reserved8, &CPhoneInterface::Reserved9,
                     &CPhoneInterface::Reserved10, &CPhoneInterface::Reserved11, &CPhoneInterface::Reserved12,
                     &CPhoneInterface::Reserved20, &CPhoneInterface::Reserved23, &CPhoneInterface::Reserved24,
                     &CPhoneInterface::Reserved25, &CPhoneInterface::Reserved26, &CPhoneInterface::Reserved39,
                     &CPhoneInterface::Reserved40})
    EXPECT_EQ((phone.get()->*r)(), 0);
  EXPECT_EQ(fakedriver::TakeLog(), Log{});
}

// SendAtCommand hands the driver's result code through unchanged, along with the reply buffer and
// the hook. Buffer and size travel as a pair: if either is missing, the driver gets neither.
TEST_F(PhoneInterfaceFixture, RawCommandsCarryTheReplySize) {
  fakedriver::Driver& d = OpenWith(12);
  auto hook = [](const char*, int32_t) -> int32_t { return 0; };
  char reply[64];
  g_script.rawResult = RES_ERROR;
  EXPECT_EQ(phone->SendAtCommand("AT+CSQ", reply, sizeof reply, hook), RES_ERROR);
  EXPECT_EQ(d.rawReply, reply);
  // The unary plus turns the captureless lambda into a plain function pointer, so that it can be
  // compared with the one the driver stored.
  EXPECT_EQ(d.rawHook, +hook);
  g_script.rawResult = RES_OK;
  EXPECT_EQ(phone->SendAtCommand("AT", nullptr, 64, nullptr), RES_OK);  // no buffer, no size
  EXPECT_EQ(phone->SendAtCommand("AT", reply, 0, nullptr), RES_OK);     // no room, no buffer
  EXPECT_EQ(d.rawReply, nullptr);
  // The last figure is the size the driver received. The second call passed 64 without a buffer,
  // so it arrives as 0.
  EXPECT_EQ(fakedriver::TakeLog(), (Log{"raw AT+CSQ 64", "raw AT 0", "raw AT 0"}));
}

TEST_F(PhoneInterfaceFixture, ObexSessionComesFromTheDriverControl) {
  OpenWith(12);
  // Only the address is used, as a handle to recognise. Nothing is read through it.
  static int session;
  g_script.obexSession = reinterpret_cast<intptr_t>(&session);
  EXPECT_EQ(reinterpret_cast<void*>(phone->GetObexSession()), &session);
  // The session value is still set in the script, so a null answer shows that the control's result
  // is checked before the value is used.
  g_script.controlResult = 0;
  EXPECT_EQ(phone->GetObexSession(), nullptr);
  EXPECT_EQ(fakedriver::TakeLog(), (Log{"control 255", "control 255"}));
}

TEST_F(PhoneInterfaceFixture, AbortFromAnotherThreadEndsALongRead) {
  fakedriver::Driver& d = OpenWith(12);
  std::atomic<bool> reading{false};
  // The range of 500 locations would keep the read going for long. The first location blocks until
  // the abort flag is set, so the read can end only through Abort.
  g_script.execute = [&](DriverCommand command, PhoneRequest* r) {
    if (command == CMD_PB_STATUS) {
      r->phonebookStatus->flags = PBS_RANGE_VALID;
      r->phonebookStatus->first = 1;
      r->phonebookStatus->last = 500;
      return RES_OK;
    }
    // Tells the main thread that the worker is inside the driver, so that Abort meets a running
    // read and does not come before it.
    reading = true;
    while (!d.aborted) platform::Clock::Sleep(1);
    return RES_ABORTED;
  };
  PhonebookList list{};
  PhoneRequest request{};
  request.phonebookList = &list;
  // Starts at a value the read does not return. A plain int is enough, as the main thread looks at
  // it only after the join.
  int result = -1;
  std::thread worker([&] { result = phone->ReadPhonebookMemory(&request, 0); });
  while (!reading) std::this_thread::yield();
  phone->Abort();
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(list.head, nullptr);
  Log log = fakedriver::TakeLog();
  EXPECT_EQ(log.back(), "end");  // the session is closed on the abort path too
  // Command 13 is the entry read. One such line means that the loop stopped at the aborted
  // location and did not go on to the next of the 500.
  EXPECT_EQ(std::count(log.begin(), log.end(), "exec 13"), 1);
}

// The phone takes one exchange at a time: another thread's session waits
// for the running one to end, and gives up when the user aborts.
TEST_F(PhoneInterfaceFixture, AnotherThreadsSessionWaitsForTheRunningOne) {
  OpenWith(12);
  // This session belongs to the main thread and stays open until the EndSession further down, so
  // both threads started below have to wait for it.
  ASSERT_EQ(phone->BeginSession(SESSION_PHONEBOOK, 0), 1);
  // Aborted while it waits: no session, nothing sent.
  std::atomic<int> waited{-1};
  // BeginSession blocks here, so the result stays -1 until an abort reaches the wait.
  std::thread poll([&] { waited = phone->BeginSession(SESSION_DIAL, 1); });
  // Until it has seen one (it may not be waiting yet at the first).
  while (waited == -1) {
    phone->Abort();
    std::this_thread::yield();
  }
  poll.join();
  EXPECT_EQ(waited, 0);
  Log log = fakedriver::TakeLog();
  // At least the begin and one abort. Checked with ASSERT because log[0] is read next.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "begin 1 0");
  // How many aborts it takes depends on timing, so they are counted against the log's size:
  // everything after the first line must be an abort, which leaves no room for a second begin.
  EXPECT_EQ(std::count(log.begin(), log.end(), "abort"), static_cast<long>(log.size()) - 1);
  // Waiting: it begins once the running session has ended.
  std::atomic<bool> asked{false};
  std::atomic<int> begun{-1};
  std::thread dial([&] {
    // Shows only that the thread has started. Whether it calls BeginSession before or after the
    // main thread's EndSession, the result and the log must be the same.
    asked = true;
    begun = phone->BeginSession(SESSION_DIAL, 1);
    if (begun == 1) phone->EndSession();
  });
  while (!asked) std::this_thread::yield();
  phone->EndSession();
  dial.join();
  EXPECT_EQ(begun, 1);
  // The "end" of the first session stands before the new begin. The earlier aborts have not
  // spoiled this wait.
  EXPECT_EQ(fakedriver::TakeLog(), (Log{"end", "begin 3 1", "end"}));
}

// A background read gives way: it is refused while another thread's
// session runs, and the one it runs is aborted when another thread wants
// the phone, which then begins once the read has ended.
TEST_F(PhoneInterfaceFixture, ABackgroundSessionGivesWay) {
  fakedriver::Driver& d = OpenWith(12);
  // The phone is free, so the background session starts like any other. The main thread plays the
  // background reader from here on.
  ASSERT_EQ(phone->BeginSessionIfFree(SESSION_DIAL, 0), 1);
  std::atomic<int> begun{-1};
  // Keeps the sync's session open until the main thread has made its refused attempt.
  std::atomic<bool> release{false};
  std::thread sync([&] {
    // This call does two things: it aborts the running background session and then waits for its
    // end. The test itself never calls Abort.
    begun = phone->BeginSession(SESSION_PHONEBOOK, 0);
    while (!release) std::this_thread::yield();
    if (begun == 1) phone->EndSession();
  });
  // The read sees the abort and ends; only then does the sync begin.
  while (!d.aborted) std::this_thread::yield();
  // Seeing the abort is not enough. The waiting thread may not begin until the reader has called
  // EndSession, so begun must still be -1.
  EXPECT_EQ(begun, -1);
  phone->EndSession();
  while (begun == -1) std::this_thread::yield();
  EXPECT_EQ(begun, 1);
  // Another thread's session runs: the next background read is refused at once.
  EXPECT_EQ(phone->BeginSessionIfFree(SESSION_DIAL, 0), 0);
  // Only now may the sync end its session. Released earlier, it could have left the phone free for
  // the background attempt above.
  release = true;
  sync.join();
  // The refused attempt leaves no line at all, neither a begin nor an abort: a background read
  // does not interrupt the other session. The single abort came from the sync.
  EXPECT_EQ(fakedriver::TakeLog(), (Log{"begin 3 0", "abort", "end", "begin 1 0", "end"}));
}

// The running session is inside the driver: another thread's close, reopen
// or open (which unloads the driver) never runs over it. After the wait it
// fails, leaves the driver as it is and says why; once the session ended it
// goes ahead.
TEST_F(PhoneInterfaceFixture, NoCloseReopenOrOpenRunsOverAnotherThreadsSession) {
  testsupport::ScaledTimeouts scaled;
  const struct {
    const char* name;
    std::function<int(CPhoneInterface&)> run;
  } cases[] = {
      {"close", [](CPhoneInterface& p) { return p.Close(); }},
      {"reopen", [](CPhoneInterface& p) { return p.Reopen(); }},
      {"open", [](CPhoneInterface& p) { return p.Open(CONNECTION_CABLE, kPort, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakedriver::Reset();
    fakedriver::Driver* d = &OpenWith(12);
    ASSERT_EQ(phone->BeginSession(SESSION_PHONEBOOK, 0), 1);
    // Clears any older note, so that the text found below must come from the refused call.
    platform::ClearPortOpenFailure();
    int result = -1;
    // Runs on a thread of its own because the refusal is for threads other than the one holding
    // the session.
    std::thread other([&] { result = c.run(*phone); });
    // The join comes while the session is still open, so the call must give up by itself after its
    // wait.
    other.join();
    EXPECT_EQ(result, 0);
    // Only the session's own begin: the refused call sent no close, open or create to the driver.
    EXPECT_EQ(fakedriver::TakeLog(), Log{"begin 1 0"});
    EXPECT_EQ(fakedriver::g_current, d);
    const auto note = platform::PortOpenFailureNote();
    EXPECT_NE(note.find("another operation is still using the phone"), std::string::npos) << note;
    phone->EndSession();
    // The same call with the session gone must succeed, which shows that the refusal left nothing
    // blocked behind it.
    std::thread after([&] { result = c.run(*phone); });
    after.join();
    EXPECT_EQ(result, 1);
  }
}

// Going away, the interface ends a session another thread runs inside the
// driver and waits for it before the driver and its library go.
TEST_F(PhoneInterfaceFixture, GoingAwayEndsAndAwaitsAnotherThreadsSession) {
  testsupport::ScaledTimeouts scaled;
  fakedriver::Driver& d = OpenWith(12);
  std::atomic<bool> reading{false};
  // Answers every command alike, so the read already hangs in its first one, the status query.
  g_script.execute = [&](DriverCommand, PhoneRequest*) {
    reading = true;
    // Until aborted, or until the driver was closed under it.
    for (;;) {
      if (d.aborted) return RES_ABORTED;
      // A way out for the wrong order: if the driver were closed before the session ended, the
      // worker would return and the order checks below would fail, instead of the test hanging.
      if (!fakedriver::LogLines("close").empty()) return RES_ERROR;
      std::this_thread::yield();
    }
  };
  PhonebookList list{};
  PhoneRequest request{};
  request.phonebookList = &list;
  std::thread worker([&] { (void)phone->ReadPhonebookMemory(&request, 0); });
  while (!reading) std::this_thread::yield();
  // By the time reading is set the worker has fetched the pointer from phone, so the reset does
  // not race with it. The destructor must not return while the worker is still inside the driver.
  phone.reset();
  worker.join();
  Log log = fakedriver::TakeLog();
  // Position of the first such line. A missing line gets log.size(), which the ASSERT below rules
  // out for the abort.
  const auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
  ASSERT_LT(at("abort"), static_cast<long>(log.size()));
  EXPECT_LT(at("abort"), at("end"));
  EXPECT_LT(at("end"), at("close"));
  EXPECT_LT(at("close"), at("destroy 12"));
}

}  // namespace
