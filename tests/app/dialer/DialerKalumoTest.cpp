// Kalumo end to end on the dialer page against the simulated phone: keys,
// the held "0", Call and End; incoming calls on the dialer and on another
// page (the question), callers who give up while it rings and while the
// question is open, a missed call, the Call Log dialog open when a call
// comes, the menu dialogs, a skin change and the hand-over key written by
// a second process. Each test is one program run (ctest runs each alone).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/common/IDialerHandOver.h"
#include "app/dialer/CCallLogDlg.h"
#include "app/dialer/CDialerOptionsDlg.h"
#include "app/dialer/CDialerView.h"
#include "app/dialer/CNetworkDlg.h"
#include "app/dialer/CRingToneDlg.h"
#include "app/dialer/CSkinDlg.h"
#include "app/dialer/CSpeedDialDlg.h"
#include "app/dialer/DialerStrings.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "phone/CPhoneInterface.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/LinkFailure.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/Registry.h"
#include "platform/media/CImageFile.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "app/common/CContactPickerList.h"
#include "platform/ui/ComboBox.h"
#include "tests/app/shell/FrameTestPages.h"
#include "tests/support/ProgramPages.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/platform/ui/UiTestUtil.h"

using platform::WString;
using ui::Step;

namespace {

constexpr const char* kCaller = "+491701234567";

// Stands in for the message page: takes the frame's pending recipients
// with Write SMS, as that page does.
class WriteSmsProbe : public frametest::TestPage {
 public:
  WriteSmsProbe() : frametest::TestPage(1) {
    MapCommand(cmd::kWriteSms, [this] {
      ++writes;
      if (m_pServices) m_pServices->TakePendingRecipients(&taken);
    });
  }
  int writes = 0;
  CNameNumberArray taken;
};

WriteSmsProbe* g_messages = nullptr;

class DialerKalumo : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::Clock::SetScale(0.2);
    wav = (testsupport::MakeTempDir("ring") / "ring.wav").string();
    setenv("KALUMO_AUDIO", ("wav:" + wav).c_str(), 1);
    sim = testsupport::StartExamplePhone();
    ASSERT_TRUE(sim);
    sim->SetDialAnswer(phonesim::DialAnswer::OnConnect);
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, u"\\My Documents\\Phone"));
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Phone.klf"), platform::RegResult::Ok);
    {
      pim::ContactStore store;
      ASSERT_TRUE(store.Open());
      annaOid = AddContact(store, u"Anna", u"+491701111", u"Work");
      AddContact(store, u"Bert", u"+491702222", u"Home");
    }
    CMainFrame::SetPageCreator(CDialerView::kPageIndex, &CDialerView::CreatePage);
    CMainFrame::SetPageCreator(1, +[]() -> CPageView* { return g_messages = new WriteSmsProbe(); });
    app = std::make_unique<CKalumoApp>();
    app->SetCommandLine({u"Load4"});
    ASSERT_TRUE(app->InitInstance());
    frame = app->Frame();
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
    page = dynamic_cast<CDialerView*>(frame->GetCurrentPage());
    ASSERT_NE(page, nullptr);
    line = &page->m_line;
    panel = &page->m_panel;
    // The page's first operator refresh links up.
    ASSERT_TRUE(driver.RunUntil([&] { return line->IsOperatorKnown(); }, 60000));
  }
  void TearDown() override {
    if (frame && frame->IsAlive()) testsupport::ExitProgram(driver, *app, frame);
    CMainFrame::SetPageCreator(CDialerView::kPageIndex, nullptr);
    CMainFrame::SetPageCreator(1, nullptr);
    g_messages = nullptr;
    if (sim) sim->Stop();
    setenv("KALUMO_AUDIO", "null", 1);
    uitest::UiTest::TearDown();
  }
  static pim::Oid AddContact(pim::ContactStore& store, const char16_t* first, const char16_t* mobile,
                             const char16_t* category) {
    pim::ContactItem c;
    c.SetById(pim::prop::FirstName, first);
    c.SetById(pim::prop::MobileTelephoneNumber, mobile);
    c.categories = {category};
    return store.CreateContact(c);
  }
  ui::Point Centre(int id) {
    gdi::Rect r;
    EXPECT_TRUE(panel->m_skin.GetButtonRect(id, &r)) << id;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void TapKey(int id) {
    driver.Tap(*panel, Centre(id));
    driver.Pump();
  }
  // The window goes on handling its messages meanwhile, as the phone's
  // worker hands its results to it.
  bool Sent(const std::string& text, uint64_t ms = 20000) {
    return driver.RunUntil([&] { return sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, text, 10); },
                           static_cast<uint32_t>(ms));
  }
  bool WaitState(int state) {
    return driver.RunUntil([&] { return line->GetState() == state; }, 60000);
  }
  void Ring() {
    sim->ClearTranscript();
    sim->IncomingCall(kCaller, 0, 3000);
  }
  size_t Missed() { return line->CallLog().GetList(CALL_MISSED)->size(); }
  void Picture(const std::string& name) { uitest::PictureOf(driver, *frame, name); }
  void ShowOtherPage() {
    frame->SendMessage(ui::WM_COMMAND, cmd::kDispPB, 0);
    ASSERT_NE(frame->GetCurrentPage(), page);
  }

  std::string wav;
  std::unique_ptr<phonesim::PhoneSim> sim;
  std::unique_ptr<CKalumoApp> app;
  CMainFrame* frame = nullptr;
  CDialerView* page = nullptr;
  CDialerLine* line = nullptr;
  CDialerPanel* panel = nullptr;
  pim::Oid annaOid = 0;
};

