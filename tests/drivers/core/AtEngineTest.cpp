// The AT engine against a scripted phone (FakeTransport).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/HexText.h"
#include "drivers/core/dATCmd.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/Clock.h"
#include "platform/core/Registry.h"
#include "tests/drivers/core/DialRefusals.h"
#include "tests/drivers/core/FakeTransport.h"
#include "tests/support/ScaledTimeouts.h"
#include "tests/support/TestSupport.h"

namespace {

std::mutex g_eventsMutex;
std::vector<DriverEvent> g_events;
std::vector<std::string> g_callerNumbers;

int32_t CollectEvent(DriverEvent* e) {
  std::lock_guard<std::mutex> lock(g_eventsMutex);
  g_events.push_back(*e);
  if (e->code == EV_CALLER_ID) g_callerNumbers.emplace_back(reinterpret_cast<const char*>(e->data));
  return 0;
}

std::vector<DriverEvent> Events(int code) {
  std::lock_guard<std::mutex> lock(g_eventsMutex);
  std::vector<DriverEvent> out;
  for (const auto& e : g_events)
    if (e.code == code) out.push_back(e);
  return out;
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// A received message "Hell" from +123: service centre (9 octets), then a
// TPDU of 19 octets.
const std::string kDeliverPdu = "08919471016700000004039121F300001230405060700004C8329BFD";

// Waits (generously) until the phone was sent a line beginning with prefix.
bool WaitForWrite(FakeTransport& phone, const std::string& prefix) {
  return testsupport::WaitUntil([&] {
    for (const auto& w : phone.Written())
      if (StartsWith(w, prefix)) return true;
    return false;
  });
}

class AtEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetScale(0.01);
    dATCmd::resetProcessState();
    {
      std::lock_guard<std::mutex> lock(g_eventsMutex);
      g_events.clear();
      g_callerNumbers.clear();
    }
    profile.Protocol = PROTOCOL_AT;
    profile.ProfileID = 201;
    std::strcpy(profile.PhonebookCharSet, "=\"UCS2\"");
    profile.SetPDUMode = 1;
    profile.ConnectionType = CONNECTION_CABLE;
    engine = std::make_unique<dATCmd>(&profile);
    engine->attachTransport(&phone);
    engine->setEventCallback(&CollectEvent);
  }
  void TearDown() override {
    phone.disconnect();
    engine.reset();
    platform::Clock::SetScale(1);
  }

  // Answers commands by their text; everything else gets "OK".
  void Answer(std::vector<std::pair<std::string, std::string>> table) {
    phone.responder = [table](const std::string& w) -> std::optional<std::string> {
      for (const auto& [prefix, answer] : table)
        if (StartsWith(w, prefix)) return answer;
      return std::nullopt;
    };
  }
  // The fake phone answers at once; at full clock scale a busy machine
  // cannot make its answer to the first "AT" look missed.
  void Connect() {
    double scale = platform::Clock::Scale();
    platform::Clock::SetScale(1);
    int connected = engine->connect(0);
    platform::Clock::SetScale(scale);
    ASSERT_EQ(connected, 1);
    phone.ClearWritten();
  }
  DriverResult Run(DriverCommand c, PhoneRequest& r) { return engine->execute(c, &r); }
  bool Sent(const std::string& prefix) {
    for (const auto& w : phone.Written())
      if (StartsWith(w, prefix)) return true;
    return false;
  }

  PhoneProfile profile{};
  FakeTransport phone;
  std::unique_ptr<dATCmd> engine;
};

TEST_F(AtEngine, FinalResponsesAndWhatIsNotOne) {
  testsupport::ScaledTimeouts scaled;
  Connect();
  const struct {
    const char* answer;
    int result;
  } cases[] = {
      {"\r\nOK\r\n", RES_OK},
      {"0\r", RES_OK},  // numeric mode, no LF after "0" except the next line's
      {"\r\nERROR\r\n", RES_ERROR},
      {"4\r\n", RES_ERROR},
      {"\r\n+CMS ERROR: 500\r\n", RES_ERROR},
      {"\r\n+CME ERROR: 10\r\n", RES_ERROR},
      {"\r\nERROR \r\n", RES_TIMEOUT},  // six bytes: not a final response
      {"\r\n+CME ERROR\r\n", RES_TIMEOUT},
  };
  for (const auto& c : cases) {
    std::string answer = c.answer;
    if (answer == "0\r") answer = "0\r\n";
    Answer({{"AT+CSQ", answer}, {"AT\r", "\r\nOK\r\n"}});
    EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), c.result) << c.answer;
  }
}

TEST_F(AtEngine, SilenceTimesOutAndEachLineRestartsTheCount) {
  testsupport::ScaledTimeouts scaled;
  Connect();
  Answer({{"AT+CPBR", ""}, {"AT+CSQ", ""}});
  uint64_t t0 = platform::Clock::TickCount64();
  PhonebookRecord rec{};
  rec.memory = MEM_SM;
  rec.location = 1;
  PhoneRequest r{};
  r.phonebookRecord = &rec;
  // The read is answered by nothing at all: a time-out after 10 s.
  Answer({{"AT+CPBS", "\r\nOK\r\n"}, {"AT+CPBR", ""}});
  EXPECT_EQ(Run(CMD_PB_READ, r), RES_TIMEOUT);
  uint64_t t1 = platform::Clock::TickCount64();
  EXPECT_GE(t1 - t0, 10000u);
  Answer({{"AT+CSQ", ""}});
  EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), RES_TIMEOUT);
  EXPECT_GE(platform::Clock::TickCount64() - t1, 5000u);
}

TEST_F(AtEngine, LinesArrivingDuringTheWaitKeepItGoing) {
  testsupport::ScaledTimeouts scaled;
  Connect();
  // Entry lines 3.5 s apart, then OK after 14 s: past the 10 s of allowed
  // silence, which each line restarts. The clock runs slow enough that a
  // loaded machine keeps the lines well inside the silence.
  platform::Clock::SetScale(0.1);
  Answer({{"AT+CPBR=", ""}});
  std::thread phoneSide([&] {
    ASSERT_TRUE(WaitForWrite(phone, "AT+CPBR="));
    for (int i = 1; i <= 4; ++i) {
      platform::Clock::Sleep(3500);
      phone.Inject("\r\n+CPBR: " + std::to_string(i) + ",\"1\",129,\"A\"\r\n");
    }
    phone.Inject("\r\nOK\r\n");
  });
  PhonebookList list{};
  list.memory = MEM_SM;
  list.first = 1;
  list.last = 4;
  PhoneRequest r{};
  r.phonebookList = &list;
  uint64_t t0 = platform::Clock::TickCount64();
  EXPECT_EQ(Run(CMD_PB_READ_RANGE, r), RES_OK);
  EXPECT_GE(platform::Clock::TickCount64() - t0, 14000u);
  phoneSide.join();
  int n = 0;
  for (PhonebookRecord* e = list.head; e; e = e->next) ++n;
  EXPECT_EQ(n, 4);
  FreePhonebookList(list);
  platform::Clock::SetScale(0.01);
}

// The command was given up (its time ran out, or the user aborted it) and
// the phone answers it late: that answer is no answer to the next command.
TEST_F(AtEngine, LateAnswerOfACommandGivenUpDoesNotShiftLaterAnswers) {
  testsupport::ScaledTimeouts scaled;
  for (bool aborted : {false, true}) {
    SCOPED_TRACE(aborted ? "aborted" : "timed out");
    Connect();
    std::atomic<int> csq{0};
    phone.responder = [&](const std::string& w) -> std::optional<std::string> {
      if (StartsWith(w, "AT+CSQ")) {
        if (++csq > 1) return "\r\nERROR\r\n";
        if (aborted) engine->abort();
        return "";
      }
      // The phone finally answers the first +CSQ, then the probe.
      if (w == "AT\r\n") return "\r\n+CSQ: 20,99\r\n\r\nOK\r\n\r\nOK\r\n";
      return std::nullopt;
    };
    EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), aborted ? RES_ABORTED : RES_TIMEOUT);
    engine->clearAbort();
    // The probe's short quiet between the late answers runs in real time: on
    // the scaled clock it is a few milliseconds, which a busy machine's reader
    // thread may miss between two lines of one answer.
    platform::Clock::SetScale(1);
    EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), RES_ERROR);
    platform::Clock::SetScale(0.01);
    // A final response nobody waits for is dropped as well.
    phone.Inject("\r\nOK\r\n");
    phone.Drain();
    Answer({{"AT+CSQ", "\r\nERROR\r\n"}});
    EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), RES_ERROR);
  }
}

