// The line controller: its reply parsers, and its call-state machine driven
// by the simulated phone's call events through the real phone interface
// and Dorsan02.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/dialer/CDialerLine.h"
#include "app/dialer/CNetworkDlg.h"
#include "app/shell/CSyncProgressDlg.h"
#include "platform/ui/ListControl.h"
#include "app/dialer/DialerRegistry.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "drivers/core/dRegKey.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/app/dialer/DialerFixtures.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/PhoneSim.h"

using platform::WString;

namespace {

TEST(DialerLineReplies, SignalAndBatteryLevels) {
  struct Case {
    const char* reply;
    int level;
  };
  const Case signal[] = {{"+CSQ: 99,99", 0}, {"+CSQ: 0,0", 0}, {"+CSQ: 1,99", 0},  {"+CSQ: 2,99", 1},
                         {"+CSQ: 9,0", 1},   {"+CSQ: 10,0", 2}, {"+CSQ: 14,0", 2}, {"+CSQ: 15,0", 3},
                         {"+CSQ: 20,0", 3},  {"+CSQ: 21,0", 4}, {"+CSQ: 31,99", 4}, {"ERROR", -1},
                         {"+CME ERROR: 30", -1}, {"", -1}};
  for (const auto& c : signal) EXPECT_EQ(CDialerLine::ParseSignalReply(c.reply), c.level) << c.reply;
  const Case battery[] = {{"+CBC: 0,100", 4}, {"+CBC: 0,19", 0}, {"+CBC: 0,20", 1}, {"+CBC: 1,79", 3},
                          {"+CBC: 0,80", 4},  {"+CBC: 0", -1},   {"+CBC: 0,", -1},  {"", -1}};
  for (const auto& c : battery) EXPECT_EQ(CDialerLine::ParseBatteryReply(c.reply), c.level) << c.reply;
}

// Out of range, the handheld's own battery counts: none is known here.
TEST(DialerLineReplies, BatteryOutOfRangeFallsBackToTheHandheld) {
  setenv("KALUMO_POWER_SUPPLY_DIR", testsupport::MakeTempDir("nopower").c_str(), 1);
  EXPECT_EQ(CDialerLine::ParseBatteryReply("+CBC: 0,0"), -1);
  EXPECT_EQ(CDialerLine::ParseBatteryReply("+CBC: 0,250"), -1);
  unsetenv("KALUMO_POWER_SUPPLY_DIR");
}

TEST(DialerLineNumber, EditingIsBoundedToTheDialField) {
  CDialerLine line;
  for (int i = 0; i < 60; ++i) line.EditNumber(u'1', 1);
  EXPECT_EQ(line.GetNumber().size(), CDialerLine::kMaxDialChars);
  line.EditNumber(0, 0);
  EXPECT_EQ(line.GetNumber().size(), CDialerLine::kMaxDialChars - 1);
  line.ClearNumber(DS_TYPING);
  EXPECT_FALSE(line.GetNumber().empty());
  line.ClearNumber(DS_SEARCH_IDLE);
  EXPECT_TRUE(line.GetNumber().empty());
  // Without a phone: nothing dialled, no levels (the phone is not asked).
  line.SetNumber(u"123");
  EXPECT_EQ(line.Dial(), 0);
  for (bool signal : {false, true}) {
    int level = -2;
    line.PollLevelBeside(signal, [&](int l) { level = l; });
    EXPECT_EQ(level, -1);
  }
}

class Frame : public ui::Window {
 public:
  Frame() {
    MapMessage(WM_PHONE_CALLER_ID, [this](ui::WPARAM, ui::LPARAM l) -> ui::LRESULT {
      ++callerIds;
      if (line) line->OnIncomingCall(reinterpret_cast<const char*>(l));
      return 0;
    });
    MapMessage(WM_PHONE_CALL_CONNECTED, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
      if (line) line->OnCallConnected();
      return 0;
    });
    // As the dialer window: the end's reason travels with it.
    MapMessage(WM_PHONE_CALL_ENDED, [this](ui::WPARAM why, ui::LPARAM phoneError) -> ui::LRESULT {
      if (line) line->OnCallEnded(static_cast<int32_t>(why), static_cast<int32_t>(phoneError));
      return 0;
    });
  }
  CDialerLine* line = nullptr;
  int callerIds = 0;
};

