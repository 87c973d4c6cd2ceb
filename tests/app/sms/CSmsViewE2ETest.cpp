// The page's jobs end to end: the progress dialog's worker drives the real
// Dorsan and Dorsan02 against the simulated phone, stocked beforehand with
// messages that python-gammu built; python-gammu decodes what was sent.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/SmsStrings.h"
#include "driverapi/PhoneProfile.h"
#include "platform/ui/InputPanel.h"
#include "app/sms/CSenderDlg.h"
#include "tests/app/sms/PhoneMessageCases.h"
#include "tests/app/sms/SmsPageFixture.h"
#include "tests/app/sms/SmsPeer.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/SmsPdu.h"

using nlohmann::json;
using platform::WString;
using smstest::InFolder;
using ui::Step;

namespace {

constexpr char16_t kBase[] = u"\\My Documents\\Simulated";
constexpr char16_t kDataFile[] = u"\\My Documents\\Simulated.klf";
const std::string kCentre = "+491710760000";

#define REQUIRE_PEER()                                                                    \
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import gammu' 2>/dev/null") != 0) \
  GTEST_SKIP() << "python3-gammu is not installed"

using smstest::Peer;

std::string Deliver(const std::string& from, std::u16string_view text, phonesim::MessageTime t) {
  return phonesim::ToHex(phonesim::BuildDeliver(kCentre, from, text, t));
}

std::vector<WString> Texts(CSmsStore& store, int folder) {
  std::vector<WString> out;
  store.BeginFolder(folder);
  while (CSmsMessage* m = store.NextInFolder()) out.emplace_back(m->GetText());
  return out;
}

const WString kLong = [] {
  WString s;
  while (s.size() < 400) s += u"Ein langer Text aus gammu, in Teilen. ";
  return s;
}();

class SmsJobs : public smstest::SmsPage {
 protected:
  void TearDown() override {
    // The process goes on: the frame's end must not end the message loop.
    uitest::App().SetMainWindow(nullptr);
    if (frame) frame->GetPhoneLink()->Disconnect();
    smstest::SmsPage::TearDown();
    if (sim) sim->Stop();
  }
  // Both stores: unread and read received messages, a stored unsent and a
  // stored sent one, a status report and (when given) a long message in
  // three parts out of order over both stores.
  void StartPhone(const json& longParts) {
    phonesim::PhoneState s = phonesim::PhoneState::Default();
    auto add = [&](const char* store, int index, int status, const std::string& pdu) {
      s.AddMessage(phonesim::StoredMessage{store, index, status, pdu});
    };
    add("SM", 1, 0, Deliver("+491701111111", u"Ungelesen", {2025, 5, 2, 12, 0, 0, 0}));
    add("SM", 2, 1, Deliver("+491702222222", u"Gelesen", {2025, 5, 1, 6, 0, 0, 0}));
    add("SM", 3, 2, phonesim::ToHex(phonesim::BuildSubmit(kCentre, "+4930123", 145, u"Entwurf", 0)));
    add("SM", 4, 3, phonesim::ToHex(phonesim::BuildSubmit(kCentre, "+4930123", 145, u"Gesendet", 0)));
    phonesim::MessageTime t{2025, 5, 2, 9, 0, 0, 0};
    add("SM", 5, 1, phonesim::ToHex(phonesim::BuildStatusReport(kCentre, 7, "+4930123", 145, t, t, 0)));
    if (longParts.size() == 3) {
      add("ME", 22, 0, longParts[2].get<std::string>());
      add("SM", 6, 0, longParts[0].get<std::string>());
      add("ME", 21, 0, longParts[1].get<std::string>());
    }
    sim = std::make_unique<phonesim::PhoneSim>(std::move(s));
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
    Start(kDataFile, false);
    ASSERT_NE(g_pPhone, nullptr);
    g_pProfile->CombinedSMSStorage = 1;
  }
  // Runs a job through the menu command and waits for its dialog to end.
  // A job can end before the driver's step for its dialog runs; that step
  // then waits for the next job's dialog.
  void Job(uint32_t command, std::vector<uint32_t> messages = {}) {
    if (driver.PendingSteps() == 0) driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
    for (uint32_t id : messages) driver.Expect(Step::ForMessage(id).Answer(ui::IDOK));
    size_t dialogs = driver.LogOf(ui::TestDriver::Event::Kind::Dialog).size();
    Command(command);
    EXPECT_LE(driver.PendingSteps(), 1u);  // every message answered
    auto shown = driver.LogOf(ui::TestDriver::Event::Kind::Dialog);
    ASSERT_EQ(shown.size(), dialogs + 1);
    EXPECT_EQ(shown.back().id, CSyncProgressDlg::kDialogId);
    auto told = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    for (uint32_t id : messages)
      EXPECT_TRUE(std::any_of(told.begin(), told.end(), [id](const auto& e) { return e.id == id; })) << id;
  }
  void SetMode(uint32_t receiveMode, uint32_t readAll) {
    auto& reg = platform::Registry::Instance();
    auto key = reg.CreateKey(kKey);
    EXPECT_EQ(reg.SetDword(*key, u"ReceiveMode", receiveMode), platform::RegResult::Ok);
    EXPECT_EQ(reg.SetDword(*key, u"ReadAll", readAll), platform::RegResult::Ok);
    page->LoadSettings();
  }
  size_t Count(const std::string& needle) const {
    std::string bytes = sim->GetTranscript().Bytes(phonesim::Direction::ToPhone);
    size_t n = 0;
    for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) ++n;
    return n;
  }
  CSmsMessage* Outbox(const WString& text, const char16_t* to = u"+491701112223") {
    CSmsMessage m;
    m.SetDestination(to);
    m.SetText(text);
    return page->Store().AddMessage(m, SMS_FOLDER_OUTBOX);
  }
  std::unique_ptr<phonesim::PhoneSim> sim;
};