TEST_F(AtEngine, InitialisationTranscripts) {
  constexpr uint32_t kNoLevel = 0xFFFFFFFF;
  const struct {
    const char* name;
    uint32_t errorLevel;
    bool echo, cnmi, cnmi31, pduRefused;
    std::vector<std::string> expected;
  } cases[] = {
      {"plain", 0, false, false, false, false,
       {"AT\r\n", "AT+CSCS=?;+CSCS=\"UCS2\"\r\n", "ATE0+CMEE=0;+CMGF=0;+CLIP=1\r\n"}},
      {"echo, error level 5, new-message indication", 5, true, true, false, false,
       {"AT\r\n", "AT+CSCS=?;+CSCS=\"UCS2\"\r\n", "ATE1+CMEE=2;+CMGF=0;+CLIP=1\r\n", "AT+CNMI=2,1\r\n"}},
      {"prefers 3,1 which fails", 1, false, true, true, false,
       {"AT\r\n", "AT+CSCS=?;+CSCS=\"UCS2\"\r\n", "ATE0+CMEE=1;+CMGF=0;+CLIP=1\r\n", "AT+CNMI=3,1\r\n",
        "AT+CNMI=2,1\r\n"}},
      // The line refused, each command goes alone: the refusal is PDU mode's.
      {"no PDU mode", 0, false, false, false, true,
       {"AT\r\n", "AT+CSCS=?;+CSCS=\"UCS2\"\r\n", "ATE0+CMEE=0;+CMGF=0;+CLIP=1\r\n", "ATE0\r", "AT+CMEE=0\r\n",
        "AT+CMGF=0\r\n", "AT+CLIP=1\r\n"}},
      {"no error level set: numeric errors", kNoLevel, false, false, false, false,
       {"AT\r\n", "AT+CSCS=?;+CSCS=\"UCS2\"\r\n", "ATE0+CMEE=1;+CMGF=0;+CLIP=1\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dATCmd::resetProcessState();
    dRegKey key(u"SOFTWARE\\Kelto\\Dorsan");
    if (c.errorLevel == kNoLevel) {
      auto& reg = platform::Registry::Instance();
      if (auto id = reg.OpenKey(u"SOFTWARE\\Kelto\\Dorsan")) (void)reg.DeleteValue(*id, u"ErrorLevel");  // may be missing
    } else {
      key.setDword(u"ErrorLevel", c.errorLevel);
    }
    key.setDword(u"EchoOn", c.echo);
    profile.NewMessageIndication = c.cnmi;
    profile.PreferCnmi31 = c.cnmi31;
    Answer({{"AT+CNMI=3,1", "\r\nERROR\r\n"}, {"AT+CMGF=0", c.pduRefused ? "\r\nERROR\r\n" : "\r\nOK\r\n"}});
    phone.ClearWritten();
    ASSERT_EQ(engine->connect(0), 1);
    std::vector<std::string> w = phone.Written();
    // Only the initialisation after the first "AT" is compared.
    auto first = std::find(w.begin(), w.end(), "AT\r\n");
    ASSERT_NE(first, w.end());
    std::vector<std::string> tail(first, w.end());
    tail.erase(tail.begin() + 1, std::find(tail.begin(), tail.end(), "AT+CSCS=?;+CSCS=\"UCS2\"\r\n"));
    EXPECT_EQ(tail, c.expected);
    EXPECT_EQ(engine->textModeForced(), c.pduRefused);
    EXPECT_EQ(profile.Ucs2Active, 1);
  }
}

TEST_F(AtEngine, SplitWakeUpOnlyUntilAnIrComLinkOrAPlainBluetoothLink) {
  testsupport::ScaledTimeouts scaled;
  platform::Clock::SetScale(1);  // every "AT" here is answered: no wait may run out on a busy machine
  profile.ConnectionType = CONNECTION_BLUETOOTH;
  dRegKey(u"SOFTWARE\\Drivers\\Tactel").setDword(u"Bluetooth", 1);
  ASSERT_EQ(engine->connect(1), 1);
  std::vector<std::string> w = phone.Written();
  ASSERT_GE(w.size(), 5u);
  EXPECT_EQ(w[0], "A");
  EXPECT_EQ(w[1], "T");
  EXPECT_EQ(w[2], "\r");
  EXPECT_EQ(w[3], "\n");

  profile.ConnectionType = CONNECTION_IRCOMM;
  phone.ClearWritten();
  ASSERT_EQ(engine->connect(1), 1);
  EXPECT_EQ(phone.Written(), std::vector<std::string>{"AT\r\n"});

  profile.ConnectionType = CONNECTION_BLUETOOTH;  // Tactel or not, never again
  phone.ClearWritten();
  ASSERT_EQ(engine->connect(1), 1);
  EXPECT_EQ(phone.Written(), std::vector<std::string>{"AT\r\n"});
}

TEST_F(AtEngine, PlainAtFirstAndTheSplitWakeUpOnlyWhenItIsNotAnswered) {
  testsupport::ScaledTimeouts scaled;
  // The first "AT" waits a second of clock time; at full scale a busy
  // machine cannot make an answered one look missed.
  platform::Clock::SetScale(1);
  ASSERT_EQ(engine->connect(1), 1);  // a cable link: one exchange
  EXPECT_EQ(phone.Written(), std::vector<std::string>{"AT\r\n"});

  std::atomic<int> plain{0};
  phone.responder = [&](const std::string& w) -> std::optional<std::string> {
    if (w == "AT\r\n" && ++plain == 1) return "";  // asleep: misses the first
    return std::nullopt;
  };
  phone.ClearWritten();
  ASSERT_EQ(engine->connect(1), 1);
  std::vector<std::string> w = phone.Written();
  ASSERT_GE(w.size(), 5u);
  EXPECT_EQ(w[0], "AT\r\n");
  EXPECT_EQ((std::vector<std::string>{w[1], w[2], w[3], w[4]}), (std::vector<std::string>{"A", "T", "\r", "\n"}));

  // Once the split form is known not to be needed, a missed "AT" is waited
  // for in full and fails the connection without it.
  profile.ConnectionType = CONNECTION_IRCOMM;
  ASSERT_EQ(engine->connect(1), 1);
  profile.ConnectionType = CONNECTION_CABLE;
  Answer({{"AT", ""}});
  phone.ClearWritten();
  platform::Clock::SetScale(0.01);  // this wait is meant to run out
  EXPECT_EQ(engine->connect(1), 0);
  EXPECT_EQ(phone.Written(), std::vector<std::string>{"AT\r\n"});
}

TEST_F(AtEngine, NoAnswerToTheFirstAtFailsTheConnection) {
  testsupport::ScaledTimeouts scaled;
  Answer({{"AT", ""}, {"A", ""}});
  EXPECT_EQ(engine->connect(0), 0);
  EXPECT_FALSE(engine->isConnected());
  EXPECT_EQ(Events(EV_LINK_CLOSED).size(), 1u);
}

struct CpbrCase {
  const char* name;
  const char* charset;  // profile's
  bool ucs2;            // the phone was told the profile's set
  bool binary;
  std::string line;
  const char* number;
  std::u16string text;
  int location = 0;  // 0: not checked
};

TEST_F(AtEngine, PhonebookEntryLines) {
  const CpbrCase cases[] = {
      {"gsm with @ and extension", "=\"UCS2\"", false, false,
       std::string("+CPBR: 1,\"13800\",145,\"A") + '\0' + "B\x1B\x65\"", "+13800", u"A@B€"},
      {"quotes inside the name", "=\"UCS2\"", false, false, "+CPBR: 2,\"+4917\",145,\"Say \"hi\"\"", "+4917", u"Say \"hi\""},
      {"ucs2 hex", "=\"UCS2\"", true, false, "+CPBR: 3,\"0301\",129,\"041604430020041A\"", "0301", u"Жу К"},
      {"hex gsm", "=\"HEX\"", true, true, "+CPBR: 3,\"1\",129,\"41421B65\"", "1", u"AB€"},
      {"hex not a multiple of four, utf-8", "=\"UTF-8\"", true, false, "+CPBR: 4,\"1\",129,\"Jürgen\"", "1", u"Jürgen"},
      {"hex not a multiple of four, ucs2", "=\"UCS2\"", true, false, "+CPBR: 4,\"1\",129,\"ABCDE\"", "1", u""},
      {"number too long for the field", "=\"UCS2\"", false, false,
       "+CPBR: 5,\"" + std::string(80, '7') + "\",129,\"x\"", "777777777777777777777777777777777777777777777777", u"x"},
      {"ucs2 number", "=\"UCS2\"", true, false,
       "+CPBR: 6,\"002B00340039003100370031\",145,\"0042006F0062\"", "+49171", u"Bob", 6},
      {"ucs2 number without its plus, type 145", "=\"UCS2\"", true, false,
       "+CPBR: 6,\"00340039\",145,\"0042\"", "+49", u"B", 6},
      {"plain number while ucs2 is selected", "=\"UCS2\"", true, false,
       "+CPBR: 7,\"+4917\",145,\"0042\"", "+4917", u"B", 7},
      {"hex digits that decode to no dial string stay", "=\"UCS2\"", true, false,
       "+CPBR: 7,\"12345678\",129,\"0042\"", "12345678", u"B", 7},
      {"ucs2 number of 48 digits", "=\"UCS2\"", true, false,
       "+CPBR: 8,\"" + [] { std::string h; for (int i = 0; i < 48; ++i) h += "0039"; return h; }() + "\",129,\"0042\"",
       "999999999999999999999999999999999999999999999999", u"B", 8},
      {"gsm number is never decoded", "=\"UCS2\"", false, false,
       "+CPBR: 8,\"00310032\",129,\"x\"", "00310032", u"x", 8},
      {"fields after the name", "=\"UCS2\"", false, false,
       "+CPBR: 9,\"+3123\",145,\"Bob\",0,\"Family\",\"08/07/04\",\"17:24:55\"", "+3123", u"Bob", 9},
      {"fields after a ucs2 name", "=\"UCS2\"", true, false,
       "+CPBR: 9,\"+3123\",145,\"0042006F0062\",0,\"0046\",\"08/07/04\"", "+3123", u"Bob", 9},
      {"quoted name with a comma and fields after it", "=\"UCS2\"", false, false,
       "+CPBR: 10,\"1\",129,\"Say \"hi\" to Bob, Jr\",1", "1", u"Say \"hi\" to Bob, Jr", 10},
      {"empty field before the number", "=\"UCS2\"", false, false,
       "+CPBR: 1,,\"+3123456\",145,\"Mama\",0,\"\"", "+3123456", u"Mama", 1},
      {"empty field before a ucs2 number", "=\"UCS2\"", true, false,
       "+CPBR: 11,,\"002B0033\",145,\"004D\"", "+3", u"M", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(profile.PhonebookCharSet, c.charset);
    profile.PhonebookBinary = c.binary;
    dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"UnicodePB", c.ucs2 ? 1 : 0);
    Answer({});
    ASSERT_EQ(engine->connect(1), 1);
    // Quick connect skips the character set: tell the phone now.
    profile.Ucs2Supported = 1;
    profile.Ucs2Active = 0;
    engine->setUcs2(c.ucs2 ? 1 : 0);
    Answer({{"AT+CPBR=", "\r\n" + c.line + "\r\n\r\nOK\r\n"}});
    PhonebookRecord rec{};
    rec.memory = MEM_SM;
    rec.location = 1;
    PhoneRequest r{};
    r.phonebookRecord = &rec;
    ASSERT_EQ(Run(CMD_PB_READ, r), RES_OK);
    EXPECT_STREQ(rec.number, c.number);
    EXPECT_EQ(std::u16string(rec.name), c.text);
    if (c.location) {
      EXPECT_EQ(rec.location, c.location);
    }
  }
}

TEST_F(AtEngine, PhonebookReadOfAnEmptyLocationAndAFailedSelection) {
  Connect();
  Answer({{"AT+CPBR=", "\r\nOK\r\n"}});
  PhonebookRecord rec{};
  rec.memory = MEM_SM;
  rec.location = 7;
  PhoneRequest r{};
  r.phonebookRecord = &rec;
  EXPECT_EQ(Run(CMD_PB_READ, r), RES_NO_ENTRY);
  EXPECT_EQ(Run(CMD_PB_READ, r), RES_NO_ENTRY);
  auto ev = Events(CMD_PB_READ);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].counter, 1);
  EXPECT_EQ(ev[1].counter, 1);  // the empty read took the count back

  // The phone memory cannot be selected: no read from the SIM instead.
  Answer({{"AT+CPBS=\"ME\"", "\r\n+CME ERROR: 3\r\n"}});
  phone.ClearWritten();
  rec.memory = MEM_ME;
  EXPECT_EQ(Run(CMD_PB_READ, r), RES_ERROR);
  EXPECT_FALSE(Sent("AT+CPBR"));
}