TEST(DialerPanel, TheCallersNumberIsBoundedBeforeTheLineSeesIt) {
  struct Case {
    const char* from;
    std::string to;
  };
  const Case cases[] = {
      {"+491701234567", "+491701234567"},
      {"12\r\n\"AT+CMGD=1\x1a", "12\"AT+CMGD=1"},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CDialerPanel::BoundCallerNumber(c.from), c.to);
  std::string longNumber(500, '7');
  EXPECT_EQ(CDialerPanel::BoundCallerNumber(longNumber.c_str()).size(), CDialerLine::kMaxDialChars);
}

TEST_F(DialerKalumo, ARingThatStopsComingTimesOutOnTheClockAsOneMissedCall) {
  // The phone reported a caller once and then nothing: no RING, no NO CARRIER.
  frame->SendMessage(WM_PHONE_CALLER_ID, 0, reinterpret_cast<ui::LPARAM>("+4930123"));
  ASSERT_EQ(line->GetState(), DS_RINGING);
  EXPECT_TRUE(panel->m_bell.IsRinging());
  // A renewed indication while ringing shows nothing new.
  frame->SendMessage(WM_PHONE_CALLER_ID, 0, reinterpret_cast<ui::LPARAM>("+4930123"));
  ASSERT_TRUE(WaitState(DS_IDLE));
  EXPECT_FALSE(panel->m_bell.IsRinging());
  ASSERT_EQ(Missed(), 1u);
  EXPECT_EQ(line->CallLog().GetList(CALL_MISSED)->front().number, u"+4930123");
}

TEST_F(DialerKalumo, KeysTheHeldZeroCallAndEnd) {
  Picture("kalumo_dialer_idle");
  driver.Press(*panel, Centre(DC_DIGIT_0));
  ASSERT_TRUE(driver.RunUntil([&] { return line->GetNumber() == u"+"; }, 30000));
  driver.Release(*panel, Centre(DC_DIGIT_0));
  driver.Pump();
  EXPECT_EQ(panel->m_skin.GetPressed(), 0);  // the key comes back up
  Picture("kalumo_dialer_after_held_zero");
  for (int id : {104, 109, 100, 110, 111}) TapKey(id);  // 4 9 0 * #
  EXPECT_EQ(line->GetNumber(), u"+490*#");
  TapKey(DC_BACKSPACE);
  TapKey(DC_BACKSPACE);
  TapKey(DC_DIGIT_0 + 3);
  EXPECT_EQ(line->GetNumber(), u"+4903");
  EXPECT_EQ(line->GetState(), DS_TYPING);
  Picture("kalumo_dialer_typing");
  sim->ClearTranscript();
  TapKey(DC_CALL);
  EXPECT_TRUE(Sent("ATD+4903;"));
  EXPECT_EQ(line->GetState(), DS_CALLING);
  sim->FarEndAnswers();
  ASSERT_TRUE(WaitState(DS_TALKING_OUT));
  Picture("kalumo_dialer_talking");
  TapKey(DC_END);
  EXPECT_TRUE(Sent("ATH"));
  EXPECT_EQ(line->GetState(), DS_IDLE);
}

// Call with the phone gone: the user is told, and the typed number stays
// for the next try.
TEST_F(DialerKalumo, CallWithThePhoneGoneSaysSoAndKeepsTheNumber) {
  for (int id : {DC_DIGIT_0 + 3, DC_DIGIT_0 + 0, DC_DIGIT_0 + 1}) TapKey(id);
  ASSERT_EQ(line->GetNumber(), u"301");
  sim->DropLink(600000);
  ASSERT_TRUE(driver.RunUntil([&] { return !sim->LinkUp(); }, 10000));
  driver.Expect(Step::ForMessage(kTextLinkDown).Snapshot("kalumo_dialer_call_phone_gone").Answer(ui::IDOK));
  TapKey(DC_CALL);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  EXPECT_EQ(line->GetState(), DS_TYPING);
  EXPECT_EQ(line->GetNumber(), u"301");
  EXPECT_TRUE(line->CallLog().GetList(CALL_DIALLED)->empty());
  Picture("kalumo_dialer_number_kept");
}

