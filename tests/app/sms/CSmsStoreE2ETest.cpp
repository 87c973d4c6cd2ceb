// The message store against the simulated phone through the real Dorsan and
// Dorsan02: reading both stores in every receive mode, new-message notices,
// sending single and long messages that python-gammu decodes, failed and
// cancelled sends, and gammu on the same phone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/CSmsStore.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/app/sms/PhoneMessageCases.h"
#include "tests/app/sms/SmsPeer.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/SmsPdu.h"

namespace {

using nlohmann::json;
using platform::WString;
using phonesim::MessageTime;

constexpr char16_t kBase[] = u"\\My Documents\\Simulated";
constexpr char16_t kFile[] = u"\\My Documents\\smsdata.smf";
const std::string kCentre = "+491710760000";

#define REQUIRE_PEER()                                                                                 \
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import gammu' 2>/dev/null") != 0 ||              \
      !testsupport::HaveProgram("gammu"))                                                              \
  GTEST_SKIP() << "gammu and python3-gammu are not installed"

std::string Deliver(const std::string& from, std::u16string_view text, MessageTime t) {
  return phonesim::ToHex(phonesim::BuildDeliver(kCentre, from, text, t));
}

WString Repeat(const WString& s, size_t units) {
  WString out;
  while (out.size() < units) out += s;
  return out.substr(0, units);
}

using smstest::Peer;

// The relative validity octet of an SMS-SUBMIT, -1 when it has none.
int RelativeValidity(const std::string& pduHex) {
  const std::string pdu = *phonesim::FromHex(pduHex);
  auto at = [&](size_t i) { return i < pdu.size() ? static_cast<uint8_t>(pdu[i]) : 0; };
  size_t i = at(0) + 1u;  // service centre
  if ((at(i) & 0x18) != 0x10) return -1;
  i += 2;                        // first octet, message reference
  i += 2 + (at(i) + 1u) / 2;     // destination: digits, type, semi-octets
  i += 2;                        // protocol identifier, coding scheme
  return i < pdu.size() ? at(i) : -1;
}

std::vector<CSmsMessage*> Listed(CSmsStore& store, int folder) {
  std::vector<CSmsMessage*> out;
  store.BeginFolder(folder);
  while (CSmsMessage* m = store.NextInFolder()) out.push_back(m);
  return out;
}

std::vector<WString> Texts(CSmsStore& store, int folder) {
  std::vector<WString> out;
  for (CSmsMessage* m : Listed(store, folder)) out.emplace_back(m->GetText());
  return out;
}

class Frame : public ui::Window {
 public:
  Frame() {
    MapMessage(WM_PHONE_NEW_SMS, [this](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
      notices.emplace_back(static_cast<int>(w), static_cast<int>(l));
      return 0;
    });
  }
  std::vector<std::pair<int, int>> notices;
};

class SmsStoreE2E : public ::testing::Test {
 protected:
  void TearDown() override {
    Disconnect();
    if (sim_) sim_->Stop();
  }

  // Both stores of the phone, as a phone that numbers them without overlap
  // keeps them: received (read and unread, GSM and UCS-2), stored (unsent
  // and sent), a status report and a long message in three parts, its
  // parts out of order and spread over both stores.
  static phonesim::PhoneState Stocked(const json& longParts) {
    phonesim::PhoneState s = phonesim::PhoneState::Default();
    auto add = [&](const char* store, int index, int status, const std::string& pdu) {
      s.AddMessage(phonesim::StoredMessage{store, index, status, pdu});
    };
    add("SM", 1, 1, Deliver("+491701111111", u"Hallo aus dem SIM @ $", {2024, 5, 2, 12, 0, 0, 32}));
    add("SM", 2, 0, Deliver("+74951234567", u"\u041F\u0440\u0438\u0432\u0435\u0442", {2024, 5, 1, 6, 0, 0, 0}));
    add("SM", 3, 2, phonesim::ToHex(phonesim::BuildSubmit(kCentre, "+4930123", 145, u"Entwurf", 0)));
    add("SM", 4, 3, phonesim::ToHex(phonesim::BuildSubmit(kCentre, "+4930123", 145, u"Gesendet", 0)));
    MessageTime t{2024, 5, 2, 9, 0, 0, 0};
    add("SM", 5, 1, phonesim::ToHex(phonesim::BuildStatusReport(kCentre, 7, "+4930123", 145, t, t, 0)));
    add("ME", 21, 0, Deliver("+4917099", u"Vom Telefon", {2024, 5, 2, 8, 0, 0, 0}));
    if (longParts.size() == 3) {
      add("SM", 6, 0, longParts[1].get<std::string>());
      add("ME", 22, 0, longParts[2].get<std::string>());
      add("ME", 23, 0, longParts[0].get<std::string>());
    }
    return s;
  }