struct Host : CDialerLine::Host {
  bool IsCurrentPage() override { return current; }
  void StartRingTone() override { ringing = true; }
  void StopRingTone() override { ringing = false; }
  void TalkTimer(bool running) override { talkTimer = running; }
  void TellCallNotMade(const WString& text) override { told = text; }
  bool ConfirmIncomingCall(const WString&, const WString& number) override {
    asked = number;
    ++questions;
    if (whileAsking) whileAsking();
    return takeCall;
  }
  bool current = true;
  bool takeCall = true;
  bool ringing = false;
  bool talkTimer = false;
  WString asked;
  WString told;  // why the last call was not made
  int questions = 0;
  std::function<void()> whileAsking;  // the question is open
};

constexpr char16_t kBase[] = u"\\My Documents\\Dialer";
constexpr char kCaller[] = "+491701234567";

class DialerLineE2E : public ::testing::Test {
 public:
  void SetUp() override {
    platform::Clock::SetScale(0.1);
    for (const char16_t* k : {kPrefixKey, kHeadsetKey, kSpeedDialKey}) dRegKey::deleteKey(k);
    dRegKey::deleteKey(CLastUsedNumbers::kDefaultKey);
    sim = testsupport::StartExamplePhone();
    ASSERT_TRUE(sim);
    sim->SetDialAnswer(phonesim::DialAnswer::OnConnect);
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
    dialerfixtures::WriteNetworkTable();
    ASSERT_TRUE(frame.Create(u"Kalumo", ui::WS_POPUP, {0, 0, 240, 294}, nullptr, 0));
    app.SetMainWindow(&frame);
    link = std::make_unique<CPhoneLink>();
    line = std::make_unique<CDialerLine>();
    line->SetHost(&host);
    frame.line = line.get();
    ASSERT_TRUE(link->LoadAccessLibrary());
    link->AddClient(line.get());
    ASSERT_TRUE(link->OpenProfile(kBase));
    ASSERT_NE(g_pPhone, nullptr);
    // The first exchange links up and has the phone report callers, as the
    // page's first operator refresh does.
    line->RefreshOperator();
  }
  void TearDown() override {
    frame.line = nullptr;
    line.reset();
    link.reset();
    app.SetMainWindow(nullptr);
    if (sim) sim->Stop();
    platform::Clock::SetScale(1.0);
    EXPECT_TRUE(driver.Failures().empty());
  }

  bool WaitState(int state, bool ringTimer = false) {
    return driver.RunUntil(
        [&] {
          if (ringTimer) line->OnRingTimer();
          return line->GetState() == state;
        },
        30000);
  }
  void Type(const char* digits) {
    for (const char* p = digits; *p; ++p) line->OnCommand(DC_DIGIT_0 + (*p - '0'));
  }
  void Ring(uint32_t periodMs = 3000) {
    sim->IncomingCall(kCaller, 0, periodMs);
    ASSERT_TRUE(WaitState(DS_RINGING));
  }
  std::string ToPhone() const { return sim->GetTranscript().Bytes(phonesim::Direction::ToPhone); }
  // The level as the display's timer asks it: on the phone worker.
  int PollLevel(bool signal) {
    // Beside another job of the worker the phone is not asked.
    EXPECT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 30000));
    int level = -2;
    line->PollLevelBeside(signal, [&](int l) { level = l; });
    EXPECT_TRUE(driver.RunUntil([&] { return level != -2; }, 30000));
    return level;
  }
  size_t Records() const {
    size_t n = 0;
    for (int t = 0; t < 3; ++t) n += line->CallLog().GetList(t)->size();
    return n;
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
  ui::Application app;
  ui::TestDriver driver;
  Frame frame;
  Host host;
  std::unique_ptr<CPhoneLink> link;
  std::unique_ptr<CDialerLine> line;
};