TEST_F(AtEngine, PhonebookStatusAndRange) {
  Connect();
  Answer({{"AT+CPBS?", "\r\n+CPBS: \"SM\",3,250\r\n\r\nOK\r\n"}, {"AT+CPBR=?", "\r\n+CPBR: (1-250),40,14\r\n\r\nOK\r\n"},
          {"AT+CPBR=001,003", "\r\n+CPBR: 1,\"111\",129,\"A\"\r\n+CPBR: 3,\"333\",129,\"C\"\r\n\r\nOK\r\n"}});
  PhonebookStatus st{};
  st.memory = MEM_SM;
  PhoneRequest r{};
  r.phonebookStatus = &st;
  ASSERT_EQ(Run(CMD_PB_STATUS, r), RES_OK);
  EXPECT_EQ(st.flags, PBS_COUNTS_VALID | PBS_RANGE_VALID);
  EXPECT_EQ(st.used, 3);
  EXPECT_EQ(st.free, 247);
  EXPECT_EQ(st.first, 1);
  EXPECT_EQ(st.last, 250);
  EXPECT_EQ(st.maxNumberLength, 40);
  EXPECT_EQ(st.maxNameLength, 14);

  PhonebookList list{};
  list.memory = MEM_SM;
  list.first = 1;
  list.last = 3;
  PhoneRequest lr{};
  lr.phonebookList = &list;
  ASSERT_EQ(Run(CMD_PB_READ_RANGE, lr), RES_OK);
  ASSERT_NE(list.head, nullptr);
  EXPECT_EQ(list.head->location, 1);
  EXPECT_EQ(list.tail->location, 3);
  EXPECT_EQ(list.head->next, list.tail);
  EXPECT_EQ(list.tail->memory, MEM_SM);
  auto range = Events(EV_PB_RANGE);  // the command's start, then one per entry
  ASSERT_EQ(range.size(), 3u);
  EXPECT_EQ(range[2].counter, 2);
  EXPECT_EQ(range[2].flags, EVF_COUNTER);
  FreePhonebookList(list);

  // Without counts, the range gives the total; a failed test command does
  // not make the next entry line a range answer.
  Answer({{"AT+CPBS?", "\r\n+CPBS: \"SM\"\r\n\r\nOK\r\n"}, {"AT+CPBR=?", "\r\nERROR\r\n"},
          {"AT+CPBR=005", "\r\n+CPBR: 5,\"555\",129,\"E\"\r\n\r\nOK\r\n"}});
  {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_events.clear();
  }
  Answer({{"AT+CPBS?", "\r\n+CPBS: \"SM\"\r\n\r\nOK\r\n"}, {"AT+CPBR=?", "\r\n+CPBR: (5-254),40,14\r\n\r\nOK\r\n"}});
  st = PhonebookStatus{};
  st.memory = MEM_SM;
  ASSERT_EQ(Run(CMD_PB_STATUS, r), RES_OK);
  EXPECT_EQ(st.flags, PBS_RANGE_VALID);
  auto totals = Events(EV_PB_STATUS);
  ASSERT_EQ(totals.size(), 2u);  // the +CPBS answer without counts, then the range
  EXPECT_EQ(totals[0].total, -1);
  EXPECT_EQ(totals[1].total, 250);
  EXPECT_EQ(totals[1].flags, EVF_TOTAL);

  Answer({{"AT+CPBS?", "\r\n+CPBS: \"SM\"\r\n\r\nOK\r\n"}, {"AT+CPBR=?", "\r\nERROR\r\n"},
          {"AT+CPBR=005", "\r\n+CPBR: 5,\"555\",129,\"E\"\r\n\r\nOK\r\n"}});
  st = PhonebookStatus{};
  st.memory = MEM_SM;
  EXPECT_EQ(Run(CMD_PB_STATUS, r), RES_ERROR);
  EXPECT_EQ(st.flags & PBS_COUNTS_VALID, 0);
  PhonebookRecord rec{};
  rec.memory = MEM_SM;
  rec.location = 5;
  PhoneRequest er{};
  er.phonebookRecord = &rec;
  ASSERT_EQ(Run(CMD_PB_READ, er), RES_OK);
  EXPECT_STREQ(rec.number, "555");
  EXPECT_EQ(rec.location, 5);
}