// A dial the phone refuses is no call: the user is told why, the number
// stays for the next try, and the call log holds the calls the network
// tried (busy) but not those the phone never placed.
TEST_F(DialerKalumo, ADialThePhoneRefusesSaysWhyAndLogsWhatHappened) {
  const struct {
    const char* answer;
    const char16_t* said;
    size_t dialled;  // the call log's dialled calls after it
    const char* picture;
  } cases[] = {
      {"BUSY", u"The call to 301 was not made. The number is busy.", 1, "kalumo_dialer_call_busy"},
      {"+CME ERROR: 30", u"The phone refused the call: no network service (+CME ERROR: 30).", 1,
       "kalumo_dialer_call_refused"},
      {"NO DIALTONE", u"The phone has no dial tone (NO DIALTONE).", 1, nullptr},
      {"NO ANSWER", u"Nobody answered.", 2, nullptr},
  };
  for (int id : {DC_DIGIT_0 + 3, DC_DIGIT_0 + 0, DC_DIGIT_0 + 1}) TapKey(id);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    sim->ClearFaults();
    phonesim::Fault refusal;
    refusal.kind = phonesim::FaultKind::Error;
    refusal.command = "D";
    refusal.bytes = c.answer;
    sim->AddFault(refusal);
    Step box = Step::ForMessageText(c.said);
    box.id = kTextCallNotMade;
    if (c.picture) box.Snapshot(c.picture);
    driver.Expect(box.Answer(ui::IDOK));
    TapKey(DC_CALL);
    ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
    EXPECT_EQ(line->GetState(), DS_TYPING);
    EXPECT_EQ(line->GetNumber(), u"301");
    EXPECT_EQ(line->CallLog().GetList(CALL_DIALLED)->size(), c.dialled);
  }
  Picture("kalumo_dialer_number_kept_after_refusal");
}

// A phone that does not answer the dial: the window goes on answering taps
// while the dial waits (made far longer than the test's own wait), the
// display says "Calling" with the number, and End ends it at once; the
// dial stopped, the phone is told to hang up and nothing else is said.
TEST_F(DialerKalumo, ACallThePhoneDoesNotAnswerLeavesTheWindowAnsweringAndEndsAtOnce) {
  for (int id : {DC_DIGIT_0 + 3, DC_DIGIT_0 + 0, DC_DIGIT_0 + 1}) TapKey(id);
  sim->AddFault({phonesim::FaultKind::Silence, "D", 0, 1});
  platform::Clock::SetTimeoutScale(20.0);
  sim->ClearTranscript();
  TapKey(DC_CALL);
  EXPECT_EQ(line->GetState(), DS_CALLING);
  EXPECT_TRUE(Sent("ATD301;"));
  EXPECT_TRUE(line->IsPhoneWorkBusy());
  uitest::PicturesWithPanel(driver, *frame, "kalumo_dialer_calling_unanswered");
  EXPECT_EQ(line->GetState(), DS_CALLING);
  TapKey(DC_END);
  EXPECT_EQ(line->GetState(), DS_IDLE);
  Picture("kalumo_dialer_calling_ended");
  EXPECT_TRUE(Sent("ATH"));
  EXPECT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 60000));
  platform::Clock::SetTimeoutScale(1.0);
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

// The operator is read beside the window when the page asks for it: the
// page is drawn while a phone that answers late is still being asked, and
// the name comes once it answered.
TEST_F(DialerKalumo, TheOperatorOfAPhoneThatAnswersLateComesAfterThePageIsDrawn) {
  const platform::WString known = line->GetOperatorName();
  ASSERT_TRUE(line->IsOperatorKnown());
  sim->AddFault({phonesim::FaultKind::Late, "+COPS", 0, 1, 3000});
  panel->PostMessage(ui::WM_COMMAND, DC_REFRESH_OPERATOR, 0);
  driver.Pump();
  EXPECT_TRUE(line->IsPhoneWorkBusy());
  uitest::PicturesWithPanel(driver, *frame, "kalumo_dialer_operator_pending");
  auto picture = uitest::PictureOf(driver, *frame, "kalumo_dialer_operator_pending");
  ASSERT_GT(picture.Width(), 0);
  // The skin is drawn, not a white sheet.
  EXPECT_GT(uitest::PixelsUnlike(picture, ui::Rect{0, 60, 240, 300}, gdi::Rgb(255, 255, 255)), 5000);
  EXPECT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 60000));
  EXPECT_EQ(line->GetOperatorName(), known);
}

TEST_F(DialerKalumo, AnIncomingCallRingsIsAnsweredAndTalks) {
  Ring();
  ASSERT_TRUE(WaitState(DS_RINGING));
  EXPECT_TRUE(panel->m_bell.IsRinging());
  EXPECT_EQ(line->GetCallerNumber(), platform::Utf8ToUtf16(kCaller));
  Picture("kalumo_dialer_ringing");
  // Two seconds of ring reach the device before the call is taken.
  uint64_t rang = platform::Clock::TickCount64();
  driver.RunUntil([&] { return platform::Clock::TickCount64() > rang + 2000; }, 60000);
  TapKey(DC_CALL);
  EXPECT_TRUE(Sent("ATA"));
  EXPECT_EQ(line->GetState(), DS_TALKING_IN);
  EXPECT_FALSE(panel->m_bell.IsRinging());
  // The ring reached the wave device: the WAV backend wrote it at close.
  auto bytes = testsupport::ReadFileBytes(wav);
  EXPECT_GT(bytes.size(), 44u);
  ASSERT_TRUE(driver.RunUntil([&] { return line->TalkSeconds() >= 2; }, 60000));
  ASSERT_TRUE(driver.RunUntil([&] { return !panel->m_infoPanel.GetTalkTimeText().empty(); }, 60000));
  Picture("kalumo_dialer_answered");
  TapKey(DC_END);
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_EQ(line->CallLog().GetList(CALL_RECEIVED)->size(), 1u);
}