// (state, event) -> (state, phone commands, call-log record), with the
// phone's own events driving the line.
TEST_F(DialerLineE2E, CallStateTable) {
  struct Case {
    const char* what;
    std::function<void(DialerLineE2E&)> reach;  // to the start state
    int start;
    std::function<void(DialerLineE2E&)> event;
    int end;
    std::vector<std::string> commands;  // sent by the event
    int logType;                        // the record the call leaves
    const char16_t* logNumber;
    bool withDuration;
  };
  // The dial runs beside the window: the phone has it once ATD went. The
  // window handles its messages meanwhile, as a hang-up before hands its
  // result to it first.
  auto dial = [](DialerLineE2E& t) {
    t.Type("301234");
    t.line->OnCommand(DC_CALL);
    EXPECT_TRUE(t.driver.RunUntil(
        [&] { return t.sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "ATD301234;", 10); }, 30000));
    EXPECT_TRUE(t.driver.RunUntil([&] { return !t.line->IsPhoneWorkBusy(); }, 30000));
  };
  auto answeredOut = [dial](DialerLineE2E& t) {
    dial(t);
    t.sim->FarEndAnswers();
    ASSERT_TRUE(t.WaitState(DS_TALKING_OUT));
  };
  auto answeredIn = [](DialerLineE2E& t) {
    t.Ring();
    t.line->OnCommand(DC_CALL);
  };
  const Case cases[] = {
      {"outgoing answered", dial, DS_CALLING, [](DialerLineE2E& t) { t.sim->FarEndAnswers(); }, DS_TALKING_OUT, {},
       CALL_DIALLED, u"301234", false},
      // The user is told, and the number stays for another try.
      {"outgoing busy", dial, DS_CALLING, [](DialerLineE2E& t) { t.sim->FarEndBusy(); }, DS_TYPING, {}, CALL_DIALLED,
       u"301234", false},
      {"no answer, the user ends", dial, DS_CALLING, [](DialerLineE2E& t) { t.line->OnCommand(DC_END); }, DS_IDLE,
       {"ATH"}, CALL_DIALLED, u"301234", false},
      {"talk ended by the user", answeredOut, DS_TALKING_OUT, [](DialerLineE2E& t) { t.line->OnCommand(DC_END); },
       DS_IDLE, {"ATH"}, CALL_DIALLED, u"301234", true},
      {"talk ended by the far end", answeredOut, DS_TALKING_OUT, [](DialerLineE2E& t) { t.sim->FarEndHangsUp(); },
       DS_IDLE, {}, CALL_DIALLED, u"301234", true},
      {"incoming answered", [](DialerLineE2E& t) { t.Ring(); }, DS_RINGING,
       [](DialerLineE2E& t) { t.line->OnCommand(DC_CALL); }, DS_TALKING_IN, {"ATA"}, CALL_RECEIVED, u"+491701234567",
       false},
      {"incoming talk ended by the far end", answeredIn, DS_TALKING_IN,
       [](DialerLineE2E& t) { t.sim->FarEndHangsUp(); }, DS_IDLE, {}, CALL_RECEIVED, u"+491701234567", true},
      {"incoming rejected", [](DialerLineE2E& t) { t.Ring(); }, DS_RINGING,
       [](DialerLineE2E& t) { t.line->OnCommand(DC_END); }, DS_IDLE, {"ATH"}, CALL_RECEIVED, u"+491701234567", false},
      {"incoming missed, the caller gives up", [](DialerLineE2E& t) { t.Ring(); }, DS_RINGING,
       [](DialerLineE2E& t) { t.sim->FarEndHangsUp(); }, DS_IDLE, {}, CALL_MISSED, u"+491701234567", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.reach(*this);
    ASSERT_TRUE(WaitState(c.start));
    size_t records = Records();
    sim->ClearTranscript();
    c.event(*this);
    ASSERT_TRUE(WaitState(c.end, true));
    // The dial's own result (what the log keeps) comes from its worker.
    ASSERT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 30000));
    for (const auto& command : c.commands)
      EXPECT_TRUE(sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, command, 5000)) << command;
    if (c.end == DS_TYPING) {
      EXPECT_EQ(host.told, u"The call to 301234 was not made. The number is busy.");
      EXPECT_EQ(line->GetNumber(), u"301234");
    }
    if (c.end == DS_IDLE) {
      EXPECT_EQ(Records(), records + (c.start == DS_RINGING ? 1 : 0));
      EXPECT_TRUE(line->GetNumber().empty());
      EXPECT_FALSE(host.ringing);
      EXPECT_FALSE(host.talkTimer);
    }
    const auto& list = *line->CallLog().GetList(c.logType);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back().number, c.logNumber);
    EXPECT_EQ(!list.back().duration.empty(), c.withDuration) << platform::Utf16ToUtf8(list.back().duration);
    // Back to idle for the next case, the phone too.
    if (line->GetState() != DS_IDLE) line->OnCommand(DC_END);
    ASSERT_TRUE(WaitState(DS_IDLE));
    // The hang-up goes beside the window: it reaches the phone first.
    ASSERT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 30000));
    sim->FarEndHangsUp();
    ASSERT_TRUE(driver.RunUntil([&] { return sim->Call() == phonesim::CallState::Idle; }, 10000));
  }
  // Every dialled number went once to the last-used list.
  EXPECT_EQ(line->LastUsedNumbers().GetCount(), 1);
  EXPECT_EQ(line->LastUsedNumbers().GetNumber(0), u"301234");
}