  void StartPhone(phonesim::PhoneState state) {
    sim_ = std::make_unique<phonesim::PhoneSim>(std::move(state));
    std::string error;
    ASSERT_TRUE(sim_->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim_, kBase));
    Connect();
  }
  void Connect() {
    link_ = std::make_unique<CPhoneLink>();
    ASSERT_TRUE(link_->LoadAccessLibrary());
    link_->AddClient(&store_);
    ASSERT_TRUE(link_->OpenProfile(kBase));
    ASSERT_NE(g_pPhone, nullptr);
    // As a model that lists and deletes in both stores and asks for notices.
    g_pProfile->CombinedSMSStorage = 1;
    g_pProfile->NewMessageIndication = 1;
  }
  void Disconnect() {
    if (!link_) return;
    link_->Disconnect();
    link_.reset();
  }
  size_t MessagesOnPhone() const { return sim_->State().messages.size(); }
  CSmsMessage* File(const WString& text, const char16_t* to = u"+491701112223", int32_t cls = -1) {
    CSmsMessage m;
    m.SetDestination(to);
    m.m_record.messageClass = cls;
    m.SetText(text);
    return store_.AddMessage(m, SMS_FOLDER_OUTBOX);
  }
  size_t CountToPhone(const std::string& needle) const {
    std::string bytes = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone);
    size_t n = 0;
    for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) ++n;
    return n;
  }

  ui::Application app_;
  ui::TestDriver driver_;
  CSmsStore store_;
  std::unique_ptr<phonesim::PhoneSim> sim_;
  std::unique_ptr<CPhoneLink> link_;
};

const WString kLongText = Repeat(u"Lange Nachricht mit {Klammern} und ~Tilde~ aus gammu. ", 400);

TEST_F(SmsStoreE2E, PeekModeFilesEachMessageOnce) {
  REQUIRE_PEER();
  json parts = Peer({{"op", "deliver"}, {"number", "+491702222222"}, {"text", platform::Utf16ToUtf8(kLongText)}})["pdus"];
  ASSERT_EQ(parts.size(), 3u);
  StartPhone(Stocked(parts));
  const size_t onPhone = MessagesOnPhone();

  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  std::vector<WString> inbox = Texts(store_, SMS_FOLDER_INBOX);
  ASSERT_EQ(inbox.size(), 4u);
  // ME first, then SM; the long message shows once, whole, at its first part.
  EXPECT_EQ(inbox[0], u"Vom Telefon");
  EXPECT_EQ(inbox[1], kLongText);
  EXPECT_EQ(inbox[2], u"Hallo aus dem SIM @ $");
  EXPECT_EQ(inbox[3], u"\u041F\u0440\u0438\u0432\u0435\u0442");
  EXPECT_TRUE(Listed(store_, SMS_FOLDER_SENT_PHONE).empty());  // stored ones carry no time of their own
  for (CSmsMessage* m : Listed(store_, SMS_FOLDER_INBOX)) EXPECT_TRUE(m->IsNew());
  EXPECT_EQ(store_.Count(), 6u);  // status report dropped
  // Network time: 08:00 UTC is newer than 12:00 at UTC+8.
  EXPECT_EQ(store_.NewestTime().hour, 8);

  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  EXPECT_EQ(store_.Count(), 6u);

  // 10:00 UTC comes after the newest (08:00 UTC) though its fields are
  // below those of the 12:00 (UTC+8) message.
  ASSERT_GT(sim_->IncomingSms(Deliver("+4917033", u"Neu", {2024, 5, 2, 10, 0, 0, 0})), 0);
  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  inbox = Texts(store_, SMS_FOLDER_INBOX);
  ASSERT_EQ(inbox.size(), 5u);
  EXPECT_EQ(inbox.back(), u"Neu");

  // Reload all brings the stored messages, and still nothing twice.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, true));
    EXPECT_EQ(Texts(store_, SMS_FOLDER_INBOX).size(), 5u);
    EXPECT_EQ(Texts(store_, SMS_FOLDER_SENT_PHONE), (std::vector<WString>{u"Entwurf", u"Gesendet"}));
  }
  EXPECT_EQ(MessagesOnPhone(), onPhone + 1);  // peek mode deletes nothing
  EXPECT_EQ(CountToPhone("AT+CMGD"), 0u);
}