TEST_F(AtEngine, PhonebookWrites) {
  Connect();
  struct Case {
    const char* name;
    std::u16string text;
    const char* number;
    const char* limits;  // the answer to +CPBR=?
    std::string expected;  // the +CPBW line; empty: refused without sending
    int result;
    bool ucs2 = true;  // the phone's UCS2 is in use
  } cases[] = {
      // "@" is the GSM zero byte, which a phone may drop from its line.
      {"gsm name with @", u"A@B", "+4917", "+CPBR: (1-250),40,14",
       "AT+CPBW=001,\"+4917\",145,\"004100400042\"\r\n", RES_OK},
      {"ucs2 name, phone switched", u"Жук", "0301", "+CPBR: (1-250),40,14",
       "AT+CPBW=001,\"0301\",129,\"04160443043A\"\r\n", RES_OK},
      {"name cut to the text length", u"ABCDEFGHIJ", "12345", "+CPBR: (1-250),5,4",
       "AT+CPBW=001,\"12345\",129,\"ABCD\"\r\n", RES_OK},
      // A cut number dials someone else: refused whole, the "+" no digit.
      {"number over the number length", u"AB", "123456", "+CPBR: (1-250),5,4", "", RES_WRITE_FAILED},
      {"international number at the number length", u"AB", "+12345", "+CPBR: (1-250),5,4",
       "AT+CPBW=001,\"+12345\",145,\"AB\"\r\n", RES_OK},
      {"service code before the plus", u"AB", "*31#+4917", "+CPBR: (1-250),40,14",
       "AT+CPBW=001,\"*31#+4917\",145,\"AB\"\r\n", RES_OK},
      {"no lengths in the range answer", u"ABCDEFGHIJKLMNOP", "1", "+CPBR: (1-250)",
       "AT+CPBW=001,\"1\",129,\"ABCDEFGHIJKL\"\r\n", RES_OK},
      // What matters is the bytes on the line, not the characters.
      {"quote in the name goes out as hex", u"A\"B", "1", "+CPBR: (1-250),40,14",
       "AT+CPBW=001,\"1\",129,\"004100220042\"\r\n", RES_OK},
      // Without the phone's UCS2 in use, such a name goes in UCS2 for its entry.
      {"quote in the name without ucs2", u"A\"B", "1", "+CPBR: (1-250),40,14",
       "AT+CPBW=001,\"1\",129,\"004100220042\"\r\n", RES_OK, false},
      {"greek Xi is Ctrl-Z in gsm", u"AΞ", "1", "+CPBR: (1-250),40,14",
       "AT+CPBW=001,\"1\",129,\"0041039E\"\r\n", RES_OK},
      {"greek Xi without ucs2", u"AΞ", "1", "+CPBR: (1-250),40,14", "AT+CPBW=001,\"1\",129,\"0041039E\"\r\n",
       RES_OK, false},
      {"extension character begins with ESC in gsm", u"5€", "1", "+CPBR: (1-250),40,14",
       "AT+CPBW=001,\"1\",129,\"003520AC\"\r\n", RES_OK},
      {"extension character without ucs2", u"[x]", "1", "+CPBR: (1-250),40,14",
       "AT+CPBW=001,\"1\",129,\"005B0078005D\"\r\n", RES_OK, false},
      {"gsm @ without ucs2", u"@", "1", "+CPBR: (1-250),40,14", "AT+CPBW=001,\"1\",129,\"0040\"\r\n", RES_OK, false},
      {"gsm backspace \u00F2 without ucs2", u"B\u00F2b", "1", "+CPBR: (1-250),40,14",
       "AT+CPBW=001,\"1\",129,\"004200F20062\"\r\n", RES_OK, false},
      {"gsm DEL \u00E0 without ucs2", u"\u00E0", "1", "+CPBR: (1-250),40,14", "AT+CPBW=001,\"1\",129,\"00E0\"\r\n",
       RES_OK, false},
      {"plain gsm without ucs2", u"Bob", "1", "+CPBR: (1-250),40,14", "AT+CPBW=001,\"1\",129,\"Bob\"\r\n", RES_OK,
       false},
      {"form feed is refused", u"A\fB", "1", "+CPBR: (1-250),40,14", "", RES_WRITE_FAILED},
      {"line end in the name", u"A\r\nATD1", "1", "+CPBR: (1-250),40,14", "", RES_WRITE_FAILED},
      {"number that is no dial string", u"A", "1\";ATD2", "+CPBR: (1-250),40,14", "", RES_WRITE_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    phone.disconnect();  // the old engine takes no more bytes once it is gone
    engine = std::make_unique<dATCmd>(&profile);  // limits are learnt afresh
    engine->attachTransport(&phone);
    Connect();
    if (!c.ucs2) engine->setUcs2(0);
    Answer({{"AT+CPBR=?", std::string("\r\n") + c.limits + "\r\n\r\nOK\r\n"}});
    PhonebookRecord rec{};
    rec.memory = MEM_SM;
    rec.location = 1;
    std::memcpy(rec.name, c.text.c_str(), (c.text.size() + 1) * 2);
    std::strcpy(rec.number, c.number);
    PhoneRequest r{};
    r.phonebookRecord = &rec;
    EXPECT_EQ(Run(CMD_PB_WRITE, r), c.result);
    std::string cpbw;
    for (const auto& w : phone.Written())
      if (StartsWith(w, "AT+CPBW")) cpbw = w;
    EXPECT_EQ(cpbw, c.expected);
    engine->setUcs2(1);
  }
  // A deleted entry sends only its location.
  PhonebookRecord del{};
  del.memory = MEM_SM;
  del.location = 9;
  del.deleted = 1;
  std::strcpy(del.number, "123");
  PhoneRequest r{};
  r.phonebookRecord = &del;
  phone.ClearWritten();
  EXPECT_EQ(Run(CMD_PB_WRITE, r), RES_OK);
  EXPECT_EQ(phone.Written().back(), "AT+CPBW=009\r\n");
}

TEST_F(AtEngine, CharacterSetFollowsWhatThePhoneWasLastTold) {
  Connect();  // told "UCS2" at initialisation
  PhonebookRecord rec{};
  rec.memory = MEM_SM;
  rec.location = 1;
  std::memcpy(rec.name, u"Bob", 8);
  std::strcpy(rec.number, "1");
  PhoneRequest r{};
  r.phonebookRecord = &rec;
  ASSERT_EQ(Run(CMD_PB_WRITE, r), RES_OK);
  EXPECT_TRUE(Sent("AT+CSCS=\"GSM\""));  // a GSM name goes out in GSM
  // The next read asks for UCS-2 again, so its hex name is read as hex.
  Answer({{"AT+CPBR=001", "\r\n+CPBR: 1,\"1\",129,\"0416\"\r\n\r\nOK\r\n"}});
  phone.ClearWritten();
  PhonebookRecord back{};
  back.memory = MEM_SM;
  back.location = 1;
  PhoneRequest br{};
  br.phonebookRecord = &back;
  ASSERT_EQ(Run(CMD_PB_READ, br), RES_OK);
  EXPECT_TRUE(Sent("AT+CSCS=\"UCS2\""));
  EXPECT_EQ(std::u16string(back.name), u"Ж");
  // Asked twice in a row, the phone is told once.
  phone.ClearWritten();
  ASSERT_EQ(Run(CMD_PB_READ, br), RES_OK);
  EXPECT_FALSE(Sent("AT+CSCS"));
}

TEST_F(AtEngine, OperatorAndServiceCentre) {
  Connect();
  const struct {
    const char* answer;
    int result;
    const char* code;
  } ops[] = {
      {"\r\n+COPS: 0,2,\"310410\"\r\n\r\nOK\r\n", RES_OK, "310 410"},
      {"\r\n+COPS: 0,2,\"26201\"\r\n\r\nOK\r\n", RES_OK, "262 01"},
      {"\r\n+COPS: 0,0,\"A very long operator name\"\r\n\r\nOK\r\n", RES_OK, "A v"},
      {"\r\n+COPS: 2\r\n\r\nOK\r\n", RES_OK, ""},
      {"\r\n+CME ERROR: 30\r\n", RES_ERROR, ""},
  };
  for (const auto& c : ops) {
    Answer({{"AT+COPS?", c.answer}});
    OperatorInfo op{};
    PhoneRequest r{};
    r.operatorInfo = &op;
    EXPECT_EQ(Run(CMD_GET_OPERATOR, r), c.result) << c.answer;
    EXPECT_EQ(std::string(op.code).substr(0, 3), std::string(c.code).substr(0, 3)) << c.answer;
    if (c.result == RES_OK && std::strlen(c.code) > 3) {
      EXPECT_STREQ(op.code, c.code);
    }
  }
  // Cell identity and location area from +CREG's location form, which the
  // phone is switched to for the read and back afterwards.
  const struct {
    const char* creg;
    const char* area;
    const char* cell;
  } regs[] = {
      {"\r\n+CREG: 2,1,\"00C3\",\"A1B2\"\r\n\r\nOK\r\n", "00C3", "A1B2"},
      {"\r\n+CREG: 0,1\r\n\r\nOK\r\n", "", ""},
      {"\r\n+CME ERROR: 3\r\n", "", ""},
  };
  for (const auto& c : regs) {
    Answer({{"AT+COPS?", "\r\n+COPS: 0,2,\"26201\"\r\n\r\nOK\r\n"}, {"AT+CREG?", c.creg}});
    phone.ClearWritten();
    OperatorInfo op{};
    PhoneRequest r{};
    r.operatorInfo = &op;
    EXPECT_EQ(Run(CMD_GET_OPERATOR, r), RES_OK) << c.creg;
    EXPECT_STREQ(op.code, "262 01");
    EXPECT_STREQ(op.areaCode, c.area) << c.creg;
    EXPECT_STREQ(op.cellId, c.cell) << c.creg;
    EXPECT_TRUE(Sent("AT+CREG=2\r\n"));
    EXPECT_EQ(phone.Written().back(), "AT+CREG=0\r\n");
  }

  Answer({{"AT+CSCA?", "\r\n+CSCA: \"491710760000\",129\r\n\r\nOK\r\n"}});
  SmsSettingsRecord st{};
  PhoneRequest r{};
  r.smsSettings = &st;
  ASSERT_EQ(Run(CMD_SMSC_READ, r), RES_OK);
  EXPECT_STREQ(st.serviceCentre, "+491710760000");
  std::strcpy(st.serviceCentre, "+49\",1;ATD1");
  phone.ClearWritten();
  EXPECT_EQ(Run(CMD_SMSC_WRITE, r), RES_WRITE_FAILED);
  EXPECT_FALSE(Sent("AT+CSCA"));
  std::strcpy(st.serviceCentre, "+491710760001");
  EXPECT_EQ(Run(CMD_SMSC_WRITE, r), RES_OK);
  EXPECT_TRUE(Sent("AT+CSCA=\"+491710760001\""));
}

TEST_F(AtEngine, UnsolicitedLinesNeverWriteIntoTheWaitingRecord) {
  Connect();
  // A stray +COPS and +CPBR while a message is read; +CLIP and +CMTI raise
  // their events with copies of their data.
  Answer({{"AT+CMGR=002", "\r\n+COPS: 0,2,\"99999\"\r\n+CLIP: \"+491701111\",145\r\n+CMTI: \"SM\",4\r\n"
                          "+CMGR: 1,,19\r\n08919471016700000004039121F300001230405060700004C8329BFD\r\n\r\nOK\r\n"}});
  SmsRecord msg{};
  msg.index = 2;
  PhoneRequest r{};
  r.message = &msg;
  ASSERT_EQ(Run(CMD_SMS_READ, r), RES_OK);
  EXPECT_EQ(msg.index, 2);
  EXPECT_STREQ(msg.otherParty, "+123");
  EXPECT_EQ(msg.received, 1);
  EXPECT_EQ(msg.done, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(msg.text)), "Hell");
  auto clip = Events(EV_CALLER_ID);
  ASSERT_EQ(clip.size(), 1u);
  EXPECT_EQ(clip[0].flags, EVF_UNSOLICITED | EVF_DATA);
  {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    EXPECT_EQ(g_callerNumbers.at(0), "+491701111");
  }
  auto cmti = Events(EV_NEW_SMS);
  ASSERT_EQ(cmti.size(), 1u);
  EXPECT_EQ(cmti[0].memory, MEM_SM);
  EXPECT_EQ(cmti[0].counter, 4);

  // Between commands, an answer line has no record to go to.
  phone.Inject("\r\n+CPBR: 1,\"666\",129,\"X\"\r\n+CMGR: 1,,19\r\n0004\r\n");
  phone.Drain();
  Answer({{"AT+CMGR=003", "\r\nOK\r\n"}});
  SmsRecord empty{};
  empty.index = 3;
  r.message = &empty;
  EXPECT_EQ(Run(CMD_SMS_READ, r), RES_EMPTY);
  EXPECT_EQ(empty.otherParty[0], 0);
}