// End in a call that talks, with a phone that answers the hang-up late:
// the display goes idle at once and says the call is being hung up, the
// window answers taps meanwhile, and the words go once the phone had it.
TEST_F(DialerKalumo, EndInATalkHangsUpBesideTheWindow) {
  for (int id : {DC_DIGIT_0 + 3, DC_DIGIT_0 + 0, DC_DIGIT_0 + 1}) TapKey(id);
  TapKey(DC_CALL);
  ASSERT_TRUE(Sent("ATD301;"));
  sim->FarEndAnswers();
  ASSERT_TRUE(WaitState(DS_TALKING_OUT));
  ASSERT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 60000));
  sim->AddFault({phonesim::FaultKind::Late, "H", 0, 1, 30000});
  sim->ClearTranscript();
  TapKey(DC_END);
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_TRUE(line->IsPhoneWorkBusy()) << "hung up on the window's thread";
  EXPECT_TRUE(line->IsHangingUp());
  uitest::PicturesWithPanel(driver, *frame, "kalumo_dialer_hanging_up");
  TapKey(DC_DIGIT_0 + 7);
  EXPECT_EQ(line->GetState(), DS_TYPING);
  EXPECT_TRUE(Sent("ATH"));
  EXPECT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 60000));
  EXPECT_FALSE(line->IsHangingUp());
  TapKey(DC_END);
  Picture("kalumo_dialer_hung_up");
  ASSERT_EQ(line->CallLog().GetList(CALL_DIALLED)->size(), 1u);
  EXPECT_FALSE(line->CallLog().GetList(CALL_DIALLED)->back().duration.empty());
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());
}

// A phone that holds its answer to the call taken: the display says the
// call is being answered while the window goes on answering taps, and End
// stops the answer at once, hangs up and keeps the received call.
TEST_F(DialerKalumo, AnAnswerThePhoneHoldsLeavesTheWindowAnsweringAndEndsAtOnce) {
  Ring();
  ASSERT_TRUE(WaitState(DS_RINGING));
  sim->AddFault({phonesim::FaultKind::Silence, "A", 0, 1});
  platform::Clock::SetTimeoutScale(20.0);
  TapKey(DC_CALL);
  EXPECT_EQ(line->GetState(), DS_TALKING_IN);
  EXPECT_TRUE(line->IsAnswering());
  EXPECT_FALSE(panel->m_bell.IsRinging());
  EXPECT_TRUE(Sent("ATA"));
  EXPECT_TRUE(line->IsPhoneWorkBusy());
  uitest::PicturesWithPanel(driver, *frame, "kalumo_dialer_answering");
  sim->ClearTranscript();
  TapKey(DC_END);
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_FALSE(line->IsAnswering());
  EXPECT_TRUE(Sent("ATH"));
  EXPECT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 60000));
  platform::Clock::SetTimeoutScale(1.0);
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_EQ(line->CallLog().GetList(CALL_RECEIVED)->size(), 1u);
  EXPECT_EQ(Missed(), 0u);
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());
}

// With the headset option the answered call's link is released for the
// headset and opened again beside the window once the notice is closed.
TEST_F(DialerKalumo, TheHeadsetTakesTheLinkAndTheLinkComesBackBeside) {
  line->Headset().Set(true);
  bool releasedWhileAsked = false;
  driver.Expect(Step::ForMessage(kTextHeadset)
                    .Snapshot("kalumo_dialer_headset_notice")
                    .Then([&](ui::Dialog&) { releasedWhileAsked = g_pPhone && !g_pPhone->IsConnected(); })
                    .Answer(ui::IDOK));
  Ring();
  ASSERT_TRUE(WaitState(DS_RINGING));
  TapKey(DC_CALL);
  EXPECT_EQ(line->GetState(), DS_TALKING_IN);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  EXPECT_TRUE(releasedWhileAsked);
  EXPECT_TRUE(WaitState(DS_IDLE));
  EXPECT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 60000));
  Picture("kalumo_dialer_after_headset");
  // The link is there again for the next exchange.
  sim->ClearTranscript();
  panel->PostMessage(ui::WM_COMMAND, DC_REFRESH_OPERATOR, 0);
  EXPECT_TRUE(Sent("AT+COPS?"));
  EXPECT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 60000));
  line->Headset().Set(false);
}

