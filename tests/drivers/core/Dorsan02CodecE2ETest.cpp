// Dorsan02 against the simulated phone, for what crosses the PDU codec and
// the driver log: messages in each coding group, the service centre in
// outgoing PDUs, and secrets echoed by the phone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Text.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/SmsPdu.h"

namespace {

class Dorsan02Codec : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetScale(0.2);
    ASSERT_TRUE(library_.Open(platform::ModulePath("Dorsan02"))) << library_.Error();
    factory_ = reinterpret_cast<DriverFactory>(library_.Symbol(kDriverFactoryName));
    ASSERT_NE(factory_, nullptr);
    // The generic AT model on a cable, in PDU mode, the link kept up.
    profile = DefaultPhoneProfile();
    profile.Protocol = PROTOCOL_AT;
    profile.SetPDUMode = 1;
    profile.BaudIndex = 6;
    profile.ConnectionType = CONNECTION_CABLE;
    profile.LinkOnDemand = 0;
  }
  void TearDown() override {
    driver.reset();
    if (sim) sim->Stop();
    platform::Clock::SetScale(1);
  }

  // The phone with the given state, and the driver connected to it in a session.
  void Connect(const std::string& state, bool log = false) {
    std::string error;
    sim = phonesim::PhoneSim::FromJson(state, &error);
    ASSERT_TRUE(sim) << error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_LT(sim->LinkPath().size(), 16u);
    platform::CopyText(profile.PortName, 16, platform::Utf8ToUtf16(sim->LinkPath()));
    Reopen(log);
  }
  // A new driver on the same phone (its caches empty).
  void Reopen(bool log = false) {
    driver.reset(factory_(&profile));
    ASSERT_TRUE(driver);
    ASSERT_NE(driver->acceptProfile(), 0);
    ASSERT_EQ(driver->open(CONNECTION_CABLE, profile.PortName), 1);
    if (log) {
      ASSERT_EQ(driver->control(CTL_LOGGING, 1), 1);
    }
    ASSERT_EQ(driver->beginSession(SESSION_MESSAGES, 0), 1);
  }
  // The session ended and the driver log closed: what it holds.
  std::string EndAndReadLog() {
    driver->endSession();
    EXPECT_EQ(driver->control(CTL_LOGGING, 0), 1);
    auto path = platform::ResolveDevicePath(u"\\dS_ATCMD.txt");
    if (!path) return {};
    auto bytes = testsupport::ReadFileBytes(*path);
    return std::string(bytes.begin(), bytes.end());
  }
  DriverResult Send(const char16_t* text) {
    SmsRecord out{};
    std::strcpy(out.destination, "+491701112233");
    out.textLength = Ucs2ToGsm(text, out.text, kSmsTextMax);
    out.validity = 1440;
    out.messageClass = -1;
    PhoneRequest r{};
    r.message = &out;
    return driver->execute(CMD_SMS_SEND, &r);
  }
  std::string ServiceCentreOfSent(size_t i) {
    auto sent = sim->SentMessages();
    if (i >= sent.size()) return "(not sent)";
    auto info = phonesim::ParsePdu(*phonesim::FromHex(sent[i].pdu));
    return info ? info->serviceCentre : "(no PDU)";
  }
  int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
  }

  PhoneProfile profile{};
  std::unique_ptr<phonesim::PhoneSim> sim;
  struct Deleter {
    void operator()(dPhone* p) const { delete p; }
  };
  std::unique_ptr<dPhone, Deleter> driver;

 private:
  platform::DynamicLibrary library_;
  DriverFactory factory_ = nullptr;
};

std::u16string Text16(const SmsRecord& r) {
  std::u16string s;
  if (!r.ucs2) return std::u16string(r.text, r.text + r.textLength);
  for (int i = 0; i + 1 < r.textLength; i += 2) {
    char16_t u;
    std::memcpy(&u, r.text + i, 2);
    s.push_back(u);
  }
  return s;
}