TEST_F(SmsJobs, ReceiveInPeekModeThenReloadAllThenPostOffice) {
  REQUIRE_PEER();
  json parts = Peer({{"op", "deliver"}, {"number", "+491703333333"}, {"text", platform::Utf16ToUtf8(kLong)}})["pdus"];
  ASSERT_EQ(parts.size(), 3u);
  StartPhone(parts);
  Show(500);  // a successful receive shows the Inbox
  Job(smscmd::kReceive);
  EXPECT_EQ(page->CurrentFolder(), 400);
  std::vector<WString> inbox = Texts(page->Store(), 400);
  ASSERT_EQ(inbox.size(), 3u);
  EXPECT_EQ(std::count(inbox.begin(), inbox.end(), kLong), 1);
  EXPECT_EQ(page->GetItemCount(), 3);
  EXPECT_TRUE(Texts(page->Store(), 550).empty());
  EXPECT_FALSE(page->Store().IsDirty());  // saved after the job
  EXPECT_EQ(Count("AT+CMGD"), 0u);
  uitest::PictureOf(driver, *frame, "sms_page_after_receive");

  // The second read files only what is newer.
  ASSERT_GT(sim->IncomingSms(Deliver("+4917044", u"Neuer", {2025, 5, 3, 8, 0, 0, 0})), 0);
  Job(smscmd::kReceive);
  inbox = Texts(page->Store(), 400);
  ASSERT_EQ(inbox.size(), 4u);
  EXPECT_EQ(inbox.back(), u"Neuer");

  // "Reload All" brings the stored ones too, once, and is cleared by the read.
  SetMode(1, 1);
  EXPECT_TRUE(page->ReloadAll());
  Job(smscmd::kReceive);
  EXPECT_EQ(Texts(page->Store(), 400).size(), 4u);
  EXPECT_EQ(Texts(page->Store(), 550), (std::vector<WString>{u"Entwurf", u"Gesendet"}));
  EXPECT_FALSE(page->ReloadAll());
  uint32_t readAll = 9;
  EXPECT_EQ(platform::Registry::Instance().GetDword(*platform::Registry::Instance().OpenKey(kKey), u"ReadAll", &readAll), platform::RegResult::Ok);
  EXPECT_EQ(readAll, 0u);

  // Post office: every message is saved, then leaves the phone; the status
  // report, which nothing files, stays there.
  SetMode(0, 0);
  Job(smscmd::kReceive);
  ASSERT_EQ(sim->State().messages.size(), 1u);
  EXPECT_EQ(sim->State().messages.front().index, 5);
  CSmsStore saved;
  ASSERT_TRUE(saved.Load(page->DataPath().c_str()));
  EXPECT_EQ(Texts(saved, 400).size(), 4u);
}