TEST_F(SmsStoreE2E, PostOfficeDeletesOnlyWhatIsSaved) {
  StartPhone(Stocked(json::array()));
  store_.SetReceiveMode(0);
  ASSERT_TRUE(store_.Save(kFile, true));

  // A failed list read deletes nothing.
  sim_->AddFault({phonesim::FaultKind::Error, "+CMGL", 0, -1});
  EXPECT_FALSE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  sim_->ClearFaults();
  EXPECT_EQ(MessagesOnPhone(), 6u);
  EXPECT_EQ(CountToPhone("AT+CMGD"), 0u);

  // Saving fails (the message file's name is taken by a folder): the phone
  // keeps everything.
  store_.DeleteAll();
  auto host = *platform::ResolveDevicePath(kFile);
  std::filesystem::remove(host);
  std::filesystem::create_directory(host);
  EXPECT_FALSE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  EXPECT_EQ(MessagesOnPhone(), 6u);
  EXPECT_EQ(CountToPhone("AT+CMGD"), 0u);
  std::filesystem::remove(host);

  // Saved first, then every message leaves the phone; the status report,
  // which the store neither files nor shows, stays there, read after read.
  store_.DeleteAll();
  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  ASSERT_EQ(MessagesOnPhone(), 1u);
  EXPECT_EQ(sim_->State().messages.front().index, 5);
  const size_t deletes = CountToPhone("AT+CMGD");
  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  EXPECT_EQ(MessagesOnPhone(), 1u);
  EXPECT_EQ(CountToPhone("AT+CMGD"), deletes);
  CSmsStore saved;
  ASSERT_TRUE(saved.Load(kFile));
  EXPECT_EQ(Texts(saved, SMS_FOLDER_INBOX).size(), 3u);
  EXPECT_EQ(Texts(saved, SMS_FOLDER_SENT_PHONE), (std::vector<WString>{u"Entwurf", u"Gesendet"}));
}

// Messages a phone holds that are damaged: each is shown. One that does not
// decode is shown as such, with its raw data and the sender where that could
// be read, filed once however often it is read, and never deleted from the
// phone (also in post-office mode, where the others leave it once saved).
TEST_F(SmsStoreE2E, EveryDamagedMessageThePhoneHoldsIsShown) {
  const std::vector<smstest::HostilePdu> cases = smstest::HostilePdus();
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.messageCapacity["SM"] = 30;
  int index = 0, undecodable = 0;
  for (const auto& c : cases) {
    phonesim::StoredMessage m{"SM", ++index, 0, c.pdu};
    m.damaged = true;
    state.AddMessage(m);
    undecodable += c.undecodable;
  }
  StartPhone(state);
  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  std::vector<CSmsMessage*> inbox = Listed(store_, SMS_FOLDER_INBOX);
  EXPECT_EQ(inbox.size(), std::size(cases));
  std::set<int> listedAt;
  for (CSmsMessage* m : inbox) listedAt.insert(m->m_record.index);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(listedAt.count(static_cast<int>(i) + 1), 1u) << cases[i].what;
  std::map<std::string, CSmsMessage*> rawShown;
  for (CSmsMessage* m : inbox) {
    if (!(m->m_record.decodedFlags & SMSF_UNDECODABLE)) continue;
    rawShown[platform::Utf16ToUtf8(m->GetText())] = m;
    EXPECT_NE(m->m_record.timeStamp.month, 0);  // stamped when filed when none was read, so it sorts and shows
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string raw = c.pdu.size() % 2 ? c.pdu.substr(0, c.pdu.size() - 1) : c.pdu;
    EXPECT_EQ(rawShown.count(raw), c.undecodable ? 1u : 0u);
    if (c.undecodable && rawShown.count(raw)) EXPECT_STREQ(rawShown[raw]->m_record.otherParty, c.sender);
  }
  EXPECT_EQ(static_cast<int>(rawShown.size()), undecodable);

  // Read again: nothing twice. Then in post-office mode the decoded ones
  // leave the phone once saved; the others stay.
  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, true));
  EXPECT_EQ(Listed(store_, SMS_FOLDER_INBOX).size(), std::size(cases));
  store_.SetReceiveMode(0);
  ASSERT_TRUE(store_.Save(kFile, true));
  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  EXPECT_EQ(Listed(store_, SMS_FOLDER_INBOX).size(), std::size(cases));
  EXPECT_EQ(static_cast<int>(MessagesOnPhone()), undecodable);
  // The message file keeps them as they were read.
  CSmsStore saved;
  ASSERT_TRUE(saved.Load(kFile));
  int rawSaved = 0;
  for (CSmsMessage* m : Listed(saved, SMS_FOLDER_INBOX)) rawSaved += (m->m_record.decodedFlags & SMSF_UNDECODABLE) != 0;
  EXPECT_EQ(rawSaved, undecodable);
}