TEST_F(Dorsan02Codec, MessagesInEachCodingGroupReadAsTheyMean) {
  // Plain 7-bit, UCS-2 and 8-bit delivers, each stored under another coding
  // scheme as operators' voicemail notices and flash messages come.
  const std::string gsm = "0791947101670000" "0004912143" "0000" "12304050607022" "0AD6777A5C6E87D36C1D";
  const std::string ucs2 = "0791947101670000" "0004912143" "0008" "12304050607022" "0400480069";
  const std::string octets = "0791947101670000" "0004912143" "0004" "12304050607022" "024869";
  const struct {
    const std::string& pdu;
    int dcs;
    std::u16string text;
    int ucs2, eightBit, messageClass;
  } cases[] = {
      {gsm, 0x00, u"Voicemail:", 0, 0, -1},  // no class: not a flash message
      {gsm, 0x10, u"Voicemail:", 0, 0, 0},
      {gsm, 0xC8, u"Voicemail:", 0, 0, -1},  // voicemail waiting, discard
      {gsm, 0xD8, u"Voicemail:", 0, 0, -1},  // voicemail waiting, store
      {ucs2, 0xE8, u"Hi", 1, 0, -1},         // voicemail waiting, UCS-2
      {gsm, 0xF1, u"Voicemail:", 0, 0, 1},
      {octets, 0xF4, u"Hi", 0, 1, 9},
  };
  std::string state = "{\"messages\": [";
  for (size_t i = 0; i < std::size(cases); ++i)
    state += (i ? "," : "") + std::string("{\"index\": ") + std::to_string(i + 1) + ", \"dcs\": " +
             std::to_string(cases[i].dcs) + ", \"pdu\": \"" + cases[i].pdu + "\"}";
  Connect(state + "]}");
  ASSERT_TRUE(driver);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.dcs);
    SmsRecord msg{};
    msg.index = static_cast<int>(i + 1);
    PhoneRequest r{};
    r.message = &msg;
    ASSERT_EQ(driver->execute(CMD_SMS_READ, &r), RES_OK);
    EXPECT_EQ(Text16(msg), c.text);
    EXPECT_EQ(msg.ucs2, c.ucs2);
    EXPECT_EQ(msg.eightBit, c.eightBit);
    EXPECT_EQ(msg.messageClass, c.messageClass);
    EXPECT_STREQ(msg.otherParty, "+1234");
    EXPECT_STREQ(msg.settings.serviceCentre, "+491710760000");  // the service centre it came through
    EXPECT_EQ(msg.timeZoneQuarters, 22);  // +5:30
    EXPECT_EQ(msg.received, SMS_RECEIVED);
  }
}

TEST_F(Dorsan02Codec, ServiceCentreGoesIntoOutgoingPdusWhenTheModelAsks) {
  Connect("{\"service_centre\": \"+491710760000\"}");
  ASSERT_EQ(Send(u"without"), RES_SMS_SENT);
  EXPECT_EQ(ServiceCentreOfSent(0), "");  // the phone uses its own
  EXPECT_EQ(Count(sim->GetTranscript().Bytes(phonesim::Direction::ToPhone), "AT+CSCA?"), 0);

  // Asked for: read from the phone once, then taken from the cache.
  profile.SmsIncludeSmsc = 1;
  Reopen();
  ASSERT_EQ(Send(u"first"), RES_SMS_SENT);
  ASSERT_EQ(Send(u"second"), RES_SMS_SENT);
  EXPECT_EQ(ServiceCentreOfSent(1), "+491710760000");
  EXPECT_EQ(ServiceCentreOfSent(2), "+491710760000");
  EXPECT_EQ(Count(sim->GetTranscript().Bytes(phonesim::Direction::ToPhone), "AT+CSCA?"), 1);

  // A phone that refuses to tell: the message goes without one.
  phonesim::Fault refuse;
  refuse.kind = phonesim::FaultKind::Error;
  refuse.command = "+CSCA";
  sim->AddFault(refuse);
  Reopen();
  ASSERT_EQ(Send(u"third"), RES_SMS_SENT);
  EXPECT_EQ(ServiceCentreOfSent(3), "");
}