TEST_F(SmsJobs, AFailedReadSaysNoConnectionAndKeepsReloadAll) {
  StartPhone(json::array());
  SetMode(1, 1);
  sim->AddFault({phonesim::FaultKind::Error, "+CMGL", 0, -1});
  Job(smscmd::kReceive, {kTextNoConnection});
  EXPECT_TRUE(page->ReloadAll());
  EXPECT_EQ(Count("AT+CMGD"), 0u);
}

TEST_F(SmsJobs, SendTheOutboxWithAOnePartALongAndAFailingMessage) {
  REQUIRE_PEER();
  StartPhone(json::array());
  Outbox(u"Kurz");
  Outbox(kLong);
  Outbox(u"Abgelehnt", u"+491709999999");
  // The phone refuses the fifth submission: the third message's only part.
  sim->AddFault({phonesim::FaultKind::Error, "+CMGS", 4, 1, 0, "\r\n+CMS ERROR: 500\r\n"});
  Show(300);
  Job(smscmd::kSend, {kTextSendFailed});
  EXPECT_EQ(Texts(page->Store(), 300), std::vector<WString>{u"Abgelehnt"});
  EXPECT_EQ(Texts(page->Store(), 500), (std::vector<WString>{u"Kurz", kLong}));
  EXPECT_EQ(page->GetItemCount(), 1);  // the Outbox shown anew
  EXPECT_FALSE(page->Store().IsDirty());
  auto sent = sim->SentMessages();
  ASSERT_EQ(sent.size(), 4u);
  json pdus = json::array();
  for (const auto& s : sent) pdus.push_back(s.pdu);
  json decoded = Peer({{"op", "decode"}, {"pdus", pdus}});
  ASSERT_EQ(decoded.size(), 4u);
  EXPECT_EQ(decoded[0]["text"], "Kurz");
  std::string joined;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(decoded[i]["parts"], 3);
    EXPECT_EQ(decoded[i]["number"], "+491701112223");
    joined += decoded[i]["text"].get<std::string>();
  }
  EXPECT_EQ(joined, platform::Utf16ToUtf8(kLong));

  // Sent again, the refused one goes now and nothing goes twice.
  driver.ClearLog();
  Job(smscmd::kSend);
  EXPECT_TRUE(Texts(page->Store(), 300).empty());
  EXPECT_EQ(sim->SentMessages().size(), 5u);
  EXPECT_EQ(driver.LogOf(ui::TestDriver::Event::Kind::Beep).size(), 1u);
}

TEST_F(SmsJobs, SendAndReceiveInOneJob) {
  StartPhone(json::array());
  Outbox(u"Hin");
  Show(400);
  Job(smscmd::kSendRecv);
  EXPECT_EQ(Texts(page->Store(), 500), std::vector<WString>{u"Hin"});
  EXPECT_EQ(Texts(page->Store(), 400).size(), 2u);
  EXPECT_EQ(page->GetItemCount(), 2);
  EXPECT_FALSE(page->Store().IsDirty());
}

TEST_F(SmsJobs, CancelStopsTheSendingAndKeepsTheRest) {
  StartPhone(json::array());
  Outbox(u"erste");
  Outbox(u"zweite");
  Outbox(u"dritte");
  // The phone stops answering from the second send on.
  sim->AddFault({phonesim::FaultKind::Silence, "+CMGS", 1, -1});
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_TRUE(driver.RunUntil([&] { return Count("AT+CMGS=") >= 2; }, 30000));
    d.PressButton(ui::IDCANCEL);
  }));
  Command(smscmd::kSend);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  // The user stopped it: no failure is told.
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());
  EXPECT_EQ(Texts(page->Store(), 500), std::vector<WString>{u"erste"});
  EXPECT_EQ(Texts(page->Store(), 300).size(), 2u);
  CSmsStore saved;
  ASSERT_TRUE(saved.Load(page->DataPath().c_str()));
  EXPECT_EQ(Texts(saved, 500), std::vector<WString>{u"erste"});
}