TEST_F(AtEngine, CorruptPduLinesLeaveTheRecordCleared) {
  Connect();
  Answer({{"AT+CMGR=001", "\r\n+CMGR: 1,,19\r\n0791947101\r\n\r\nOK\r\n"}});
  SmsRecord msg{};
  msg.index = 1;
  std::strcpy(msg.otherParty, "old");
  PhoneRequest r{};
  r.message = &msg;
  EXPECT_EQ(Run(CMD_SMS_READ, r), RES_ERROR);
  EXPECT_EQ(msg.otherParty[0], 0);
  EXPECT_EQ(msg.textLength, 0);
  // A header that claims more than any PDU holds.
  Answer({{"AT+CMGR=001", "\r\n+CMGR: 1,,99999\r\n00\r\n\r\nOK\r\n"}});
  EXPECT_EQ(Run(CMD_SMS_READ, r), RES_ERROR);
  EXPECT_EQ(msg.textLength, 0);
}

TEST_F(AtEngine, MessageReadHeaderForms) {
  Connect();
  const struct {
    const char* name;
    std::string answer;  // between the command and the final OK
    int result;
    const char* otherParty;
    const char* text;
    int received, done;
  } cases[] = {
      {"state, empty alpha, length", "+CMGR: 1,,19\r\n" + kDeliverPdu, RES_OK, "+123", "Hell", 1, 1},
      {"state and length", "+CMGR: 0,19\r\n" + kDeliverPdu, RES_OK, "+123", "Hell", 1, 0},
      {"alpha with a comma, then extra commas", "+CMGR: 1,\"Bob, Jr\",,19\r\n" + kDeliverPdu, RES_OK, "+123", "Hell", 1, 1},
      {"bare state", "+CMGR: 1\r\n" + kDeliverPdu, RES_OK, "+123", "Hell", 1, 1},
      {"length that disagrees with the pdu", "+CMGR: 1,,23\r\n" + kDeliverPdu, RES_OK, "+123", "Hell", 1, 1},
      {"length counting the service centre", "+CMGR: 1,,28\r\n" + kDeliverPdu, RES_OK, "+123", "Hell", 1, 1},
      {"quote after the hex", "+CMGR: 1,,19\r\n" + kDeliverPdu + "\"", RES_OK, "+123", "Hell", 1, 1},
      {"blank after the hex", "+CMGR: 1,,19\r\n" + kDeliverPdu + " ", RES_OK, "+123", "Hell", 1, 1},
      {"service centre running past the line", "+CMGR: 1,,19\r\n0891947101", RES_ERROR, "", "", 0, 0},
      {"not hex", "+CMGR: 1,,19\r\n0891947101670000ZZ04039121F3", RES_ERROR, "", "", 0, 0},
      {"odd number of digits", "+CMGR: 1,,19\r\n" + kDeliverPdu + "0", RES_ERROR, "", "", 0, 0},
      {"header without a pdu line", "+CMGR: 1,,19", RES_ERROR, "", "", 0, 0},
      {"no header", "", RES_EMPTY, "", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer({{"AT+CMGR=004", "\r\n" + (c.answer.empty() ? std::string() : c.answer + "\r\n") + "\r\nOK\r\n"}});
    SmsRecord msg{};
    msg.index = 4;
    std::strcpy(msg.otherParty, "old");
    PhoneRequest r{};
    r.message = &msg;
    EXPECT_EQ(Run(CMD_SMS_READ, r), c.result);
    EXPECT_EQ(msg.index, 4);
    if (c.result == RES_EMPTY) continue;
    EXPECT_STREQ(msg.otherParty, c.otherParty);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg.text)), c.text);
    EXPECT_EQ(msg.received, c.received);
    EXPECT_EQ(msg.done, c.done);
  }
  // In a list, a message whose PDU cannot be read stays, as unreadable with
  // its raw data; so does a header without its PDU line, with none.
  Answer({{"AT+CMGL=4", "\r\n+CMGL: 1,1,,19\r\n" + kDeliverPdu + "\r\n+CMGL: 2,1,,19\r\n0891\r\n+CMGL: 3,1,,19\r\n"
                        "+CMGL: 4,0,19\r\n" + kDeliverPdu + "\r\n\r\nOK\r\n"}});
  SmsList list{};
  PhoneRequest lr{};
  lr.smsList = &list;
  ASSERT_EQ(Run(CMD_SMS_LIST, lr), RES_OK);
  std::vector<int> indexes;
  for (SmsRecord* m = list.head; m; m = m->next) indexes.push_back(m->index);
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(list.tail->index, 4);
  const SmsRecord& bare = *list.head->next->next;
  EXPECT_TRUE(bare.decodedFlags & SMSF_UNDECODABLE);
  EXPECT_EQ(bare.textLength, 0);
  EXPECT_EQ(bare.received, 1);
  const SmsRecord& unreadable = *list.head->next;
  EXPECT_TRUE(unreadable.decodedFlags & SMSF_UNDECODABLE);
  EXPECT_EQ(unreadable.textLength, 2);
  EXPECT_EQ(unreadable.text[0], 0x08);
  EXPECT_EQ(unreadable.text[1], 0x91);
  EXPECT_EQ(unreadable.received, 1);
  EXPECT_EQ(list.head->decodedFlags & SMSF_UNDECODABLE, 0u);
  EXPECT_EQ(Events(EV_SMS_LIST).size(), 4u);
  FreeSmsList(list);
}