TEST_F(SmsStoreE2E, NewMessageNoticeThenReading) {
  StartPhone(phonesim::PhoneState::Default());
  Frame frame;
  ASSERT_TRUE(frame.Create(u"Kalumo", ui::WS_POPUP, {0, 0, 240, 294}, nullptr, 0));
  app_.SetMainWindow(&frame);
  g_pProfile->LinkOnDemand = 0;  // the link stays up between sessions, to hear the phone
  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  EXPECT_EQ(store_.Count(), 0u);
  int index = sim_->IncomingSmsText("+491709999", u"Bist du da?");
  ASSERT_GT(index, 0);
  EXPECT_TRUE(driver_.RunUntil([&] { return !frame.notices.empty(); }, 10000));
  ASSERT_FALSE(frame.notices.empty());
  EXPECT_EQ(frame.notices[0].second, index);
  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  EXPECT_EQ(Texts(store_, SMS_FOLDER_INBOX), std::vector<WString>{u"Bist du da?"});
  Disconnect();
  app_.SetMainWindow(nullptr);
}

// Every part we send, as python-gammu reads it back.
TEST_F(SmsStoreE2E, SentPartsDecodeAtThePeer) {
  REQUIRE_PEER();
  StartPhone(phonesim::PhoneState::Default());
  struct Case {
    const char* name;
    WString text;
    int32_t cls;
    bool report;
    int validity;
    const char* coding;
    const char* validityText;
  } cases[] = {
      {"one char", u"a", -1, false, 0, "Default_No_Compression", "1440M"},
      {"160 units with extensions", Repeat(u"Gr\u00FC\u00DFe @home {x} ~ $_ ", 160), -1, false, 0, "Default_No_Compression", "1440M"},
      {"161", Repeat(u"abc", 161), -1, false, 0, "Default_No_Compression", "1440M"},
      {"1000 with extensions", Repeat(u"[Gr\u00FC\u00DFe] ^@home| ", 1000), -1, false, 0, "Default_No_Compression", "1440M"},
      {"ucs2", u"\u041F\u0440\u0438\u0432\u0435\u0442 \u20AC", -1, false, 0, "Unicode_No_Compression", "1440M"},
      {"ucs2 1000", Repeat(u"\u041C\u0438\u0440 \u20AC ", 1000), -1, false, 0, "Unicode_No_Compression", "1440M"},
      {"flash", u"Blitz!", 0, false, 0, "Unicode_No_Compression", "1440M"},
      {"long flash", Repeat(u"F", 100), 0, false, 0, "Unicode_No_Compression", "1440M"},
      {"report", u"Mit Bericht", -1, true, 0, "Default_No_Compression", "1440M"},
      {"1 hour", u"v", -1, false, 60, "Default_No_Compression", "60M"},
      {"6 hours", u"v", -1, false, 360, "Default_No_Compression", "360M"},
      {"3 days", u"v", -1, false, 4320, "Default_No_Compression", "3D"},
      {"1 week", u"v", -1, false, 10080, "Default_No_Compression", "7D"},
      {"maximum", u"v", -1, false, 700000, "Default_No_Compression", "Max"},
  };
  std::vector<size_t> firstPdu;
  std::vector<int> partCount;
  ASSERT_TRUE(store_.OpenService());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_.SetDeliveryReport(c.report);
    store_.SetValidity(c.validity);
    CSmsMessage* head = File(c.text, u"+491701112223", c.cls);
    ASSERT_TRUE(head);
    firstPdu.push_back(sim_->SentMessages().size());
    partCount.push_back(head->m_nPartTotal ? head->m_nPartTotal : 1);
    ASSERT_TRUE(store_.SendMessage(head, SMS_FOLDER_SENT));
    EXPECT_EQ(head->m_nFolder, SMS_FOLDER_SENT);
    EXPECT_EQ(head->m_record.done, 1);
  }
  store_.CloseService();
  auto sent = sim_->SentMessages();
  json pdus = json::array();
  for (const auto& s : sent) pdus.push_back(s.pdu);
  json decoded = Peer({{"op", "decode"}, {"pdus", pdus}});
  ASSERT_EQ(decoded.size(), sent.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string text;
    for (int p = 0; p < partCount[i]; ++p) {
      const json& d = decoded[firstPdu[i] + static_cast<size_t>(p)];
      text += d["text"].get<std::string>();
      EXPECT_EQ(d["number"], "+491701112223");
      EXPECT_EQ(d["coding"], c.coding);
      EXPECT_EQ(d["class"], c.cls == 0 ? 0 : -1);
      EXPECT_EQ(d["report"], c.report);
      EXPECT_EQ(d["validity"], c.validityText);
      if (partCount[i] > 1) {
        EXPECT_EQ(d["parts"], partCount[i]);
        EXPECT_EQ(d["part"], p + 1);
        EXPECT_EQ(d["ref"], decoded[firstPdu[i]]["ref"]);
      } else {
        EXPECT_EQ(d["part"], -1);
      }
    }
    EXPECT_EQ(text, platform::Utf16ToUtf8(c.text));
  }
  // Long messages to one recipient never share a reference.
  std::set<int> references;
  for (size_t i = 0; i < std::size(cases); ++i)
    if (partCount[i] > 1) {
      EXPECT_TRUE(references.insert(decoded[firstPdu[i]]["ref"].get<int>()).second);
    }
}