TEST_F(DialerKalumo, ACallerWhoHangsUpWhileItRingsIsOneMissedCall) {
  Ring();
  ASSERT_TRUE(WaitState(DS_RINGING));
  sim->FarEndHangsUp();
  ASSERT_TRUE(WaitState(DS_IDLE));
  EXPECT_FALSE(panel->m_bell.IsRinging());
  EXPECT_EQ(Missed(), 1u);
}

// A call log whose file cannot be written is told at the call that fails,
// naming the file and the reason; the call stays in the list.
TEST_F(DialerKalumo, ACallLogThatCannotBeWrittenIsToldAtTheCall) {
  const std::string file = *platform::ResolveDevicePath(CCallLog::kFilePath);
  std::filesystem::remove(file);
  ASSERT_TRUE(std::filesystem::create_directories(file));  // a folder cannot be written over
  driver.Expect(Step::ForMessageText(u"calllog.txt: Is a directory.")
                    .Snapshot("kalumo_dialer_call_log_not_saved")
                    .Answer(ui::IDOK));
  Ring();
  ASSERT_TRUE(WaitState(DS_RINGING));
  sim->FarEndHangsUp();
  ASSERT_TRUE(WaitState(DS_IDLE));
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  EXPECT_EQ(Missed(), 1u);
  EXPECT_TRUE(line->CallLog().LastSaveFailed());
  std::filesystem::remove(file);
}

TEST_F(DialerKalumo, AwayFromTheDialerTheQuestionTakesTheUserThereOrRejects) {
  ShowOtherPage();
  driver.Expect(Step::ForMessage(kTextDialerQuestion).Snapshot("kalumo_dialer_question").Answer(ui::IDNO));
  Ring();
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  EXPECT_TRUE(Sent("ATH"));
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_FALSE(panel->m_bell.IsRinging());
  EXPECT_NE(frame->GetCurrentPage(), page);
  ASSERT_TRUE(driver.RunUntil([&] { return sim->Call() == phonesim::CallState::Idle; }, 30000));
  // The rejection's hang-up went beside the window; the next call rings after it.
  ASSERT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 30000));

  driver.Expect(Step::ForMessage(kTextDialerQuestion).Answer(ui::IDYES));
  Ring();
  ASSERT_TRUE(driver.RunUntil([&] { return frame->GetCurrentPage() == page; }, 60000));
  EXPECT_EQ(line->GetState(), DS_RINGING);
  EXPECT_TRUE(panel->m_bell.IsRinging());
  TapKey(DC_CALL);
  EXPECT_TRUE(Sent("ATA"));
  TapKey(DC_END);
}