TEST_F(AtEngine, MessageListRetriesAndAppends) {
  Connect();
  Answer({{"AT+CMGL=4", "\r\nERROR\r\n"},
          {"AT+CMGL=1", "\r\n+CMGL: 1,1,,19\r\n08919471016700000004039121F300001230405060700004C8329BFD\r\n"
                        "+CMGL: 5,0,\"Bob, Jr\",19\r\n08919471016700000004039121F300001230405060700004C8329BFD\r\n"
                        "\r\nOK\r\n"}});
  SmsList list{};
  PhoneRequest r{};
  r.smsList = &list;
  ASSERT_EQ(Run(CMD_SMS_LIST, r), RES_OK);
  EXPECT_TRUE(Sent("AT+CMGL=1"));
  ASSERT_NE(list.head, nullptr);
  EXPECT_EQ(list.head->index, 1);
  EXPECT_EQ(list.head->done, 1);
  EXPECT_EQ(list.tail->index, 5);
  EXPECT_EQ(list.tail->done, 0);
  EXPECT_STREQ(list.tail->otherParty, "+123");
  EXPECT_EQ(Events(EV_SMS_LIST).size(), 2u);
  FreeSmsList(list);

  Answer({{"AT+CMGL", "\r\nOK\r\n"}});
  EXPECT_EQ(Run(CMD_SMS_LIST, r), RES_EMPTY);
  Answer({{"AT+CMGL", "\r\n+CMS ERROR: 321\r\n"}});
  EXPECT_EQ(Run(CMD_SMS_LIST, r), RES_ERROR);  // a failed list is not an empty one
}

// Text mode is the state of one link: a SIM busy after power-up is no
// refusal of PDU mode, and a phone that refused it leaves the next link (to
// this phone again or to another) in PDU mode when that phone takes it.
TEST_F(AtEngine, TextModeBelongsToTheLinkWhosePhoneRefusedPduMode) {
  SmsList list{};
  PhoneRequest r{};
  r.smsList = &list;
  const struct {
    const char* name;
    const char* cmgf;  // the answer to AT+CMGF=0
    bool textMode;
  } links[] = {
      {"SIM busy", "\r\n+CMS ERROR: 314\r\n", false},
      {"PDU mode refused", "\r\nERROR\r\n", true},
      {"another phone, PDU mode taken", "\r\nOK\r\n", false},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.name);
    Answer({{"AT+CMGF=0", link.cmgf}, {"AT+CMGL", "\r\nOK\r\n"}});
    Connect();
    EXPECT_EQ(engine->textModeForced(), link.textMode);
    EXPECT_EQ(Run(CMD_SMS_LIST, r), RES_EMPTY);
    EXPECT_EQ(Sent("AT+CMGL=\"ALL\""), link.textMode);
    EXPECT_EQ(Sent("AT+CMGL=4"), !link.textMode);
    engine->disconnect();
  }
  // A second engine of the process (another phone's driver) keeps its own.
  Answer({{"AT+CMGF=0", "\r\nERROR\r\n"}});
  Connect();
  FakeTransport otherLine;
  dATCmd other(&profile);
  other.attachTransport(&otherLine);
  ASSERT_EQ(other.connect(0), 1);
  EXPECT_TRUE(engine->textModeForced());
  EXPECT_FALSE(other.textModeForced());
}

TEST_F(AtEngine, TextModeListAndReadAfterPduModeIsRefused) {
  Answer({{"AT+CMGF=0", "\r\nERROR\r\n"}});
  Connect();
  ASSERT_TRUE(engine->textModeForced());
  // Bodies come as hex UCS2 ("Hi"), senders in the header.
  Answer({{"AT+CMGL=\"ALL\"", "\r\n+CMGL: 1,\"REC READ\",\"+4917\",,\"24/01/05,10:00:00+04\"\r\n00480069\r\n"
                              "+CMGL: 2,\"STO UNSENT\",\"+4930\",,\r\n004F004B\r\n\r\nOK\r\n"},
          {"AT+CMGR=003", "\r\n+CMGR: \"REC UNREAD\",\"+4989\",,\"24/01/05,10:00:00+04\"\r\n00480069\r\n\r\nOK\r\n"}});
  SmsList list{};
  PhoneRequest r{};
  r.smsList = &list;
  ASSERT_EQ(Run(CMD_SMS_LIST, r), RES_OK);
  ASSERT_NE(list.head, nullptr);
  ASSERT_NE(list.head->next, nullptr);
  const struct {
    SmsRecord* rec;
    int index;
    const char* party;
    std::u16string text;
    int received, done;
  } listed[] = {{list.head, 1, "+4917", u"Hi", 1, 1}, {list.head->next, 2, "+4930", u"OK", 0, 0}};
  for (const auto& c : listed) {
    EXPECT_EQ(c.rec->index, c.index);
    EXPECT_STREQ(c.rec->otherParty, c.party);
    EXPECT_EQ(c.rec->ucs2, 1);
    EXPECT_EQ(c.rec->textLength, 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(c.rec->text), 2), c.text);
    EXPECT_EQ(c.rec->received, c.received);
    EXPECT_EQ(c.rec->done, c.done);
  }
  FreeSmsList(list);
  SmsRecord msg{};
  msg.index = 3;
  PhoneRequest mr{};
  mr.message = &msg;
  ASSERT_EQ(Run(CMD_SMS_READ, mr), RES_OK);
  EXPECT_STREQ(msg.otherParty, "+4989");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(msg.text), 2), u"Hi");
  EXPECT_EQ(msg.received, 1);
  EXPECT_EQ(msg.done, 0);
}

TEST_F(AtEngine, CombinedStorageListsAndDeletesInBothStores) {
  profile.CombinedSMSStorage = 1;
  Connect();
  std::string store;
  phone.responder = [&](const std::string& w) -> std::optional<std::string> {
    if (StartsWith(w, "AT+CPMS=\"ME\"")) store = "ME";
    if (StartsWith(w, "AT+CPMS=\"SM\"")) store = "SM";
    if (StartsWith(w, "AT+CPMS=")) return "\r\n+CPMS: " + std::string(store == "ME" ? "1" : "2") + ",30,1,30,1,30\r\n\r\nOK\r\n";
    if (StartsWith(w, "AT+CMGL=4"))
      return "\r\n+CMGL: " + std::string(store == "ME" ? "7" : "1") + ",1,,19\r\n" + kDeliverPdu + "\r\n\r\nOK\r\n";
    if (StartsWith(w, "AT+CMGD=007")) return store == "ME" ? "\r\nOK\r\n" : "\r\n+CMS ERROR: 321\r\n";
    return std::nullopt;
  };
  SmsList list{};
  PhoneRequest r{};
  r.smsList = &list;
  ASSERT_EQ(Run(CMD_SMS_LIST, r), RES_OK);
  std::vector<int> indexes;
  for (SmsRecord* m = list.head; m; m = m->next) indexes.push_back(m->index);
  EXPECT_EQ(indexes, (std::vector<int>{7, 1}));
  FreeSmsList(list);
  auto stores = Events(EV_SMS_STORE);  // the used count of each store
  ASSERT_EQ(stores.size(), 2u);
  EXPECT_EQ(stores[0].total, 1);
  EXPECT_EQ(stores[1].total, 2);
  EXPECT_EQ(stores[1].flags, EVF_TOTAL);

  // The index is in one of the two stores: deleted there, whatever the
  // other answers.
  phone.ClearWritten();
  SmsRecord msg{};
  msg.index = 7;
  PhoneRequest d{};
  d.message = &msg;
  EXPECT_EQ(Run(CMD_SMS_DELETE, d), RES_OK);
  EXPECT_EQ(phone.Written(), (std::vector<std::string>{"AT+CPMS=\"ME\"\r\n", "AT+CMGD=007\r\n", "AT+CPMS=\"SM\"\r\n",
                                                       "AT+CMGD=007\r\n"}));
}

TEST_F(AtEngine, LinkAndWriteEvents) {
  Connect();
  {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    ASSERT_GE(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].code, EV_LINK_OPENING);  // then the initialisation starts
    EXPECT_EQ(g_events[0].flags, 0u);
    EXPECT_EQ(g_events[1].code, EV_LINK_INIT);
    EXPECT_EQ(g_events[1].flags, 0u);
  }
  PhonebookRecord rec{};
  rec.memory = MEM_SM;
  rec.location = 4;
  std::memcpy(rec.name, u"Bob", 8);
  std::strcpy(rec.number, "1");
  PhoneRequest r{};
  r.phonebookRecord = &rec;
  ASSERT_EQ(Run(CMD_PB_WRITE, r), RES_OK);
  ASSERT_EQ(Run(CMD_PB_WRITE, r), RES_OK);
  auto writes = Events(EV_PB_WRITE);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].flags, EVF_MEMORY | EVF_COUNTER);
  EXPECT_EQ(writes[0].memory, MEM_SM);
  EXPECT_EQ(writes[0].counter, 1);
  EXPECT_EQ(writes[1].counter, 2);
}