// A 5 s ring period: the call rings on between the rings and is missed only
// once they stop.
TEST_F(DialerLineE2E, SlowRingsKeepRingingUntilTheCallerGivesUp) {
  Ring(5000);
  auto rings = [&] {
    std::string from = sim->GetTranscript().Bytes(phonesim::Direction::FromPhone);
    size_t n = 0;
    for (size_t p = from.find("RING"); p != std::string::npos; p = from.find("RING", p + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(driver.RunUntil(
      [&] {
        EXPECT_EQ(line->GetState(), DS_RINGING);
        line->OnRingTimer();
        return rings() >= 4 || line->GetState() != DS_RINGING;
      },
      60000));
  EXPECT_EQ(line->GetState(), DS_RINGING);
  sim->FarEndHangsUp();
  ASSERT_TRUE(WaitState(DS_IDLE, true));
  ASSERT_EQ(line->CallLog().GetList(CALL_MISSED)->size(), 1u);
  EXPECT_TRUE(line->CallLog().GetList(CALL_RECEIVED)->empty());
}

// Away from the dialer the call still rings out while the question is open:
// the rings that come meanwhile are the same call, asked about once; a "No"
// rejects it.
TEST_F(DialerLineE2E, IncomingCallAwayFromTheDialer) {
  host.current = false;
  host.takeCall = false;
  // The phone rings again only when told, each RING once the last has been
  // taken, so none can cross the hang-up however slow the machine is.
  host.whileAsking = [&] {
    for (int i = 0; i < 3; ++i) {
      int before = frame.callerIds;
      sim->RingAgain();
      ASSERT_TRUE(driver.RunUntil([&] { return frame.callerIds > before; }, 30000));
      EXPECT_EQ(line->GetState(), DS_RINGING);
      EXPECT_TRUE(line->OnRingTimer());
    }
  };
  sim->ClearTranscript();
  sim->IncomingCall(kCaller, 0, 600000);
  ASSERT_TRUE(driver.RunUntil([&] { return !host.asked.empty(); }, 30000));
  EXPECT_EQ(host.asked, u"+491701234567");
  EXPECT_EQ(host.questions, 1);
  EXPECT_EQ(frame.callerIds, 4);
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_TRUE(sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "ATH", 5000));
  ASSERT_TRUE(driver.RunUntil([&] { return sim->Call() == phonesim::CallState::Idle; }, 30000));
  EXPECT_EQ(line->CallLog().GetList(CALL_RECEIVED)->size(), 1u);
  EXPECT_TRUE(line->CallLog().GetList(CALL_MISSED)->empty());
}

TEST_F(DialerLineE2E, KeyTonesInEveryTalkState) {
  Ring();
  line->OnCommand(DC_CALL);
  ASSERT_EQ(line->GetState(), DS_TALKING_IN);
  // The answer goes beside the window; tones follow once the phone took it.
  ASSERT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 30000));
  sim->ClearTranscript();
  line->OnCommand(DC_DIGIT_0 + 5);
  line->OnCommand(DC_HASH);
  EXPECT_TRUE(sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "AT+VTS=5\r", 5000));
  EXPECT_TRUE(sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "AT+VTS=#\r", 5000));
  EXPECT_EQ(line->GetState(), DS_TALKING_IN);
  line->OnCommand(DC_END);
  EXPECT_EQ(line->GetState(), DS_IDLE);
}