// The phone rang once more just before it had the rejection's hang-up, and
// that ring reaches the window only once the phone's worker is done with
// it: it is of the call the user rejected, and the question is not asked
// again.
TEST_F(DialerKalumo, ARingSentAsTheRejectionWentOutAsksNoSecondTime) {
  ShowOtherPage();
  sim->AddFault({phonesim::FaultKind::Garbage, "H", 0, 1, 0,
                 std::string("\r\nRING\r\n\r\n+CLIP: \"") + kCaller + "\",145\r\n"});
  driver.Expect(Step::ForMessage(kTextDialerQuestion).Answer(ui::IDNO));
  Ring();
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  ASSERT_TRUE(driver.HoldUntilAWorkerCalls(60000));
  ASSERT_TRUE(driver.RunUntil([&] { return !line->IsPhoneWorkBusy(); }, 30000));
  driver.Pump();
  EXPECT_TRUE(Sent("ATH"));
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_FALSE(panel->m_bell.IsRinging());
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

TEST_F(DialerKalumo, ACallerWhoHangsUpWhileTheQuestionIsOpenDoesNotRingOn) {
  ShowOtherPage();
  driver.Expect(Step::ForMessage(kTextDialerQuestion)
                    .Snapshot("kalumo_dialer_question_open")
                    .Then([&](ui::Dialog&) {
                      sim->FarEndHangsUp();
                      ASSERT_TRUE(driver.RunUntil([&] { return line->GetState() != DS_RINGING; }, 60000));
                    })
                    .Answer(ui::IDYES));
  Ring();
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  driver.Pump();
  EXPECT_NE(line->GetState(), DS_RINGING);
  EXPECT_FALSE(panel->m_bell.IsRinging());
  EXPECT_EQ(Missed(), 1u);
}

TEST_F(DialerKalumo, TheCallLogOpenWhenACallComesClosesOnYes) {
  driver.Expect(Step::ForDialog(CCallLogDlg::kDialogId).Snapshot("kalumo_dialer_call_log").Then([&](ui::Dialog&) {
    driver.Expect(Step::ForMessage(kTextDialerQuestion).Answer(ui::IDYES));
    Ring();
    ASSERT_TRUE(driver.RunUntil([&] { return line->GetState() == DS_RINGING; }, 60000));
  }));
  frame->SendMessage(ui::WM_COMMAND, CDialerPanel::kCallLog, 0);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_EQ(panel->m_pOpenDialog, panel);
  EXPECT_EQ(line->GetState(), DS_RINGING);
  TapKey(DC_END);
  EXPECT_FALSE(panel->m_bell.IsRinging());
}

// "Send SMS" on a call-log row hands its caller to Write SMS: the pages
// get the command with the row's name and number pending.
TEST_F(DialerKalumo, SendSmsFromTheCallLogHandsTheCallerToWriteSms) {
  platform::LocalTime t{};
  t.year = 2026;
  t.month = 12;
  t.day = 1;
  t.hour = 9;
  if (!line->CallLog().IsLoaded()) line->CallLog().Load();
  line->CallLog().DeleteAll(CALL_RECEIVED);
  line->CallLog().Add(CALL_RECEIVED, u"Anna", u"+491701111", t, u"0:10");
  driver.Expect(Step::ForDialog(CCallLogDlg::kDialogId).Then([&](ui::Dialog& d) {
    ui::Window::Post(d.GetSafeHwnd(), CCallLogDlg::kTypeChosen, CALL_RECEIVED, 0);
    driver.Pump();  // the first row is selected
    d.SendMessage(ui::WM_COMMAND, CCallLogDlg::kSendSms, 0);
  }).Press(ui::IDCANCEL));
  frame->SendMessage(ui::WM_COMMAND, CDialerPanel::kCallLog, 0);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  ASSERT_NE(g_messages, nullptr);
  EXPECT_EQ(g_messages->writes, 1);
  ASSERT_EQ(g_messages->taken.GetSize(), 1);
  EXPECT_EQ(g_messages->taken[0].name, u"Anna");
  EXPECT_EQ(g_messages->taken[0].number, u"+491701111");
}

// The Call Log as a user drives it, by taps only: the dialer's menu opens
// it, the type bar drops its list, a held row deletes, and "Call" from the
// Edit menu dials the row's number and logs the call again.
TEST_F(DialerKalumo, TheCallLogByTapsDeletesAndCallsAgain) {
  platform::LocalTime t{};
  t.month = 12;
  t.day = 1;
  t.hour = 9;
  if (!line->CallLog().IsLoaded()) line->CallLog().Load();
  for (int type : {CALL_DIALLED, CALL_RECEIVED, CALL_MISSED}) line->CallLog().DeleteAll(type);
  line->CallLog().Add(CALL_DIALLED, u"", u"+4940777", t, u"");
  t.hour = 10;
  line->CallLog().Add(CALL_DIALLED, u"Maximiliane Alexandra Mustermann", u"+4930123", t, u"1:05");
  line->CallLog().Add(CALL_MISSED, u"Bert", u"+491702222", t, u"");

  CCeCommandBar2& frameBar = frame->CommandBar();
  int dialerMenu = -1;
  for (int i = 0; i < frameBar.GetButtonCount() && dialerMenu < 0; ++i) {
    ui::TBBUTTON b;
    if (frameBar.GetButton(i, &b) && b.menu && b.menu->GetMenuState(CDialerPanel::kCallLog, ui::MF_BYCOMMAND) !=
                                                   ui::kMenuItemNotFound)
      dialerMenu = i;
  }
  ASSERT_GE(dialerMenu, 0);
  auto tapBar = [&](ui::ToolBar& bar, int index) {
    driver.TapScreen(bar, bar.ClientToScreen(bar.GetItemRect(index).Center()));
  };
  auto rowCentre = [](CCallListCtrl& list, int row) { return list.GetItemRect(row, ui::LVIR_BOUNDS).Center(); };

  driver.Expect(Step::ForMenu().Choose(CDialerPanel::kCallLog));
  driver.Expect(Step::ForDialog(CCallLogDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CCallLogDlg&>(d);
    CCallListCtrl& list = dlg.CallList();
    ASSERT_TRUE(driver.RunUntil([&] { return list.GetItemCount() == 2; }, 20000));
    EXPECT_EQ(list.GetItemRect(0, ui::LVIR_BOUNDS).Height(), CCallListCtrl::kRowHeight);
    driver.Pump();
    EXPECT_TRUE(driver.SavePng(d, ui::TestDriver::ArtifactPath("kalumo_call_log_dialled")));

    // The bar drops the type list under itself; a tap on a row switches.
    CCallTypeList& types = dlg.TypeList();
    driver.Tap(dlg.TypeBar(), dlg.TypeBar().GetClientRect().Center());
    ASSERT_TRUE(driver.RunUntil([&] { return types.IsWindowVisible(); }, 20000));
    ui::Rect dropped = d.ScreenToClient(types.GetWindowRect());
    EXPECT_EQ(dropped.TopLeft(), (ui::Point{0, 20}));
    EXPECT_EQ(dropped.Width(), types.WantedSize().cx);
    EXPECT_TRUE(driver.SavePng(d, ui::TestDriver::ArtifactPath("kalumo_call_log_type_list")));
    driver.TapListItem(types, CALL_MISSED);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.CurrentType() == CALL_MISSED && !types.IsWindowVisible(); }, 20000));
    EXPECT_EQ(list.GetItemCount(), 1);
    driver.Tap(dlg.TypeBar(), dlg.TypeBar().GetClientRect().Center());
    ASSERT_TRUE(driver.RunUntil([&] { return types.IsWindowVisible(); }, 20000));
    driver.TapListItem(types, CALL_DIALLED);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.CurrentType() == CALL_DIALLED && list.GetItemCount() == 2; }, 20000));

    // Held on the older call, the pop-up deletes it after the question.
    driver.Expect(Step::ForMenu().Choose(CCallLogDlg::kDelete));
    driver.Expect(Step::ForMessage(kTextDeleteQuestion).Answer(ui::IDYES));
    driver.LongPress(list, rowCentre(list, 1));
    ASSERT_TRUE(driver.RunUntil([&] { return list.GetItemCount() == 1; }, 20000));
    EXPECT_EQ(line->CallLog().GetList(CALL_DIALLED)->front().number, u"+4930123");

    // The Edit menu: "Call" on the selected row.
    driver.Tap(list, rowCentre(list, 0));
    driver.Expect(Step::ForMenu().Choose(CCallLogDlg::kCall));
    sim->ClearTranscript();
    tapBar(dlg.CommandBar(), 0);
  }));
  tapBar(frameBar, dialerMenu);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  EXPECT_TRUE(Sent("ATD+4930123;"));
  ASSERT_TRUE(driver.RunUntil([&] { return line->CallLog().GetList(CALL_DIALLED)->size() == 2; }, 20000));
  EXPECT_EQ(line->CallLog().GetList(CALL_DIALLED)->back().number, u"+4930123");
  TapKey(DC_END);
}