TEST_F(AtEngine, DeleteReportsThePhonesAnswer) {
  Connect();
  Answer({{"AT+CMGD", "\r\n+CMS ERROR: 321\r\n"}});
  SmsRecord msg{};
  msg.index = 3;
  PhoneRequest r{};
  r.message = &msg;
  EXPECT_EQ(Run(CMD_SMS_DELETE, r), RES_ERROR);
  Answer({});
  EXPECT_EQ(Run(CMD_SMS_DELETE, r), RES_OK);
  EXPECT_TRUE(Sent("AT+CMGD=003"));

  // The list read the combined store "MT": a delete whose selection of it
  // fails would take the index in another store's numbering.
  SmsList list{};
  PhoneRequest lr{};
  lr.smsList = &list;
  Answer({{"AT+CMGL", "\r\nOK\r\n"}});
  EXPECT_EQ(Run(CMD_SMS_LIST, lr), RES_EMPTY);
  Answer({{"AT+CPMS", "\r\n+CMS ERROR: 314\r\n"}});
  phone.ClearWritten();
  EXPECT_EQ(Run(CMD_SMS_DELETE, r), RES_ERROR);
  EXPECT_EQ(r.phoneError, 314);
  EXPECT_FALSE(Sent("AT+CMGD"));
}

// A text-mode send whose switch back to PDU mode fails: the next message
// command switches again before it speaks PDU.
TEST_F(AtEngine, AFailedSwitchBackToPduModeIsTriedBeforeTheNextMessageCommand) {
  Connect();
  profile.SmsTextMode = 1;
  int pduSwitches = 0;
  phone.responder = [&](const std::string& w) -> std::optional<std::string> {
    if (StartsWith(w, "AT+CMGS=")) return std::string("\r\n> ");
    if (w == "AT+CMGF=0\r\n" && ++pduSwitches == 1) return std::string("\r\nERROR\r\n");
    if (StartsWith(w, "AT+CMGL")) return std::string("\r\nOK\r\n");
    return std::nullopt;
  };
  SmsRecord msg{};
  std::strcpy(msg.destination, "+491701234567");
  std::memcpy(msg.text, "abc", 3);
  msg.textLength = 3;
  PhoneRequest r{};
  r.message = &msg;
  EXPECT_EQ(Run(CMD_SMS_SEND, r), RES_SMS_SENT);  // the message went
  profile.SmsTextMode = 0;
  phone.ClearWritten();
  SmsList list{};
  PhoneRequest lr{};
  lr.smsList = &list;
  EXPECT_EQ(Run(CMD_SMS_LIST, lr), RES_EMPTY);
  std::vector<std::string> w = phone.Written();
  ASSERT_GE(w.size(), 2u);
  EXPECT_EQ(w[0], "AT+CMGF=0\r\n");
  EXPECT_TRUE(Sent("AT+CMGL=4"));
  phone.ClearWritten();
  EXPECT_EQ(Run(CMD_SMS_LIST, lr), RES_EMPTY);
  EXPECT_FALSE(Sent("AT+CMGF=0")) << "switched again once in PDU mode";
}

TEST_F(AtEngine, SendingMessages) {
  Connect();
  SmsRecord msg{};
  std::strcpy(msg.destination, "+491701234567");
  std::memcpy(msg.text, "\x48\x69", 2);
  msg.textLength = 2;
  msg.validity = 1440;
  msg.messageClass = -1;
  PhoneRequest r{};
  r.message = &msg;

  // PDU mode: the phone answers ERROR instead of the prompt.
  Answer({{"AT+CMGS=", "\r\n+CMS ERROR: 500\r\n"}});
  EXPECT_EQ(Run(CMD_SMS_SEND, r), RES_WRITE_FAILED);
  for (const auto& w : phone.Written()) EXPECT_EQ(w.find('\x1A'), std::string::npos);

  Answer({{"AT+CMGS=", "\r\n> "}});
  phone.ClearWritten();
  EXPECT_EQ(Run(CMD_SMS_SEND, r), RES_SMS_SENT);
  std::vector<std::string> w = phone.Written();
  ASSERT_GE(w.size(), 2u);
  EXPECT_EQ(w[0], "AT+CMGS=16\r\n");
  EXPECT_EQ(w[1], "0011000C919471103254760000A702C834\x1A");

  // Text mode: an 8-bit message is refused, Ctrl-Z and ESC inside the text
  // too; a good one waits for the prompt.
  profile.SmsTextMode = 1;
  phone.ClearWritten();
  msg.eightBit = 1;
  EXPECT_EQ(Run(CMD_SMS_SEND, r), RES_SMS_FAILED);
  msg.eightBit = 0;
  std::memcpy(msg.text, "a\x1A" "b", 3);
  msg.textLength = 3;
  EXPECT_EQ(Run(CMD_SMS_SEND, r), RES_SMS_FAILED);
  EXPECT_TRUE(phone.Written().empty());
  std::memcpy(msg.text, "abc", 3);
  Answer({{"AT+CMGS=\"", "\r\n> "}});
  EXPECT_EQ(Run(CMD_SMS_SEND, r), RES_SMS_SENT);
  w = phone.Written();
  std::vector<std::string> expected = {"AT+CMGF=1\r\n", "AT+CSCS=\"GSM\"\r\n", "AT+CMGS=\"+491701234567\"\r",
                                       "abc\x1A", "AT+CMGF=0\r\n"};
  EXPECT_EQ(w, expected);
  // A destination that is no number is never sent.
  std::strcpy(msg.destination, "1\"\r\nATD2");
  phone.ClearWritten();
  EXPECT_EQ(Run(CMD_SMS_SEND, r), RES_SMS_FAILED);
  EXPECT_TRUE(phone.Written().empty());
}

TEST_F(AtEngine, CallProgressEvents) {
  Connect();
  Answer({{"ATD", "\r\nOK\r\n"}});
  PhonebookRecord rec{};
  std::strcpy(rec.number, "+4917012");
  PhoneRequest r{};
  r.phonebookRecord = &rec;
  // The phone took the dial: connected, then the far end hangs up.
  EXPECT_EQ(Run(CMD_DIAL, r), RES_OK);
  EXPECT_TRUE(Sent("ATD+4917012;\r\n"));
  phone.Inject("\r\nNO CARRIER\r\n");
  phone.Drain();
  auto ev = Events(EV_CALL_STATE);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].data, 1u);
  EXPECT_EQ(ev[1].data, 0u);
  EXPECT_EQ(ev[1].counter, CALL_END_NO_CARRIER);
  EXPECT_EQ(ev[1].flags, EVF_UNSOLICITED | EVF_DATA);

  // Taken at once, busy later: the end says why.
  EXPECT_EQ(Run(CMD_DIAL, r), RES_OK);
  phone.Inject("\r\nBUSY\r\n");
  phone.Drain();
  ev = Events(EV_CALL_STATE);
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[3].data, 0u);
  EXPECT_EQ(ev[3].counter, CALL_END_BUSY);

  std::strcpy(rec.number, "123;+CPBW=1");
  phone.ClearWritten();
  EXPECT_EQ(Run(CMD_DIAL, r), RES_WRITE_FAILED);
  EXPECT_TRUE(phone.Written().empty());

  PhoneRequest none{};
  EXPECT_EQ(Run(CMD_HANGUP, none), RES_OK);
  EXPECT_TRUE(Sent("ATH\r\n"));
  EXPECT_TRUE(Sent("AT+CHUP\r\n"));
}

// Every final result that refuses a dial is the dial's own answer: it fails
// with the reason, no call is left dialling, and the next command gets its
// own answer.
TEST_F(AtEngine, ADialThePhoneRefusesFailsWithItsReason) {
  Connect();
  std::vector<DialRefusal> cases(std::begin(kDialRefusals), std::end(kDialRefusals));
  cases.push_back({"7", CALL_END_BUSY, 0});  // numeric results (ATV0)
  PhonebookRecord rec{};
  std::strcpy(rec.number, "301");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer({{"ATD", std::string("\r\n") + c.answer + "\r\n"}, {"AT+CSQ", "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"}});
    PhoneRequest r{};
    r.phonebookRecord = &rec;
    const size_t events = Events(EV_CALL_STATE).size();
    EXPECT_EQ(Run(CMD_DIAL, r), RES_ERROR);
    EXPECT_EQ(r.callEnd, c.callEnd);
    EXPECT_EQ(r.phoneError, c.phoneError);
    // The caller hears it from the result, not as a call that connected
    // or ended.
    EXPECT_EQ(Events(EV_CALL_STATE).size(), events);
    phone.Inject("\r\nNO CARRIER\r\n");
    phone.Drain();
    EXPECT_EQ(Events(EV_CALL_STATE).size(), events) << "a refused dial left a call";
    EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), RES_OK);
  }
}