TEST_F(DialerLineE2E, DialTextIsPrefixedAndADialString) {
  line->DialPrefix().SetPrefix(u"0");
  line->SetNumber(u"301234");
  line->SetState(DS_HANDED_OVER);
  line->SetHandedOverName(u"Ann");
  sim->ClearTranscript();
  line->OnCommand(DC_CALL);
  EXPECT_TRUE(sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "ATD0301234;", 5000));
  line->OnCommand(DC_END);
  ASSERT_TRUE(WaitState(DS_IDLE));
  ASSERT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 30000));
  ASSERT_FALSE(line->CallLog().GetList(CALL_DIALLED)->empty());
  EXPECT_EQ(line->CallLog().GetList(CALL_DIALLED)->back().name, u"Ann");

  // A number that is no dial string never reaches the phone.
  line->DialPrefix().SetPrefix(u"");
  line->SetNumber(u"1;+CFUN=0");
  line->SetState(DS_HANDED_OVER);
  sim->ClearTranscript();
  line->OnCommand(DC_CALL);
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_EQ(ToPhone().find("ATD"), std::string::npos);
  EXPECT_EQ(line->CallLog().GetList(CALL_DIALLED)->size(), 1u);
}

TEST_F(DialerLineE2E, OperatorSignalAndBattery) {
  line->RefreshOperator();
  EXPECT_EQ(line->GetOperatorName(), u"Telekom");
  EXPECT_TRUE(line->IsOperatorKnown());
  sim->SetSignal(21);
  sim->SetBattery(45);
  EXPECT_EQ(PollLevel(true), 4);
  EXPECT_EQ(PollLevel(false), 2);
}

// A poll of the level waits on a phone that answers it late when a sync's
// worker wants the phone: the poll gives way at once (the level shown
// stays), the sync runs alone in the driver, and the poll's late answer is
// not taken for the sync's.
TEST_F(DialerLineE2E, APollGivesWayToAnotherThreadsSession) {
  line->RefreshOperator();
  sim->SetSignal(21);
  ASSERT_EQ(PollLevel(true), 4);
  sim->SetSignal(5);
  sim->AddFault({phonesim::FaultKind::Late, "+CSQ", 0, 1, 30000});
  sim->ClearTranscript();
  ASSERT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 30000));
  int level = -2;
  line->PollLevelBeside(true, [&](int l) { level = l; });
  ASSERT_TRUE(sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "AT+CSQ", 10000));
  std::atomic<int> status{-1};
  std::thread sync([&] {
    CPhoneInterface* phone = g_pPhone;
    if (!phone->BeginSession(SESSION_PHONEBOOK, 0)) return status.store(0);
    char reply[256] = {};
    status = phone->SendAtCommand("AT+CBC", reply, sizeof reply, nullptr) == RES_OK && std::strstr(reply, "+CBC")
                 ? 1
                 : 2;
    phone->EndSession();
  });
  ASSERT_TRUE(driver.RunUntil([&] { return level != -2 && status.load() >= 0; }, 30000));
  sync.join();
  EXPECT_EQ(level, 4);
  EXPECT_EQ(status.load(), 1);
  // The next poll reads the phone again.
  EXPECT_EQ(PollLevel(true), 1);
}