TEST_F(DialerKalumo, EachMenuDialogAndASkinChange) {
  driver.Expect(Step::ForDialog(CSpeedDialDlg::kDialogId).Snapshot("kalumo_dialer_speed_dial").Press(ui::IDCANCEL));
  frame->SendMessage(ui::WM_COMMAND, CDialerPanel::kSpeedDial, 0);
  driver.Expect(Step::ForDialog(CDialerOptionsDlg::kDialogId).Snapshot("kalumo_dialer_options").Press(ui::IDCANCEL));
  frame->SendMessage(ui::WM_COMMAND, CDialerPanel::kOptions, 0);
  driver.Expect(Step::ForDialog(CRingToneDlg::kDialogId).Snapshot("kalumo_dialer_ringtone").Press(ui::IDOK));
  frame->SendMessage(ui::WM_COMMAND, CDialerPanel::kRingTone, 0);
  driver.Expect(Step::ForDialog(CNetworkDlg::kDialogId).Snapshot("kalumo_dialer_network").Press(ui::IDCANCEL));
  frame->SendMessage(ui::WM_COMMAND, CDialerPanel::kChooseNetwork, 0);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  driver.ClearFailures();  // the network dialog may ask the phone and report what it found

  // A file skin: the built-in pictures saved as files under the file folder.
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\Skins"));
  ASSERT_TRUE(platform::CopyDeviceFile(u"\\Windows\\Frostel.skn", u"\\My Documents\\Skins\\Blue.skn", true));
  gdi::Bitmap normal = panel->m_skin.GetNormalPicture(), mask = panel->m_skin.GetMaskPicture();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < normal.Width(); ++x) normal.SetPixel(x, y, gdi::Rgb(0, 0, 255));
  platform::CImageFile files;
  ASSERT_TRUE(files.SaveImageFile(&normal, u"\\My Documents\\Skins\\Blue.bmp"));
  ASSERT_TRUE(files.SaveImageFile(&mask, u"\\My Documents\\Skins\\Blue_Mask.bmp"));
  driver.Expect(Step::ForDialog(CSkinDlg::kDialogId).Snapshot("kalumo_dialer_skins").Then([&](ui::Dialog& d) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(CSkinDlg::kCombo);
    ASSERT_TRUE(combo);
    int i = combo->FindStringExact(-1, u"Blue");
    ASSERT_GE(i, 0);
    driver.SelectComboItem(*combo, i);
  }).Press(ui::IDOK));
  frame->SendMessage(ui::WM_COMMAND, CDialerPanel::kSkins, 0);
  EXPECT_TRUE(panel->m_skin.IsFromFiles());
  auto picture = uitest::PictureOf(driver, *panel, "kalumo_dialer_blue_skin");
  ASSERT_GT(picture.Width(), 0);
  EXPECT_EQ(picture.GetPixel(5, 5), gdi::Rgb(0, 0, 255));
}