// A wait holds the engine's lock from its last check to its block. An abort
// or a disconnect that signalled without that lock could fall in between,
// and the wait would run to its whole silence: both must wait for the lock.
TEST_F(AtEngine, AbortAndDisconnectSignalUnderTheWaitsLock) {
  struct Exposed : dATCmd {
    using dATCmd::dATCmd;
    using dATCmd::mutex_;
  };
  FakeTransport line;
  Exposed exposed(&profile);
  exposed.attachTransport(&line);
  const std::pair<const char*, std::function<void()>> signals[] = {
      {"abort", [&] { exposed.abort(); }},
      {"disconnect", [&] { exposed.disconnect(); }},
  };
  for (const auto& entry : signals) {
    SCOPED_TRACE(entry.first);
    const std::function<void()>& signal = entry.second;
    std::unique_lock<std::mutex> waiter(exposed.mutex_);
    std::atomic<bool> done{false};
    std::thread signaller([&] {
      signal();
      done = true;
    });
    EXPECT_FALSE(testsupport::WaitUntil([&] { return done.load(); }, std::chrono::milliseconds(300)))
        << "signalled outside the wait's lock";
    waiter.unlock();
    signaller.join();
    EXPECT_TRUE(done.load());
  }
}

TEST_F(AtEngine, AbortFromAnotherThreadEndsTheWait) {
  Connect();
  Answer({{"AT+CSQ", ""}});
  // The phone never answers: only the abort can end the wait before its
  // time-out, and the result tells which ended it. The time-out stays long
  // in real time, so that a busy machine's late canceller is still in time.
  std::thread canceller([&] {
    ASSERT_TRUE(WaitForWrite(phone, "AT+CSQ"));
    engine->abort();
  });
  EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), RES_ABORTED);
  canceller.join();
  phone.ClearWritten();
  EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), RES_ABORTED);  // refused while set
  EXPECT_TRUE(phone.Written().empty());
  // Nor does any other line go out until the next session clears it; then
  // the link test is an "AT", not a reconnect, after the probe that drops
  // whatever the phone still answers to the aborted command.
  EXPECT_EQ(engine->testLink(), 0);
  EXPECT_TRUE(phone.Written().empty());
  engine->clearAbort();
  Answer({});
  EXPECT_EQ(engine->testLink(), 1);
  EXPECT_EQ(phone.Written(), (std::vector<std::string>{"AT\r\n", "AT\r\n"}));
  EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), RES_OK);
}

// The user cancels a link-up to a phone that does not answer: the link-up
// ends, whichever of its lines or pauses it was at, and nothing more is
// sent (neither the wake-up's later lines nor the initialisation).
TEST_F(AtEngine, AnAbortEndsTheWholeLinkUp) {
  const struct {
    const char* name;
    const char* abortAt;  // the write right after which the user cancels
  } cases[] = {{"the first AT", "AT\r\n"}, {"the split wake-up", "A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The phone stays silent; the cancel lands as the line goes out.
    phone.responder = [&](const std::string& w) -> std::optional<std::string> {
      if (w == c.abortAt) engine->abort();
      return "";
    };
    phone.ClearWritten();
    EXPECT_EQ(engine->connect(0), 0);
    std::vector<std::string> written = phone.Written();
    auto at = std::find(written.begin(), written.end(), std::string(c.abortAt));
    ASSERT_NE(at, written.end());
    EXPECT_EQ(std::vector<std::string>(at + 1, written.end()), std::vector<std::string>{});
    engine->clearAbort();
  }
}

TEST_F(AtEngine, LinkLostDuringAReadAnswersNotConnected) {
  Connect();
  Answer({{"AT+CPBR=", ""}});
  std::thread dropper([&] {
    ASSERT_TRUE(WaitForWrite(phone, "AT+CPBR="));
    phone.DropLink();
  });
  PhonebookRecord rec{};
  rec.memory = MEM_SM;
  rec.location = 1;
  PhoneRequest r{};
  r.phonebookRecord = &rec;
  EXPECT_EQ(Run(CMD_PB_READ, r), RES_NOT_CONNECTED);
  dropper.join();
  EXPECT_FALSE(engine->isConnected());
  EXPECT_EQ(Run(CMD_PB_READ, r), RES_NOT_CONNECTED);
  EXPECT_EQ(engine->testLink(), 0);
}

TEST_F(AtEngine, PhonebookStatusFailuresAnswerError) {
  testsupport::ScaledTimeouts scaled;
  Connect();
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> answers;
  } cases[] = {
      {"memory not selected", {{"AT+CPBS=", "\r\n+CME ERROR: 3\r\n"}}},
      {"status query refused", {{"AT+CPBS?", "\r\nERROR\r\n"}}},
      {"status query unanswered", {{"AT+CPBS?", ""}}},
      {"range query unanswered", {{"AT+CPBS?", "\r\n+CPBS: \"SM\",1,10\r\n\r\nOK\r\n"}, {"AT+CPBR=?", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.answers);
    PhonebookStatus st{};
    st.memory = MEM_SM;
    PhoneRequest r{};
    r.phonebookStatus = &st;
    EXPECT_EQ(Run(CMD_PB_STATUS, r), RES_ERROR);
  }
}

TEST_F(AtEngine, RawCommandsAreBoundedAndSingleLines) {
  Connect();
  Answer({{"AT+CGMI", "\r\nKalumo Phones Incorporated\r\nSecond line of text\r\n\r\nOK\r\n"}});
  char reply[24];
  std::memset(reply, 'x', sizeof reply);
  EXPECT_EQ(engine->sendRaw("AT+CGMI", reply, 16), RES_OK);
  EXPECT_EQ(std::strlen(reply), 15u);
  EXPECT_EQ(reply[16], 'x');
  char big[256];
  EXPECT_EQ(engine->sendRaw("AT+CGMI", big, sizeof big), RES_OK);
  EXPECT_STREQ(big, "Kalumo Phones Incorporated\nSecond line of text\nOK\n");
  phone.ClearWritten();
  EXPECT_EQ(engine->sendRaw("AT\r\nATD123", big, sizeof big), RES_WRITE_FAILED);
  EXPECT_TRUE(phone.Written().empty());
}

// Verbose errors (AT+CMEE=2) are told by their number in the standards'
// tables, a full memory among them.
TEST_F(AtEngine, VerboseMemoryFullIsToldApartByItsKind) {
  Connect();
  const struct {
    const char* answer;
    int phoneError;
  } cases[] = {
      {"\r\n+CME ERROR: memory full\r\n", 20},
      {"\r\n+CMS ERROR: memory full\r\n", 322},
      {"\r\n+CME ERROR: 20\r\n", 20},
      {"\r\n+CME ERROR: not found\r\n", 22},
  };
  for (const auto& c : cases) {
    Answer({{"AT+CPBR=?", "\r\n+CPBR: (1-250),40,14\r\n\r\nOK\r\n"}, {"AT+CPBW", c.answer}});
    PhonebookRecord rec{};
    rec.memory = MEM_SM;
    rec.location = 1;
    std::memcpy(rec.name, u"Bob", 8);
    std::strcpy(rec.number, "1");
    PhoneRequest r{};
    r.phonebookRecord = &rec;
    EXPECT_EQ(Run(CMD_PB_WRITE, r), RES_ERROR) << c.answer;
    EXPECT_EQ(r.phoneError, c.phoneError) << c.answer;
  }
}

TEST_F(AtEngine, LineLongerThanTheBufferIsDroppedToItsEnd) {
  Connect();
  const struct {
    std::string answer;
    DriverResult result;
  } cases[] = {
      // The longest line that fits, then its final.
      {std::string(2046, 'x') + "\r\nOK\r\n", RES_OK},
      // The answer lost a line: no clean OK.
      {std::string(2048, 'x') + "\r\nOK\r\n", RES_ERROR},
      {std::string(5000, 'x') + "\r\n+CSQ: 99,99\r\nOK\r\n", RES_ERROR},
      // Its tail is never a line of its own, however it ends.
      {std::string(2048, 'x') + "OK\r\n", RES_TIMEOUT},
      {std::string(2047, 'x') + "OK\r\n", RES_TIMEOUT},
  };
  for (const auto& c : cases) {
    Answer({{"AT+CSQ", c.answer}});
    {
      // Only a wait that must end by its time-out is shortened: an answer
      // of a few thousand bytes may take long on a busy machine.
      std::optional<testsupport::ScaledTimeouts> scaled;
      if (c.result == RES_TIMEOUT) scaled.emplace();
      EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), c.result) << c.answer.size();
    }
    // The next command reads its own answer cleanly.
    Answer({{"AT+CSQ", "\r\nOK\r\n"}});
    EXPECT_EQ(engine->sendCommand(AT_CSQ, false, ""), RES_OK) << c.answer.size();
  }
}

TEST_F(AtEngine, PromptWithoutLineEnd) {
  Connect();
  Answer({{"AT+CMGS", "\r\n> "}});
  SmsRecord msg{};
  std::strcpy(msg.destination, "123");
  PhoneRequest r{};
  r.message = &msg;
  EXPECT_EQ(Run(CMD_SMS_SEND, r), RES_SMS_SENT);
}

}  // namespace