TEST_F(DialerLineE2E, NetworkSearchAndManualChoice) {
  ASSERT_TRUE(line->SearchNetworks());
  ASSERT_GE(line->OperatorList().GetCount(), 1);
  EXPECT_EQ(line->OperatorList().Entries()[0].networkName, u"Telekom");
  line->OperatorList().SetChosen(0);
  sim->ClearTranscript();
  EXPECT_TRUE(line->SelectNetwork());
  EXPECT_NE(ToPhone().find("AT+COPS=4,2,\"26201\"\r"), std::string::npos);
}

}  // namespace

namespace {

// The link drops mid-call: the line cannot reach the phone any more, so End
// leaves the call, logs its talk time and does not hang.
TEST_F(DialerLineE2E, LinkLostMidCall) {
  Type("301234");
  line->OnCommand(DC_CALL);
  ASSERT_TRUE(sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "ATD301234;", 10000));
  sim->FarEndAnswers();
  ASSERT_TRUE(WaitState(DS_TALKING_OUT));
  sim->DropLink(600000);
  ASSERT_TRUE(driver.RunUntil([&] { return !sim->LinkUp(); }, 10000));
  line->OnCommand(DC_END);
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_FALSE(host.talkTimer);
  ASSERT_EQ(line->CallLog().GetList(CALL_DIALLED)->size(), 1u);
  EXPECT_FALSE(line->CallLog().GetList(CALL_DIALLED)->back().duration.empty());
  EXPECT_EQ(PollLevel(false), -1);
}

}  // namespace

namespace {

// The Choose Network dialog searches beside the window, lists what the
// phone sees and registers manually on the row chosen.
TEST_F(DialerLineE2E, ChooseNetworkDialog) {
  line->RefreshOperator();
  driver.Expect(ui::Step::ForDialog(CNetworkDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(CNetworkDlg::kCurrent), u"Current Network: Telekom");
    driver.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(30000));
    driver.Click(*d.GetDlgItem(CNetworkDlg::kFind));
    auto* rows = d.GetDlgItemAs<ui::ListControl>(CNetworkDlg::kList);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->GetItemCount(), 1);
    EXPECT_EQ(rows->GetItemText(0, 0), u"Telekom (available)");
    EXPECT_TRUE(driver.SavePng(d, ui::TestDriver::ArtifactPath("dialer_choose_network")));
    driver.TapListItem(*rows, 0);
    sim->ClearTranscript();
    driver.Click(*d.GetDlgItem(CNetworkDlg::kChoose));
    EXPECT_NE(ToPhone().find("AT+COPS=4,2,\"26201\"\r"), std::string::npos);
    EXPECT_EQ(d.GetDlgItemText(CNetworkDlg::kCurrent), u"Current Network: Telekom");
  }).Press(ui::IDOK));
  CNetworkDlg dlg(*line, true, &frame);
  dlg.DoModal();
  // Without a data file there is nothing to search with.
  driver.Expect(ui::Step::ForDialog(CNetworkDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_FALSE(d.GetDlgItem(CNetworkDlg::kFind)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(CNetworkDlg::kChoose)->IsWindowEnabled());
  }).Press(ui::IDOK));
  CNetworkDlg closed(*line, false, &frame);
  closed.DoModal();
}

}  // namespace