TEST_F(Dorsan02Codec, SecretsEchoedByThePhoneAreMaskedInTheLog) {
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"EchoOn", 1);
  Connect("{}", true);
  const char* const commands[] = {
      "AT+CPIN=\"1234\"", "AT+CPIN2=\"8888\"", "AT+CPWD=\"SC\",\"1111\",\"2222\"", "AT+CLCK=\"SC\",1,\"4321\"",
      "at^spwd=\"SC\",\"5555\",\"6666\"",
  };
  char reply[128];
  // Only what the log kept of them is looked at.
  for (const char* command : commands) (void)driver->sendRawAT(command, reply, sizeof reply, nullptr);
  const std::string log = EndAndReadLog();
  // The phone did echo: each masked command stands in the log as written
  // and as read back.
  EXPECT_GE(Count(sim->GetTranscript().Bytes(phonesim::Direction::FromPhone), "AT+CPIN=\"1234\""), 1);
  EXPECT_EQ(Count(log, "AT+CPIN=\"****\""), 2) << log;
  EXPECT_EQ(Count(log, "AT+CLCK=\"SC\",1,\"****\""), 2) << log;
  EXPECT_EQ(Count(log, "at^spwd=\"SC\",\"****\",\"****\""), 2) << log;
  for (const char* secret : {"1234", "8888", "1111", "2222", "4321", "5555", "6666"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
}

// The log keeps what was asked and answered, never the user's names,
// numbers and texts (the phone echoes every command back).
TEST_F(Dorsan02Codec, NamesNumbersAndTextsAreMaskedInTheLog) {
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"EchoOn", 1);
  const std::string stored =
      phonesim::BuildDeliver("+491710760000", "+4917012345678", u"Meet me at noon", phonesim::CurrentMessageTime());
  std::string storedHex;
  for (unsigned char c : stored) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", c);
    storedHex += two;
  }
  Connect("{\"phonebook\": {\"SM\": {\"entries\": [{\"index\": 1, \"number\": \"+4917099887766\", "
          "\"name\": \"Walter Secret\"}]}}, \"messages\": [{\"index\": 1, \"pdu\": \"" + storedHex + "\"}]}",
          true);
  PhonebookRecord rec{};
  rec.memory = MEM_SM;
  rec.location = 1;
  PhoneRequest read{};
  read.phonebookRecord = &rec;
  ASSERT_EQ(driver->execute(CMD_PB_READ, &read), RES_OK);
  EXPECT_EQ(platform::Utf16ToUtf8(rec.name), "Walter Secret");
  PhonebookRecord written{};
  written.memory = MEM_SM;
  written.location = 2;
  platform::CopyText(written.name, kPbNameUnits, u"Hedwig Private");
  std::strcpy(written.number, "+4917055544433");
  PhoneRequest write{};
  write.phonebookRecord = &written;
  ASSERT_EQ(driver->execute(CMD_PB_WRITE, &write), RES_OK);
  SmsList list{};
  PhoneRequest listRequest{};
  listRequest.smsList = &list;
  ASSERT_EQ(driver->execute(CMD_SMS_LIST, &listRequest), RES_OK);
  ASSERT_NE(list.head, nullptr);
  FreeSmsList(list);
  ASSERT_EQ(Send(u"Bring the papers"), RES_SMS_SENT);
  char reply[128];
  (void)driver->sendRawAT("ATD+4917011122233;", reply, sizeof reply, nullptr);  // only the log is looked at
  const std::string log = EndAndReadLog();
  for (const std::string& data : {std::string("Walter"), std::string("4917099887766"), std::string("Hedwig"),
                                  std::string("4917055544433"), std::string("4917011122233"),
                                  std::string("491701112233"), std::string("Bring"), storedHex.substr(20, 20)})
    EXPECT_EQ(log.find(data), std::string::npos) << data << " in\n" << log;
  // What was asked and answered is still there.
  for (const char* kept : {"Write: AT+CPBR=", "+CPBR: 1,\"", "Write: AT+CPBW=", "+CMGL: 1,", "Write: AT+CMGS=", "OK"})
    EXPECT_NE(log.find(kept), std::string::npos) << kept << " not in\n" << log;
}

}  // namespace