TEST_F(SmsJobs, ANewMessageNoticeRunsTheReceiveOnThePage) {
  StartPhone(json::array());
  uitest::App().SetMainWindow(frame.get());  // phone notices go to the program's main window
  g_pProfile->LinkOnDemand = 0;  // the link stays up between sessions, to hear the phone
  g_pProfile->NewMessageIndication = 1;
  Job(smscmd::kReceive);
  ASSERT_EQ(Texts(page->Store(), 400).size(), 2u);
  Show(500);
  driver.Expect(Step::ForMessage(65215).Answer(ui::IDYES));
  if (driver.PendingSteps() == 1) driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
  ASSERT_GT(sim->IncomingSmsText("+491709999", u"Bist du da?"), 0);
  EXPECT_TRUE(driver.RunUntil([&] { return Texts(page->Store(), 400).size() == 3; }, 30000));
  EXPECT_EQ(Texts(page->Store(), 400).back(), u"Bist du da?");
  EXPECT_TRUE(driver.RunUntil([&] { return page->CurrentFolder() == 400 && page->GetItemCount() == 3; }, 30000));
}

// A message the phone holds that does not decode is in the Inbox as such:
// its row and the reading pane say so and show its raw data.
TEST_F(SmsJobs, AnUndecodableMessageIsShownAsSuchWithItsRawData) {
  StartPhone(json::array());
  // Its user-data length runs past the data; the sender and time were read.
  const std::string raw = "0791947101670000" "04" "0B919471123456F7" "0000" "52109181040080" "0AC8329BFD06";
  sim->Access([&](phonesim::CommandInterpreter& p) {
    phonesim::StoredMessage m{"SM", 9, 0, raw};
    m.damaged = true;
    p.State().AddMessage(m);
  });
  Job(smscmd::kReceive);
  ASSERT_EQ(page->CurrentFolder(), 400);
  ASSERT_EQ(page->GetItemCount(), 3);
  int row = -1;
  for (int r = 0; r < page->GetItemCount(); ++r)
    if (page->List().GetItemText(r, 0).rfind(u"Unreadable", 0) == 0) row = r;
  ASSERT_GE(row, 0);
  Select(row);
  driver.Pump();
  for (bool raised : {true, false}) {
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.Pump();
    uitest::PictureOf(driver, *frame, raised ? "sms_page_undecodable_panel_raised" : "sms_page_undecodable");
  }
  CSmsMessage* shown = nullptr;
  page->Store().BeginFolder(400);
  while (CSmsMessage* m = page->Store().NextInFolder())
    if (m->m_record.decodedFlags & SMSF_UNDECODABLE) shown = m;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(platform::Utf16ToUtf8(CSMSListCtrl::ShownText(*shown)), "Unreadable message, as the phone holds it: " + raw);
}