TEST_F(SmsStoreE2E, FailedSendsStayUnsent) {
  StartPhone(phonesim::PhoneState::Default());
  ASSERT_TRUE(store_.OpenService());
  // A single message the phone refuses.
  sim_->AddFault({phonesim::FaultKind::Error, "+CMGS", 0, 1});
  CSmsMessage* single = File(u"Kommt nicht an");
  EXPECT_FALSE(store_.SendMessage(single, SMS_FOLDER_SENT));
  EXPECT_EQ(single->m_nFolder, SMS_FOLDER_OUTBOX);
  EXPECT_EQ(single->m_record.done, 0);
  // A long message whose second part is refused stays whole in the Outbox.
  sim_->AddFault({phonesim::FaultKind::Error, "+CMGS", 1, 1});
  CSmsMessage* head = File(Repeat(u"z", 400));
  EXPECT_FALSE(store_.SendMessage(head, SMS_FOLDER_SENT));
  for (CSmsMessage* part : head->m_parts) EXPECT_EQ(part->m_nFolder, SMS_FOLDER_OUTBOX);
  store_.CloseService();
  EXPECT_EQ(sim_->SentMessages().size(), 1u);
  store_.DeleteMessage(head);

  // The Outbox: the refused one stays, the others go to Sent.
  sim_->AddFault({phonesim::FaultKind::Error, "+CMGS", 1, 1});
  File(u"eins");
  File(u"zwei");
  EXPECT_FALSE(store_.SendFolder(SMS_FOLDER_OUTBOX, SMS_FOLDER_SENT));
  EXPECT_EQ(Texts(store_, SMS_FOLDER_OUTBOX), std::vector<WString>{u"eins"});
  EXPECT_EQ(Texts(store_, SMS_FOLDER_SENT), (std::vector<WString>{u"Kommt nicht an", u"zwei"}));
  ASSERT_TRUE(store_.SendFolder(SMS_FOLDER_OUTBOX, SMS_FOLDER_SENT));
  EXPECT_TRUE(Listed(store_, SMS_FOLDER_OUTBOX).empty());
}

TEST_F(SmsStoreE2E, CancelLeavesTheRestUnsent) {
  StartPhone(phonesim::PhoneState::Default());
  // The phone stops answering from the second send on.
  sim_->AddFault({phonesim::FaultKind::Silence, "+CMGS", 1, -1});
  File(u"erste");
  File(Repeat(u"lang ", 400));
  File(u"dritte");
  bool result = true;
  std::thread worker([&] { result = store_.SendFolder(SMS_FOLDER_OUTBOX, SMS_FOLDER_SENT); });
  EXPECT_TRUE(testsupport::WaitUntil([&] { return CountToPhone("AT+CMGS=") >= 2; }));
  store_.Cancel();
  worker.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(Texts(store_, SMS_FOLDER_SENT), std::vector<WString>{u"erste"});
  ASSERT_EQ(Listed(store_, SMS_FOLDER_OUTBOX).size(), 2u);
  for (const auto& m : store_.Messages())
    if (m->m_nFolder == SMS_FOLDER_OUTBOX) {
      EXPECT_EQ(m->m_record.done, 0);
    }
  EXPECT_EQ(sim_->SentMessages().size(), 1u);
}