TEST_F(DialerKalumo, TheHandOverKeyOfASecondProcessIsTakenAndDeleted) {
  // Another program writes the key through the shared registry.
  auto handOver = [](const char16_t* oid) {
    pid_t pid = fork();
    if (pid == 0) {
      platform::Registry::Reset();
      auto& child = platform::Registry::Instance();
      auto key = child.CreateKey(kDialerOidKey);
      _exit(key && child.SetString(*key, u"StringOid", oid) == platform::RegResult::Ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  platform::Registry& reg = platform::Registry::Instance();
  // Not a number: nothing is loaded, and the key goes all the same.
  ASSERT_TRUE(handOver(u"12x"));
  ASSERT_TRUE(reg.KeyExists(kDialerOidKey));
  frame->SendMessage(ui::WM_COMMAND, cmd::kHasDataFile, 0);
  EXPECT_FALSE(reg.KeyExists(kDialerOidKey));
  EXPECT_EQ(line->GetState(), DS_IDLE);
  // A contact's number: the dialer shows that contact, ready to call.
  ASSERT_TRUE(handOver(platform::Utf8ToUtf16(std::to_string(annaOid)).c_str()));
  EXPECT_TRUE(page->HandleExternalRequest());
  EXPECT_FALSE(reg.KeyExists(kDialerOidKey));
  EXPECT_EQ(line->GetState(), DS_CONTACT);
  ASSERT_NE(line->ContactNumbers().GetCurrent(), nullptr);
  EXPECT_EQ(line->ContactNumbers().GetCurrent()->number, u"+491701111");
  Picture("kalumo_dialer_hand_over");
  EXPECT_FALSE(page->HandleExternalRequest());
}

TEST_F(DialerKalumo, ANumberHandedOverByAnotherPageIsCalledUnderItsName) {
  ShowOtherPage();
  sim->ClearTranscript();
  frame->SendMessage(ui::WM_COMMAND, cmd::kDisplayDialer, 0);
  static_cast<IDialerHandOver*>(page)->HandOverNumber(u"+4903", u"Bert");
  EXPECT_EQ(line->GetNumber(), u"+4903");
  EXPECT_EQ(line->GetState(), DS_HANDED_OVER);
  ASSERT_TRUE(WaitState(DS_CALLING));
  EXPECT_TRUE(Sent("ATD+4903;"));
  Picture("kalumo_dialer_handed_over_call");
  TapKey(DC_END);
  EXPECT_TRUE(Sent("ATH"));
  const auto* dialled = line->CallLog().GetList(CALL_DIALLED);
  ASSERT_FALSE(dialled->empty());
  EXPECT_EQ(dialled->front().name, u"Bert");
  EXPECT_EQ(dialled->front().number, u"+4903");
}

TEST_F(DialerKalumo, TheContactsSearchByCategoryGivesANumberToCall) {
  TapKey(DC_CONTACTS);
  ASSERT_EQ(line->GetState(), DS_SEARCH_IDLE);
  ASSERT_TRUE(panel->m_contacts && panel->m_contacts->IsAlive());
  TapKey(DC_CONTACTS);  // the contacts button does nothing while the search shows
  EXPECT_EQ(line->GetState(), DS_SEARCH_IDLE);
  const auto& names = line->CategoryNames();
  auto work = std::find(names.begin(), names.end(), WString(u"Work"));
  ASSERT_NE(work, names.end());
  driver.Expect(Step::ForMenu().Choose(DC_CATEGORY_ITEM + static_cast<uint32_t>(work - names.begin())));
  TapKey(DC_CATEGORIES);
  ASSERT_EQ(panel->m_contacts->GetItemCount(), 1);
  driver.TapListItem(*panel->m_contacts, 0);
  driver.Pump();
  ASSERT_EQ(line->GetState(), DS_SEARCH_CONTACT);
  EXPECT_EQ(line->ContactNumbers().GetCurrent()->number, u"+491701111");
  Picture("kalumo_dialer_contacts_search");
  driver.Expect(Step::ForMenu().Choose(DC_CATEGORY_ITEM));  // all contacts
  TapKey(DC_CATEGORIES);
  EXPECT_EQ(panel->m_contacts->GetItemCount(), 2);
  sim->ClearTranscript();
  TapKey(DC_CALL);
  EXPECT_TRUE(Sent("ATD+491701111;"));
  TapKey(DC_END);  // the call ends back in the search
  EXPECT_EQ(line->GetState(), DS_SEARCH_IDLE);
  EXPECT_NE(panel->m_contacts, nullptr);
  TapKey(DC_END);  // and End closes it
  EXPECT_EQ(line->GetState(), DS_IDLE);
  EXPECT_EQ(panel->m_contacts, nullptr);
}

TEST_F(DialerKalumo, BackspaceInTheContactsSearchBeepsAndTakesBackATypedLetter) {
  TapKey(DC_CONTACTS);
  ASSERT_EQ(line->GetState(), DS_SEARCH_IDLE);
  ASSERT_TRUE(panel->m_search && panel->m_search->IsAlive());
  driver.Type(*panel->m_search, u"Be");
  driver.Pump();
  Picture("kalumo_dialer_search_typed");
  ASSERT_EQ(panel->m_search->GetWindowText(), u"Be");
  const int state = line->GetState();  // "Be" chose Bert
  for (const char16_t* left : {u"B", u"", u""}) {
    size_t beeps = driver.LogOf(ui::TestDriver::Event::Kind::Beep).size();
    TapKey(DC_BACKSPACE);
    EXPECT_EQ(panel->m_search->GetWindowText(), left);
    EXPECT_EQ(driver.LogOf(ui::TestDriver::Event::Kind::Beep).size(), beeps + 1);
    EXPECT_EQ(line->GetState(), state);
  }
}

}  // namespace