// Messages as networks send them, read from the phone onto the page: the
// national tables (Turkish single and locking shift, Urdu, a long Turkish
// part), senders with extension characters, an international number of an
// unknown plan, a page break; and a long message with a 16-bit reference
// after a shift element whose middle part comes a receive later (its last
// part twice).
TEST_F(SmsJobs, MessagesAsNetworksSendThemOnThePage) {
  StartPhone(json::array());
  const std::string sender = "+491721234599";
  const std::string p1 = "00440C9194711232549900006240502100004019090804BEEF0301240101807C6FE6E7329B9C76A7F520";
  const std::string p2 = "00440C9194711232549900006240503100004012090804BEEF0302240101B0DEA4E76110";
  const std::string p3 = "00440C9194711232549900006240502100004010090804BEEF0303240101307FBB5D";
  const std::string p3again = "00440C9194711232549900006240502150004010090804BEEF0303240101307FBB5D";
  const struct {
    std::string pdu, party;
    WString text;
  } messages[] = {
      {"00440C919471103254760000624050210000401503240101D81C37C9CD7433DE9437E74D7A3307", "+491701234567",
       u"\u011E\u0130\u015E\u00E7\u20AC\u011F\u0131\u015F"},
      {"00440C91947110325476000062405021000040100325010120800EA0058801E2803A", "+491701234567",
       u"\u20AC \u0131 \u011E \u011F \u015E \u015F"},
      {"00440C919471103254760000624050210000400C0325010D4097D9EC376800", "+491701234567", u"hello \u067B"},
      {"00440C9194711032547600006240502100004069032501016030180C0683C16030180C0683C16030180C0683C16030180C0683C16030"
       "180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C1"
       "6030180C",
       "+491701234567", WString(100, u'\u011F')},
      {"000414D0E10D6FE3DBA036A94D1900006240502100004002C834", "a[]{}\xE2\x82\xAC", u"Hi"},
      {"00040ED01B9E30EC5E6F7C00006240502100004002C834", "[Bank]", u"Hi"},
      {"00040C9044770009103200006240502100004002C834", "+447700900123", u"Hi"},
      {"00040C9194711032547600006240502100004004E18D420C", "+491701234567", u"a\fb"},
  };
  sim->Access([&](phonesim::CommandInterpreter& p) {
    int at = 10;
    for (const auto& m : messages) {
      ASSERT_EQ(p.State().AddMessage(phonesim::StoredMessage{"SM", at, 1, m.pdu}), at);
      ++at;
    }
    ASSERT_EQ(p.State().AddMessage(phonesim::StoredMessage{"ME", 30, 0, p1}), 30);
    ASSERT_EQ(p.State().AddMessage(phonesim::StoredMessage{"ME", 31, 0, p3}), 31);
    ASSERT_EQ(p.State().AddMessage(phonesim::StoredMessage{"ME", 32, 0, p3again}), 32);
  });
  Job(smscmd::kReceive);
  ASSERT_EQ(page->CurrentFolder(), 400);
  EXPECT_EQ(page->GetItemCount(), static_cast<int>(2 + std::size(messages) + 1));
  auto rowOf = [&](const std::string& party, const WString& text) {
    for (int r = 0; r < page->GetItemCount(); ++r)
      if (CSmsMessage* m = page->List().MessageAt(r); m && m->GetText() == text && party == m->m_record.otherParty)
        return r;
    return -1;
  };
  for (const auto& m : messages) EXPECT_GE(rowOf(m.party, m.text), 0) << m.pdu;
  // The sender is what the row shows, read whole.
  EXPECT_EQ(page->List().GetItemText(rowOf("[Bank]", u"Hi"), 1), u"[Bank]");
  EXPECT_EQ(page->List().GetItemText(rowOf("a[]{}\xE2\x82\xAC", u"Hi"), 1), u"a[]{}\u20AC");
  EXPECT_EQ(page->List().GetItemText(rowOf("+447700900123", u"Hi"), 1), u"+447700900123");

  // The long message: one row that says it is incomplete, its parts in
  // order with the mark where the middle one is missing.
  const WString incomplete = u"Ho\u015Fgeldiniz [...]son.";
  int row = rowOf(sender, incomplete);
  ASSERT_GE(row, 0);
  EXPECT_EQ(page->List().GetItemText(row, 0), u"Incomplete...");
  driver.TapListItem(page->List(), row);
  driver.Pump();
  EXPECT_EQ(page->Viewer().GetText(), u"Incomplete message: " + incomplete);
  uitest::PicturesWithPanel(driver, *frame, "sms_page_incomplete");

  // A page break shows as a line break and goes on in Forward as it came.
  driver.TapListItem(page->List(), rowOf("+491701234567", u"a\fb"));
  driver.Pump();
  EXPECT_EQ(page->Viewer().GetText(), u"a\r\nb");
  driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_NE(dynamic_cast<CSenderDlg&>(d).Editor().GetText().find(u'\f'), WString::npos);
    d.EndDialog(ui::IDCANCEL);
  }));
  Command(smscmd::kForward);

  // The middle part comes: it joins the row, which is whole now.
  sim->Access([&](phonesim::CommandInterpreter& p) {
    p.State().AddMessage(phonesim::StoredMessage{"ME", 33, 0, p2});
  });
  Job(smscmd::kReceive);
  EXPECT_EQ(page->GetItemCount(), static_cast<int>(2 + std::size(messages) + 1));
  row = rowOf(sender, u"Ho\u015Fgeldiniz k\u0131sa son.");
  ASSERT_GE(row, 0);
  EXPECT_EQ(page->List().GetItemText(row, 0), u"Ho\u015Fgeldini...");
  driver.TapListItem(page->List(), row);
  driver.Pump();
  EXPECT_EQ(page->Viewer().GetText(), u"Ho\u015Fgeldiniz k\u0131sa son.");
  uitest::PictureOf(driver, *frame, "sms_page_joined_late");
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