// Smart messages reach the store from the phone link one part at a time:
// 8-bit data with a port header, the session held from the first part to
// the last.
TEST_F(SmsStoreE2E, SendsSmartMessagePartsFromThePhoneLink) {
  StartPhone(phonesim::PhoneState::Default());
  store_.SetDeliveryReport(1);
  store_.SetValidity(60);
  std::vector<std::unique_ptr<CSmsMessage>> parts;
  for (int i = 1; i <= 2; ++i) {
    auto m = std::make_unique<CSmsMessage>();
    m->SetDestination(u"+491701112223");
    m->m_record.eightBit = 1;
    m->m_record.messageClass = 1;
    m->m_record.hasUdh = 1;
    const uint8_t udh[12] = {11, 5, 4, 0x15, 0x82, 0, 0, 0, 3, 9, 2, static_cast<uint8_t>(i)};
    std::memcpy(m->m_record.udh, udh, sizeof udh);
    for (int b = 0; b < 100; ++b) m->m_record.text[b] = static_cast<uint8_t>(b + i);
    m->m_record.textLength = 100;
    parts.push_back(std::move(m));
  }
  EXPECT_TRUE(link_->SendMessagePart(parts[0].get(), 1, 2));
  EXPECT_TRUE(link_->SendMessagePart(parts[1].get(), 2, 2));
  auto sent = sim_->SentMessages();
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < sent.size(); ++i) {
    auto info = phonesim::ParsePdu(*phonesim::FromHex(sent[i].pdu));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->alphabet, 1);
    EXPECT_EQ(info->address, "+491701112223");
    EXPECT_TRUE(info->firstOctet & 0x20);  // the delivery report asked for
    EXPECT_EQ(RelativeValidity(sent[i].pdu), 11);  // the hour chosen, as for text messages
    EXPECT_EQ(static_cast<uint8_t>(info->userData[0]), 11);
    EXPECT_EQ(static_cast<uint8_t>(info->userData[12]), 1 + i);
  }
  // A part the phone refuses is reported; the session still ends after it.
  sim_->AddFault({phonesim::FaultKind::Error, "+CMGS", 0, 1});
  EXPECT_FALSE(link_->SendMessagePart(parts[0].get(), 1, 1));
  EXPECT_TRUE(link_->SendMessagePart(parts[0].get(), 1, 1));
  EXPECT_EQ(sim_->SentMessages().size(), 3u);
}

// gammu on the same phone: it reads what we sent, we read what it sent.
TEST_F(SmsStoreE2E, GammuReadsOursAndWeReadGammus) {
  REQUIRE_PEER();
  StartPhone(phonesim::PhoneState::Default());
  ASSERT_TRUE(store_.OpenService());
  ASSERT_TRUE(store_.SendMessage(File(u"Hallo von Kalumo @ {home}"), SMS_FOLDER_SENT));
  store_.CloseService();
  Disconnect();
  auto dir = testsupport::MakeTempDir("gammu");
  std::ofstream(dir / "gammurc") << "[gammu]\ndevice = " << sim_->SlavePath() << "\nconnection = at\n";
  auto gammu = [&](const std::string& args) {
    std::string out;
    int rc = testsupport::RunCommand("gammu -c '" + (dir / "gammurc").string() + "' " + args + " 2>&1", &out);
    EXPECT_EQ(rc, 0) << out;
    return out;
  };
  // What went out is kept in the phone's store as a sent message.
  sim_->Access([&](phonesim::CommandInterpreter& p) {
    p.State().AddMessage({"SM", 0, 3, p.State().sent.back().pdu});
  });
  std::string out = gammu("getallsms");
  EXPECT_NE(out.find("Hallo von Kalumo @ {home}"), std::string::npos) << out;
  EXPECT_NE(out.find("+491701112223"), std::string::npos) << out;

  gammu("sendsms TEXT +4930987654 -text 'Gruss von gammu: 5$ & 10_'");
  sim_->Access([&](phonesim::CommandInterpreter& p) {
    p.State().AddMessage({"SM", 0, 3, p.State().sent.back().pdu});
  });
  Connect();
  ASSERT_TRUE(store_.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, true));
  std::vector<WString> stored = Texts(store_, SMS_FOLDER_SENT_PHONE);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], u"Hallo von Kalumo @ {home}");
  EXPECT_EQ(stored[1], u"Gruss von gammu: 5$ & 10_");
}

}  // namespace