// What phones list, whole: real networks' messages (alphanumeric senders,
// 7-bit texts beyond Latin-1 of up to 160 septets a part, octets after the
// user data) and hostile PDUs. Every one is on the page, each text whole in
// its row, the reading pane, the message file, the export, Forward and
// Reply.
TEST_F(SmsJobs, EveryMessageThePhoneListsIsOnThePageWhole) {
  StartPhone(json::array());
  const std::vector<smstest::RealMessage> real = smstest::RealMessages();
  const std::vector<smstest::HostilePdu> hostile = smstest::HostilePdus();
  sim->Access([&](phonesim::CommandInterpreter& p) {
    auto add = [&](const char* store, int index, int status, const std::string& pdu) {
      phonesim::StoredMessage m{store, index, status, pdu};
      m.damaged = true;  // listed byte for byte as it came
      ASSERT_EQ(p.State().AddMessage(m), index);
    };
    int at = 10;
    for (const auto& c : real) add("SM", at++, 1, c.pdu);
    at = 40;
    for (const auto& part : smstest::OmegaParts()) add("ME", at++, 1, part);
    at = 60;
    for (const auto& c : hostile) add("ME", at++, 0, c.pdu);
  });
  Job(smscmd::kReceive);
  ASSERT_EQ(page->CurrentFolder(), 400);
  EXPECT_EQ(page->GetItemCount(), static_cast<int>(2 + real.size() + 1 + hostile.size()));
  std::map<int, CSmsMessage*> byIndex;
  page->Store().BeginFolder(400);
  while (CSmsMessage* m = page->Store().NextInFolder()) byIndex[m->m_record.index] = m;
  for (size_t i = 0; i < hostile.size(); ++i) EXPECT_EQ(byIndex.count(60 + static_cast<int>(i)), 1u) << hostile[i].what;
  std::vector<std::pair<std::string, WString>> expected;
  for (const auto& c : real) expected.emplace_back(c.sender, c.text);
  expected.emplace_back("+491721234567", smstest::OmegaText());
  auto rowOf = [&](const std::pair<std::string, WString>& message) {
    for (int r = 0; r < page->GetItemCount(); ++r)
      if (CSmsMessage* m = page->List().MessageAt(r);
          m && m->GetText() == message.second && message.first == m->m_record.otherParty)
        return r;
    return -1;
  };
  for (const auto& message : expected) EXPECT_GE(rowOf(message), 0) << message.first;

  // Opened with a tap: the reading pane holds the whole text.
  const WString& greek = expected[3].second;
  driver.TapListItem(page->List(), rowOf(expected[3]));
  driver.Pump();
  EXPECT_EQ(page->Viewer().GetText(), greek);
  for (bool raised : {true, false}) {
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.Pump();
    uitest::PictureOf(driver, *frame, raised ? "sms_page_whole_text_panel_raised" : "sms_page_whole_text");
  }
  driver.TapListItem(page->List(), rowOf(expected.back()));
  driver.Pump();
  EXPECT_EQ(page->Viewer().GetText(), smstest::OmegaText());
  uitest::PictureOf(driver, *frame, "sms_page_whole_long_message");

  // The message file and the text export keep every character.
  std::vector<WString> inbox = Texts(page->Store(), 400);
  ASSERT_TRUE(page->Store().Save(u"\\My Documents\\whole.smf", true));
  CSmsStore saved;
  ASSERT_TRUE(saved.Load(u"\\My Documents\\whole.smf"));
  EXPECT_EQ(Texts(saved, 400), inbox);
  WString exported;
  page->Store().WriteTextExport(exported, 400, page->Folders());
  CSmsStore imported;
  CSmsFolderTable folders;
  imported.ReadTextImport(exported, 400, folders);
  std::vector<WString> back = Texts(imported, 400);
  for (const auto& message : expected) {
    auto same = [&](const auto& m) { return m.second == message.second; };
    EXPECT_EQ(std::count(back.begin(), back.end(), message.second),
              std::count_if(expected.begin(), expected.end(), same))
        << message.first;
  }

  // Forward takes the whole text; Reply the sender as the network sent it.
  Select(rowOf(expected.back()));
  driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(dynamic_cast<CSenderDlg&>(d).Editor().GetText(), smstest::OmegaText());
    d.EndDialog(ui::IDCANCEL);
  }));
  Command(smscmd::kForward);
  Select(rowOf(expected[0]));
  driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(dynamic_cast<CSenderDlg&>(d).RecipientsCombo()->GetWindowText(), u"sipgate");
    d.EndDialog(ui::IDCANCEL);
  }));
  Command(smscmd::kReply);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

}  // namespace
