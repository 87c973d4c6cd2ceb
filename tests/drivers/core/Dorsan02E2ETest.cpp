// Dorsan02 loaded as the phone-access library loads it, against the
// simulated phone on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Registry.h"
#include "platform/core/SerialPort.h"
#include "platform/core/Text.h"
#include "tests/drivers/core/DialRefusals.h"
#include "tests/support/AtCableProfile.h"
#include "tests/support/ScaledTimeouts.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/CommandContext.h"
#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using phonesim::Direction;
using phonesim::Fault;
using phonesim::FaultKind;

std::mutex g_mutex;
std::vector<DriverEvent> g_events;
std::vector<std::string> g_callers;

int32_t OnEvent(DriverEvent* e) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_events.push_back(*e);
  if (e->code == EV_CALLER_ID) g_callers.emplace_back(reinterpret_cast<const char*>(e->data));
  return 0;
}

int CountEvents(int code, uint32_t flags = 0) {
  std::lock_guard<std::mutex> lock(g_mutex);
  int n = 0;
  for (const auto& e : g_events)
    if (e.code == code && (e.flags & flags) == flags) ++n;
  return n;
}

Fault MakeFault(FaultKind kind, const char* command, int times, uint32_t delayMs = 0, const char* bytes = "") {
  Fault f;
  f.kind = kind;
  f.command = command;
  f.times = times;
  f.delayMs = delayMs;
  f.bytes = bytes;
  return f;
}

// Waits (generously, in real time) until the events raised on the reader
// thread include at least n of code.
bool WaitForEvents(int code, int n) {
  return testsupport::WaitUntil([&] { return CountEvents(code) >= n; });
}

std::u16string Utf16(const char* utf8) { return platform::Utf8ToUtf16(utf8); }

class Dorsan02 : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetScale(0.2);
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_events.clear();
      g_callers.clear();
    }
    ASSERT_TRUE(library.Open(platform::ModulePath("Dorsan02"))) << library.Error();
    factory = reinterpret_cast<DriverFactory>(library.Symbol(kDriverFactoryName));
    ASSERT_NE(factory, nullptr);
    profile = testsupport::AtCableProfile(201);
  }
  void TearDown() override {
    driver.reset();
    if (sim) sim->Stop();
    platform::Clock::SetScale(1);
  }

  void StartPhone(phonesim::PhoneSim::Options options = {}) {
    std::string error;
    sim = phonesim::PhoneSim::FromFile((testsupport::SourceDir() / "tools/phonesim/examples/phone.json").string(),
                                       &error, options);
    ASSERT_TRUE(sim) << error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    std::string port = sim->LinkPath();
    ASSERT_LT(port.size(), 16u);
    platform::CopyText(profile.PortName, 16, platform::Utf8ToUtf16(port));
  }
  // The example phone answering as a family of real phones does.
  void StartPhoneWithQuirks(const std::string& quirks) {
    std::ifstream in(testsupport::SourceDir() / "tools/phonesim/examples/phone.json");
    std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    json.insert(json.find('{') + 1, "\"quirks\": " + quirks + ",");
    std::string error;
    sim = phonesim::PhoneSim::FromJson(json, &error);
    ASSERT_TRUE(sim) << error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    platform::CopyText(profile.PortName, 16, platform::Utf8ToUtf16(sim->LinkPath()));
  }
  void OpenDriver() {
    driver.reset(factory(&profile));
    ASSERT_TRUE(driver);
    ASSERT_NE(driver->acceptProfile(), 0);
    driver->control(CTL_SET_EVENT_CALLBACK, 0);  // no engine yet: refused
    ASSERT_EQ(driver->open(CONNECTION_CABLE, profile.PortName), 1);
    ASSERT_EQ(driver->control(CTL_SET_EVENT_CALLBACK, reinterpret_cast<intptr_t>(&OnEvent)), 1);
  }
  void Begin(int type = SESSION_GENERAL) { ASSERT_EQ(driver->beginSession(type, 0), 1); }

  DriverResult ReadEntry(int memory, int location, PhonebookRecord& rec) {
    rec = PhonebookRecord{};
    rec.memory = memory;
    rec.location = location;
    PhoneRequest r{};
    r.phonebookRecord = &rec;
    return driver->execute(CMD_PB_READ, &r);
  }
  DriverResult ReadStatus(int memory, PhonebookStatus& st) {
    st = PhonebookStatus{};
    st.memory = memory;
    PhoneRequest r{};
    r.phonebookStatus = &st;
    return driver->execute(CMD_PB_STATUS, &r);
  }
  DriverResult WriteEntry(int memory, int location, const std::u16string& name, const char* number) {
    PhonebookRecord rec{};
    rec.memory = memory;
    rec.location = location;
    platform::CopyText(rec.name, kPbNameUnits, name);
    std::strcpy(rec.number, number);
    PhoneRequest r{};
    r.phonebookRecord = &rec;
    return driver->execute(CMD_PB_WRITE, &r);
  }
  std::string ToPhone() { return sim->GetTranscript().Bytes(Direction::ToPhone); }

  platform::DynamicLibrary library;
  DriverFactory factory = nullptr;
  PhoneProfile profile{};
  std::unique_ptr<phonesim::PhoneSim> sim;
  struct Deleter {
    void operator()(dPhone* p) const { delete p; }
  };
  std::unique_ptr<dPhone, Deleter> driver;
};

TEST_F(Dorsan02, AcceptsItsModelsOnly) {
  const struct {
    int protocol, model, accepted;
  } cases[] = {{2, 201, 1}, {2, 109, 1}, {2, 499, 1}, {2, 101, 0}, {2, 105, 0}, {2, 140, 0},
               {2, 141, 0}, {2, 500, 0}, {2, 600, 0}, {2, 700, 0}, {0, 201, 0}, {1, 201, 0}};
  for (const auto& c : cases) {
    profile.Protocol = c.protocol;
    profile.ProfileID = c.model;
    std::unique_ptr<dPhone, Deleter> d(factory(&profile));
    EXPECT_EQ(d->acceptProfile() != 0, c.accepted != 0) << c.protocol << "/" << c.model;
  }
}

TEST_F(Dorsan02, CharacterSetControlsBeforeTheFirstConnection) {
  StartPhone();
  const struct {
    uint8_t statusValid, supported;
    int answer;       // CTL_IS_UCS2_SUPPORTED
    uint8_t active;   // after CTL_SET_UCS2 1
  } cases[] = {
      {1, 1, 1, 1},  // what the last status read stored is answered
      {1, 0, 0, 0},  // no UCS2: switching it on does nothing
      {0, 1, 0, 0},  // a stored byte without a status read is not trusted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.statusValid) * 10 + c.supported);
    profile.StatusValid = c.statusValid;
    profile.Ucs2Supported = c.supported;
    profile.Ucs2Active = 0;
    OpenDriver();
    sim->ClearTranscript();
    EXPECT_EQ(driver->control(CTL_IS_UCS2_SUPPORTED, 0), c.answer);
    EXPECT_EQ(driver->control(CTL_SET_UCS2, 1), 0);
    EXPECT_EQ(profile.Ucs2Active, c.active);
    EXPECT_EQ(driver->control(CTL_IS_UCS2_ACTIVE, 0), c.active);
    EXPECT_EQ(ToPhone(), "");  // nothing goes to a phone not connected
    driver.reset();
  }
}

// The settings go in few lines of several commands (V.250); a phone that
// refuses a line (one of its commands, or lines of several) is told each
// command alone, so that each answer says what it says.
TEST_F(Dorsan02, InitialisationTranscriptsForProfileSettings) {
  const struct {
    const char* name;
    const char* quirks;
    const char* charset;
    uint8_t cnmi, cnmi31, pdu;
    const char* expected;
    int ucs2Active;
  } cases[] = {
      {"ucs2 phonebook, new-message indication", "{}", "=\"UCS2\"", 1, 0, 1,
       "AT+CSCS=?;+CSCS=\"UCS2\"\r\nATE0+CMEE=1;+CMGF=0;+CLIP=1\r\nAT+CNMI=2,1\r\n", 1},
      {"utf-8, prefers 3,1", "{}", "=\"UTF-8\"", 1, 1, 1,
       "AT+CSCS=?;+CSCS=\"UTF-8\"\r\nATE0+CMEE=1;+CMGF=0;+CLIP=1\r\nAT+CNMI=3,1\r\n", 1},
      {"unknown set, no PDU switch", "{}", "=\"KLINGON\"", 0, 0, 0,
       "AT+CSCS=?;+CSCS=\"KLINGON\"\r\nAT+CSCS=?\r\nAT+CSCS=\"KLINGON\"\r\nATE0+CMEE=1;+CLIP=1\r\n", 0},
      {"no +CMEE", "{\"no_cmee\": true}", "=\"UCS2\"", 0, 0, 1,
       "AT+CSCS=?;+CSCS=\"UCS2\"\r\nATE0+CMEE=1;+CMGF=0;+CLIP=1\r\nATE0\rAT+CMEE=1\r\nAT+CMGF=0\r\nAT+CLIP=1\r\n", 1},
      {"one command a line", "{\"single_command_lines\": true}", "=\"UCS2\"", 1, 0, 1,
       "AT+CSCS=?;+CSCS=\"UCS2\"\r\nAT+CSCS=?\r\nAT+CSCS=\"UCS2\"\r\nATE0+CMEE=1;+CMGF=0;+CLIP=1\r\n"
       "ATE0\rAT+CMEE=1\r\nAT+CMGF=0\r\nAT+CLIP=1\r\nAT+CNMI=2,1\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartPhoneWithQuirks(c.quirks);
    std::strcpy(profile.PhonebookCharSet, c.charset);
    profile.NewMessageIndication = c.cnmi;
    profile.PreferCnmi31 = c.cnmi31;
    profile.SetPDUMode = c.pdu;
    OpenDriver();
    sim->ClearTranscript();
    Begin();
    std::string sent = ToPhone();
    size_t cscs = sent.find("AT+CSCS");
    ASSERT_NE(cscs, std::string::npos) << sent;
    EXPECT_EQ(sent.substr(cscs), c.expected);
    EXPECT_EQ(profile.Ucs2Active, c.ucs2Active);
    EXPECT_EQ(driver->control(CTL_IS_UCS2_ACTIVE, 0), c.ucs2Active);
    driver.reset();
    sim->Stop();
  }
}

// The memory, its use and its range go in one line; a phone that takes one
// command a line is asked each alone and read all the same, and so is a
// memory the phone refuses told as refused.
TEST_F(Dorsan02, PhonebookStatusInOneLineOrEachAlone) {
  const struct {
    const char* name;
    const char* quirks;
    const char* expected;
  } cases[] = {
      {"standard", "{}", "AT+CPBS=\"SM\";+CPBS?;+CPBR=?\r\n"},
      {"one command a line", "{\"single_command_lines\": true}",
       "AT+CPBS=\"SM\";+CPBS?;+CPBR=?\r\nAT+CPBS=\"SM\"\r\nAT+CPBS?\r\nAT+CPBR=?\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartPhoneWithQuirks(c.quirks);
    OpenDriver();
    Begin(SESSION_PHONEBOOK);
    sim->ClearTranscript();
    PhonebookStatus st;
    ASSERT_EQ(ReadStatus(MEM_SM, st), RES_OK);
    EXPECT_EQ(ToPhone(), c.expected);
    EXPECT_EQ(st.used, 5);
    EXPECT_EQ(st.free, 245);
    EXPECT_EQ(st.first, 1);
    EXPECT_EQ(st.last, 250);
    EXPECT_EQ(st.maxNameLength, 14);
    PhonebookRecord rec;
    ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
    ASSERT_EQ(ReadEntry(MEM_SM, 2, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), Utf16("Jürgen Müller"));
    EXPECT_EQ(ReadStatus(MEM_EN, st), RES_ERROR);  // a memory this phone has not
    driver.reset();
    sim->Stop();
  }
}

// A phonebook session asks the phone which set it is in, since a typed
// command or another program may have changed it since the last session,
// and tells it again; a session whose own connect just told it asks nothing.
TEST_F(Dorsan02, CharacterSetCheckedAtASessionUnlessItsConnectJustToldIt) {
  StartPhone();
  OpenDriver();
  sim->ClearTranscript();
  Begin(SESSION_PHONEBOOK);
  PhonebookRecord rec;
  ASSERT_EQ(ReadEntry(MEM_SM, 2, rec), RES_OK);
  EXPECT_EQ(std::u16string(rec.name), Utf16("Jürgen Müller"));
  EXPECT_EQ(ToPhone().find("AT+CSCS?"), std::string::npos) << ToPhone();
  char reply[64];
  ASSERT_EQ(driver->sendRawAT("AT+CSCS=\"GSM\"", reply, sizeof reply, nullptr), RES_OK);
  driver->endSession();
  sim->ClearTranscript();
  Begin(SESSION_PHONEBOOK);
  ASSERT_EQ(ReadEntry(MEM_SM, 2, rec), RES_OK);
  EXPECT_EQ(std::u16string(rec.name), Utf16("Jürgen Müller"));
  const std::string sent = ToPhone();
  const size_t asked = sent.find("AT+CSCS?");
  ASSERT_NE(asked, std::string::npos) << sent;
  EXPECT_NE(sent.find("AT+CSCS=\"UCS2\"", asked), std::string::npos) << sent;
}

TEST_F(Dorsan02, PhonebookReadAndWriteInEachCharacterSet) {
  // A name with GSM extension characters (ESC on the line in GSM) goes out
  // whole as GSM codes in hex, and one with "@", the GSM zero byte, which a
  // phone may drop from its command line, whole in IRA: the phone offers
  // both, whatever set the profile reads in.
  const struct {
    const char* charset;
    uint32_t unicodePB;
    const char* extended;  // what is read back
    const char* at;
  } sets[] = {{"=\"UCS2\"", 1, "A@b€[x]", "Pizza@Luigi"},
              {"=\"UTF-8\"", 1, "A@b€[x]", "Pizza@Luigi"},
              {"=\"UCS2\"", 0, "A@b€[x]", "Pizza@Luigi"}};
  StartPhone();
  for (const auto& s : sets) {
    SCOPED_TRACE(std::string(s.charset) + (s.unicodePB ? "" : " (GSM only)"));
    dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"UnicodePB", s.unicodePB);
    std::strcpy(profile.PhonebookCharSet, s.charset);
    OpenDriver();
    Begin(SESSION_PHONEBOOK);
    PhonebookStatus st;
    ASSERT_EQ(ReadStatus(MEM_SM, st), RES_OK);
    EXPECT_EQ(st.first, 1);
    EXPECT_EQ(st.last, 250);
    EXPECT_EQ(st.maxNameLength, 14);
    EXPECT_EQ(st.maxNumberLength, 40);

    PhonebookRecord rec;
    ASSERT_EQ(ReadEntry(MEM_SM, 3, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), u"Pizza@Luigi");
    EXPECT_STREQ(rec.number, "0891234567");
    ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
    EXPECT_STREQ(rec.number, "+491701234567");
    EXPECT_EQ(ReadEntry(MEM_SM, 4, rec), RES_NO_ENTRY);
    if (s.unicodePB) {
      ASSERT_EQ(ReadEntry(MEM_SM, 7, rec), RES_OK);
      EXPECT_EQ(std::u16string(rec.name), Utf16("Ирина"));
    }

    // Written and read back: GSM with "@", extension characters, and a
    // name only UCS-2 holds (cut to the phone's limit).
    ASSERT_EQ(WriteEntry(MEM_SM, 19, Utf16("Pizza@Luigi"), "+4930123"), RES_OK);
    ASSERT_EQ(ReadEntry(MEM_SM, 19, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), Utf16(s.at));
    EXPECT_STREQ(rec.number, "+4930123");
    const int extendedAt = 30 + static_cast<int>(&s - sets);
    ASSERT_EQ(WriteEntry(MEM_SM, extendedAt, Utf16("A@b€[x]"), "+4930123"), s.extended ? RES_OK : RES_WRITE_FAILED);
    if (s.extended) {
      ASSERT_EQ(ReadEntry(MEM_SM, extendedAt, rec), RES_OK);
      EXPECT_EQ(std::u16string(rec.name), Utf16(s.extended));
    }
    if (s.unicodePB) {
      ASSERT_EQ(WriteEntry(MEM_SM, 21, Utf16("Жук"), "0301"), RES_OK);
      ASSERT_EQ(ReadEntry(MEM_SM, 21, rec), RES_OK);
      EXPECT_EQ(std::u16string(rec.name), Utf16("Жук"));
    }
    // A name is cut to the text length; a number longer than the number
    // length is refused whole (cut, it would dial someone else).
    ASSERT_EQ(WriteEntry(MEM_SM, 22, u"ABCDEFGHIJKLMNOPQRST", "1234567890123456789012345678901234567890"), RES_OK);
    ASSERT_EQ(ReadEntry(MEM_SM, 22, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), u"ABCDEFGHIJKLMN");
    EXPECT_EQ(std::strlen(rec.number), 40u);
    EXPECT_EQ(WriteEntry(MEM_SM, 24, u"Long", "1234567890123456789012345678901234567890123"), RES_WRITE_FAILED);
    EXPECT_NE(ReadEntry(MEM_SM, 24, rec), RES_OK);
    // Injection attempts are refused before anything is sent.
    sim->ClearTranscript();
    EXPECT_EQ(WriteEntry(MEM_SM, 23, u"X\"\r\nAT+CPBW=1", "1"), RES_WRITE_FAILED);
    EXPECT_EQ(WriteEntry(MEM_SM, 23, u"X", "1\r\nATD2;"), RES_WRITE_FAILED);
    EXPECT_EQ(ToPhone().find("CPBW"), std::string::npos);
    driver->endSession();
    driver.reset();
    auto state = sim->State();
    auto& sm = state.phonebooks.at("SM");
    EXPECT_EQ(sm.entries.at(19).name, Utf16(s.at));
    EXPECT_EQ(sm.entries.count(extendedAt), s.extended ? 1u : 0u);
    EXPECT_EQ(sm.entries.count(23), 0u);
  }
}

// In the GSM set "ò" is the backspace 0x08, "ß" 0x1E, "à" DEL and "@" 0x00:
// raw on the line, a phone that edits the command line before parsing it
// would drop them, or the opening quote, and read the rest as commands.
// Such a name goes in another set the phone offers for its entry (here HEX,
// or IRA for "@"); a phone that takes none refuses it with the reason.
TEST_F(Dorsan02, NamesWithLineEditingBytesArriveWhole) {
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"UnicodePB", 0);
  StartPhoneWithQuirks("{\"v250_line_editing\": true}");
  OpenDriver();
  Begin(SESSION_PHONEBOOK);
  const char* const names[] = {"Bòb", "Dr. Weiß", "àla", "Pizza@Luigi", "ò;D+1900555;", "Plain"};
  int location = 40;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    sim->ClearTranscript();
    ASSERT_EQ(WriteEntry(MEM_ME, location++, Utf16(name), "+4930123"), RES_OK);
    const std::string sent = ToPhone();
    for (unsigned char b : sent) EXPECT_TRUE((b >= 0x20 && b != 0x7F) || b == '\r' || b == '\n') << int(b);
    const bool plain = std::strcmp(name, "Plain") == 0;
    const size_t other = sent.find("AT+CSCS=");
    EXPECT_EQ(other == std::string::npos, plain);
    if (!plain) EXPECT_NE(sent.substr(other, 14), "AT+CSCS=\"GSM\"");
    if (!plain) EXPECT_NE(sent.find("AT+CSCS=\"GSM\"", sent.find("AT+CPBW")), std::string::npos);
  }
  EXPECT_EQ(sim->Call(), phonesim::CallState::Idle);
  auto state = sim->State();
  location = 40;
  for (const char* name : names) EXPECT_EQ(state.phonebooks.at("ME").entries.at(location++).name, Utf16(name));
  // After them the phone is in GSM again: a plain name is read in it.
  PhonebookRecord rec;
  ASSERT_EQ(ReadEntry(MEM_ME, 45, rec), RES_OK);
  EXPECT_EQ(std::u16string(rec.name), u"Plain");

  // A phone without UCS2.
  sim->AddFault(MakeFault(FaultKind::Error, "+CSCS", -1));
  sim->ClearTranscript();
  PhonebookRecord refused{};
  refused.memory = MEM_ME;
  refused.location = 50;
  platform::CopyText(refused.name, kPbNameUnits, Utf16("Bòb"));
  std::strcpy(refused.number, "+4930123");
  PhoneRequest r{};
  r.phonebookRecord = &refused;
  EXPECT_EQ(driver->execute(CMD_PB_WRITE, &r), RES_WRITE_FAILED);
  EXPECT_EQ(r.phoneError, 25);  // invalid characters in text string
  EXPECT_EQ(ToPhone().find("CPBW"), std::string::npos);
  EXPECT_EQ(sim->State().phonebooks.at("ME").entries.count(50), 0u);
}

// The sets a phone offers, in each form real phones answer +CSCS=? with: a
// list without parentheses is a list, and "ASCII" is IRA. A name with "@"
// (GSM code 0, dropped by a line-editing phone) goes whole in IRA.
TEST_F(Dorsan02, CharsetListsInEveryForm) {
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"UnicodePB", 0);
  for (const char* form : {"standard", "no_parentheses", "ascii"}) {
    SCOPED_TRACE(form);
    StartPhoneWithQuirks(std::string("{\"v250_line_editing\": true, \"cscs_list\": \"") + form + "\"}");
    OpenDriver();
    Begin(SESSION_PHONEBOOK);
    sim->ClearTranscript();
    ASSERT_EQ(WriteEntry(MEM_ME, 60, u"Pizza@Luigi", "+4930123"), RES_OK);
    const std::string sent = ToPhone();
    EXPECT_NE(sent.find("AT+CSCS=\"IRA\""), std::string::npos) << sent;
    EXPECT_EQ(sim->State().phonebooks.at("ME").entries.at(60).name, u"Pizza@Luigi");
    driver->endSession();
    driver.reset();
    sim->Stop();
  }
}

// Names that come back other than the phone holds them: cut inside their
// UCS2 hex (unread, as sent), or, in a set that lacks their letters, with
// the phone's "?" for those (read, but marked as not whole). A "?" read in
// UCS2 is the phone's own.
TEST_F(Dorsan02, NamesCutOrSentWithThePhonesQuestionMarks) {
  const struct {
    int unicodePB;
    const char* quirks;
    std::vector<std::string> charsets;
    std::u16string held;
    std::u16string name;  // as read; empty: unread
    const char* raw;
    int replaced;
  } cases[] = {
      {1, "{\"cpbr_name_cut\": 6}", {"GSM", "IRA", "UCS2"}, u"Sam", u"", "005300", 0},
      {1, "{}", {"GSM", "IRA", "UCS2"}, u"Wer?", u"Wer?", "", 0},
      {0, "{}", {"GSM"}, u"Zo\u00EB", u"Zo?", "", 1},
      {0, "{}", {"GSM"}, u"\u0418\u0432\u0430\u043D", u"????", "", 1},
      {0, "{}", {"GSM"}, u"Zoe", u"Zoe", "", 0},
      {0, "{}", {"GSM", "8859-1"}, u"Zo\u00EB \u0418", u"Zo\u00EB ?", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.held) + " " + c.quirks);
    dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"UnicodePB", c.unicodePB);
    StartPhoneWithQuirks(c.quirks);
    sim->Access([&](phonesim::CommandInterpreter& p) {
      p.State().charsets = c.charsets;
      p.State().FindPhonebook("SM")->entries = {{4, {4, "+4917012", 145, c.held}}};
    });
    OpenDriver();
    Begin(SESSION_PHONEBOOK);
    PhonebookRecord rec;
    ASSERT_EQ(ReadEntry(MEM_SM, 4, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), c.name);
    EXPECT_EQ(rec.nameUnread, c.name.empty() ? 1 : 0);
    EXPECT_STREQ(rec.rawName, c.raw);
    EXPECT_EQ(rec.nameReplaced, c.replaced);
    driver->endSession();
    driver.reset();
    sim->Stop();
  }
}

TEST_F(Dorsan02, PhonebookAnswersOfRealPhones) {
  const char* const quirks[] = {
      "{}",
      "{\"ucs2_numbers\": true}",
      "{\"cpbr_extra_fields\": true}",
      "{\"cpbr_empty_field_before_number\": true}",
      "{\"ucs2_numbers\": true, \"cpbr_extra_fields\": true, \"cpbr_empty_field_before_number\": true}",
  };
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"UnicodePB", 1);  // names in UCS2
  for (const char* q : quirks) {
    SCOPED_TRACE(q);
    StartPhoneWithQuirks(q);
    OpenDriver();
    Begin(SESSION_PHONEBOOK);
    const phonesim::PhoneState state = sim->State();
    for (const char* memory : {"SM", "ME"}) {
      for (const auto& [location, e] : state.phonebooks.at(memory).entries) {
        PhonebookRecord rec;
        ASSERT_EQ(ReadEntry(std::string(memory) == "SM" ? MEM_SM : MEM_ME, location, rec), RES_OK);
        EXPECT_EQ(rec.location, location);
        EXPECT_EQ(rec.number, e.number) << memory << location;
        EXPECT_EQ(std::u16string(rec.name), e.name) << memory << location;
      }
    }
    // A range read goes through the same parser.
    PhonebookList list{};
    list.memory = MEM_SM;
    list.first = 1;
    list.last = 10;
    PhoneRequest r{};
    r.phonebookList = &list;
    ASSERT_EQ(driver->execute(CMD_PB_READ_RANGE, &r), RES_OK);
    size_t n = 0;
    for (PhonebookRecord* rec = list.head; rec; rec = rec->next, ++n) {
      const auto& e = state.phonebooks.at("SM").entries.at(rec->location);
      EXPECT_EQ(rec->number, e.number);
      EXPECT_EQ(std::u16string(rec->name), e.name);
    }
    EXPECT_EQ(n, state.phonebooks.at("SM").entries.size());
    FreePhonebookList(list);
    driver->endSession();
    driver.reset();
    sim->Stop();
  }
}

// Reads of one location after another, as a whole-memory read makes them,
// go out as range reads of the locations ahead, within the memory's range;
// a phone that reads one location a command is read so. What the reads give
// is what the phone holds, also after a write or a new session.
TEST_F(Dorsan02, ReadsOfLocationAfterLocationGoOutAsRanges) {
  testsupport::ScaledTimeouts scaled;
  const struct {
    const char* quirks;
    bool silentOnRanges;
    const char* ranges;  // the range reads sent, in order
    int singles;         // and the reads of one location
  } phones[] = {
      {"{}", false, "AT+CPBR=001,100 AT+CPBR=101,200 AT+CPBR=201,250", 0},
      {"{\"cpbr_single_locations\": true}", false, "AT+CPBR=001,100", 250},
      {"{}", true, "AT+CPBR=001,100", 250},
  };
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"UnicodePB", 1);
  for (const auto& phone : phones) {
    SCOPED_TRACE(std::string(phone.quirks) + (phone.silentOnRanges ? " silent on ranges" : ""));
    StartPhoneWithQuirks(phone.quirks);
    // The first read after the range query is the first range.
    if (phone.silentOnRanges) {
      Fault silent = MakeFault(FaultKind::Silence, "+CPBR", 1);
      silent.after = 1;
      sim->AddFault(silent);
    }
    OpenDriver();
    Begin(SESSION_PHONEBOOK);
    PhonebookStatus st;
    ASSERT_EQ(ReadStatus(MEM_SM, st), RES_OK);
    ASSERT_EQ(st.last, 250);
    sim->ClearTranscript();
    const auto entries = sim->State().phonebooks.at("SM").entries;
    for (int location = 1; location <= 250; ++location) {
      PhonebookRecord rec;
      auto it = entries.find(location);
      ASSERT_EQ(ReadEntry(MEM_SM, location, rec), it == entries.end() ? RES_NO_ENTRY : RES_OK) << location;
      if (it == entries.end()) continue;
      EXPECT_EQ(rec.location, location);
      EXPECT_EQ(rec.memory, MEM_SM);
      EXPECT_EQ(rec.number, it->second.number) << location;
      EXPECT_EQ(std::u16string(rec.name), it->second.name) << location;
    }
    std::string sent, ranges;
    std::istringstream lines(ToPhone());
    int singles = 0;
    while (std::getline(lines, sent)) {
      if (sent.rfind("AT+CPBR=", 0) != 0) continue;
      if (sent.find(',') == std::string::npos) ++singles;
      else ranges += (ranges.empty() ? "" : " ") + sent.substr(0, sent.find('\r'));
    }
    EXPECT_EQ(ranges, phone.ranges);
    EXPECT_EQ(singles, phone.singles);

    // A write, and a change on the phone between sessions, are read back.
    PhonebookRecord rec;
    ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
    ASSERT_EQ(ReadEntry(MEM_SM, 2, rec), RES_OK);
    ASSERT_EQ(WriteEntry(MEM_SM, 3, u"Written", "+4930123"), RES_OK);
    ASSERT_EQ(ReadEntry(MEM_SM, 3, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), u"Written");
    ASSERT_EQ(ReadEntry(MEM_SM, 4, rec), RES_NO_ENTRY);
    driver->endSession();
    sim->Access([](phonesim::CommandInterpreter& phone) { phone.State().phonebooks.at("SM").entries.at(5).name = u"Keyed"; });
    Begin(SESSION_PHONEBOOK);
    ASSERT_EQ(ReadEntry(MEM_SM, 5, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), u"Keyed");
    driver->endSession();
    driver.reset();
    sim->Stop();
  }
}

TEST_F(Dorsan02, PhonebookLinesNamesAndNumbersThatCannotGoBackAsTheyCame) {
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"UnicodePB", 1);  // names in UCS2
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"ErrorLevel", 1);
  StartPhoneWithQuirks("{\"cpbr_plain_names\": true, \"cpbr_grouped_numbers\": true, \"cpbr_garbage_at\": 3,"
                       " \"refuse_write_at\": 7}");
  sim->Access([](phonesim::CommandInterpreter& p) {
    p.State().FindPhonebook("SM")->entries = {{1, {1, "+4917012", 145, u"Anna"}}, {3, {3, "+4917013", 145, u"Junk"}}};
  });
  OpenDriver();
  Begin(SESSION_PHONEBOOK);
  // A line that names its location but is no entry keeps the location
  // taken, alone or in a range; nothing is ever written over it.
  PhonebookRecord rec;
  ASSERT_EQ(ReadEntry(MEM_SM, 3, rec), RES_OK);
  EXPECT_EQ(rec.unreadable, 1);
  EXPECT_EQ(rec.location, 3);
  EXPECT_STREQ(rec.rawName, "garbage");
  PhonebookList list{};
  list.memory = MEM_SM;
  list.first = 1;
  list.last = 10;
  PhoneRequest range{};
  range.phonebookList = &list;
  ASSERT_EQ(driver->execute(CMD_PB_READ_RANGE, &range), RES_OK);
  ASSERT_NE(list.head, nullptr);
  EXPECT_EQ(list.head->location, 1);
  EXPECT_EQ(list.head->unreadable, 0);
  ASSERT_NE(list.head->next, nullptr);
  EXPECT_EQ(list.head->next->location, 3);
  EXPECT_EQ(list.head->next->unreadable, 1);
  EXPECT_EQ(list.head->next->next, nullptr);
  FreePhonebookList(list);
  sim->ClearTranscript();
  PhoneRequest overUnreadable{};
  overUnreadable.phonebookRecord = &rec;
  EXPECT_EQ(driver->execute(CMD_PB_WRITE, &overUnreadable), RES_WRITE_FAILED);

  // Plain text while UCS2 is selected: the name is unread, kept as the
  // phone sent it and never written back as an empty one; the grouped
  // number goes back as a dial string.
  ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
  EXPECT_EQ(rec.nameUnread, 1);
  EXPECT_EQ(rec.name[0], 0);
  EXPECT_STREQ(rec.rawName, "Anna");
  EXPECT_STREQ(rec.number, "+49 170-12");
  PhoneRequest write{};
  write.phonebookRecord = &rec;
  EXPECT_EQ(driver->execute(CMD_PB_WRITE, &write), RES_WRITE_FAILED);
  EXPECT_EQ(ToPhone().find("+CPBW"), std::string::npos);
  rec.nameUnread = 0;
  platform::CopyText(rec.name, kPbNameUnits, std::u16string_view(u"Anna B"));
  ASSERT_EQ(driver->execute(CMD_PB_WRITE, &write), RES_OK);
  EXPECT_EQ(sim->State().FindPhonebook("SM")->entries.at(1).number, "+4917012");

  // The phone's own reason comes back with a refusal.
  rec.location = 7;
  EXPECT_EQ(driver->execute(CMD_PB_WRITE, &write), RES_ERROR);
  EXPECT_EQ(write.phoneError, 3);
  driver->endSession();
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"ErrorLevel", 0);
}

TEST_F(Dorsan02, AFullMemoryIsToldApartInEachErrorForm) {
  // No level set (numeric errors), verbose errors, and a phone without
  // +CMEE, whose full memory is a plain ERROR.
  const struct {
    const char* name;
    int errorLevel;  // -1: none set
    bool noCmee;
    int32_t phoneError;
  } phones[] = {{"numeric", -1, false, 20}, {"verbose", 2, false, 20}, {"no +CMEE", -1, true, 0}};
  for (const auto& c : phones) {
    SCOPED_TRACE(c.name);
    auto& reg = platform::Registry::Instance();
    auto key = reg.CreateKey(u"SOFTWARE\\Kelto\\Dorsan");
    if (c.errorLevel < 0)
      EXPECT_NE(reg.DeleteValue(*key, u"ErrorLevel"), platform::RegResult::Failed);  // may be missing
    else
      EXPECT_EQ(reg.SetDword(*key, u"ErrorLevel", static_cast<uint32_t>(c.errorLevel)), platform::RegResult::Ok);
    StartPhoneWithQuirks(std::string("{\"phonebook_capacity\": 1, \"no_cmee\": ") + (c.noCmee ? "true" : "false") +
                         "}");
    sim->Access([](phonesim::CommandInterpreter& p) {
      p.State().FindPhonebook("SM")->entries = {{1, {1, "+4917012", 145, u"Anna"}}};
    });
    OpenDriver();
    Begin(SESSION_PHONEBOOK);
    PhonebookRecord rec{};
    rec.memory = MEM_SM;
    rec.location = 2;
    std::strcpy(rec.number, "+4917013");
    platform::CopyText(rec.name, kPbNameUnits, std::u16string_view(u"Bert"));
    PhoneRequest write{};
    write.phonebookRecord = &rec;
    EXPECT_EQ(driver->execute(CMD_PB_WRITE, &write), RES_ERROR);
    EXPECT_EQ(write.phoneError, c.phoneError);
    driver->endSession();
    driver.reset();
  }
}

TEST_F(Dorsan02, MessageReadHeaderFormsOfRealPhones) {
  // What a standard phone's answers give is what every form must give.
  StartPhone();
  OpenDriver();
  Begin(SESSION_MESSAGES);
  std::vector<SmsRecord> expected;
  for (int index : {1, 2, 3}) {
    SmsRecord m{};
    m.index = index;
    PhoneRequest r{};
    r.message = &m;
    ASSERT_EQ(driver->execute(CMD_SMS_READ, &r), RES_OK);
    ASSERT_GT(m.textLength, 0);
    expected.push_back(m);
  }
  driver.reset();
  sim->Stop();

  const char* const quirks[] = {
      "{\"cmgr_header\": \"no_alpha\"}",
      "{\"cmgr_header\": \"alpha_extra_comma\"}",
      "{\"cmgr_header\": \"bare\"}",
      "{\"cmgr_length_offset\": 3}",
      "{\"cmgr_length_offset\": -2, \"pdu_trailer\": \"\\\"\"}",
      "{\"cmgr_header\": \"no_alpha\", \"pdu_trailer\": \" \"}",
  };
  for (const char* q : quirks) {
    SCOPED_TRACE(q);
    StartPhoneWithQuirks(q);
    OpenDriver();
    Begin(SESSION_MESSAGES);
    for (const SmsRecord& want : expected) {
      SmsRecord m{};
      m.index = want.index;
      PhoneRequest r{};
      r.message = &m;
      ASSERT_EQ(driver->execute(CMD_SMS_READ, &r), RES_OK) << want.index;
      EXPECT_STREQ(m.otherParty, want.otherParty);
      EXPECT_EQ(m.textLength, want.textLength);
      EXPECT_EQ(std::memcmp(m.text, want.text, sizeof m.text), 0);
      EXPECT_EQ(m.ucs2, want.ucs2);
      EXPECT_EQ(m.received, want.received);
      EXPECT_EQ(m.done, want.done);
      EXPECT_EQ(std::memcmp(&m.timeStamp, &want.timeStamp, sizeof m.timeStamp), 0);
    }
    driver.reset();
    sim->Stop();
  }
}

TEST_F(Dorsan02, DeleteAndFullMemory) {
  StartPhone();
  OpenDriver();
  Begin(SESSION_PHONEBOOK);
  PhonebookRecord del{};
  del.memory = MEM_SM;
  del.location = 1;
  del.deleted = 1;
  std::strcpy(del.number, "999");
  PhoneRequest r{};
  r.phonebookRecord = &del;
  ASSERT_EQ(driver->execute(CMD_PB_WRITE, &r), RES_OK);
  PhonebookRecord rec;
  EXPECT_EQ(ReadEntry(MEM_SM, 1, rec), RES_NO_ENTRY);
  // A location past the memory's end is refused by the phone.
  EXPECT_EQ(WriteEntry(MEM_SM, 251, u"Late", "1"), RES_ERROR);
  // A memory the phone lacks: the write fails instead of going elsewhere.
  EXPECT_EQ(WriteEntry(MEM_TA, 1, u"X", "1"), RES_ERROR);
  EXPECT_EQ(sim->State().phonebooks.at("SM").entries.count(251), 0u);
}

TEST_F(Dorsan02, Messages) {
  StartPhone();
  OpenDriver();
  Begin(SESSION_MESSAGES);
  SmsList list{};
  PhoneRequest r{};
  r.smsList = &list;
  ASSERT_EQ(driver->execute(CMD_SMS_LIST, &r), RES_OK);
  int count = 0;
  for (SmsRecord* m = list.head; m; m = m->next) ++count;
  EXPECT_EQ(count, 3);
  ASSERT_NE(list.head, nullptr);
  EXPECT_EQ(list.head->index, 1);
  EXPECT_EQ(list.head->received, 1);
  EXPECT_STREQ(list.head->otherParty, "+491701234567");
  EXPECT_EQ(list.head->next->ucs2, 1);
  FreeSmsList(list);

  SmsRecord msg{};
  msg.index = 2;
  r = PhoneRequest{};
  r.message = &msg;
  ASSERT_EQ(driver->execute(CMD_SMS_READ, &r), RES_OK);
  EXPECT_EQ(msg.index, 2);
  EXPECT_EQ(msg.ucs2, 1);
  msg = SmsRecord{};
  msg.index = 9;
  EXPECT_EQ(driver->execute(CMD_SMS_READ, &r), RES_ERROR);  // nothing stored there

  // Send in PDU mode: one part, then a long message's two parts.
  SmsRecord out{};
  std::strcpy(out.destination, "+491701112233");
  out.textLength = Ucs2ToGsm(u"Hello @ €", out.text, kSmsTextMax);
  out.validity = 1440;
  out.messageClass = -1;
  r.message = &out;
  EXPECT_EQ(driver->execute(CMD_SMS_SEND, &r), RES_SMS_SENT);
  for (int part = 1; part <= 2; ++part) {
    SmsRecord p{};
    std::strcpy(p.destination, "+491701112233");
    p.hasUdh = 1;
    const uint8_t udh[] = {5, 0, 3, 0x42, 2, static_cast<uint8_t>(part)};
    std::memcpy(p.udh, udh, 6);
    std::u16string text(part == 1 ? 153 : 20, u'a' + part);
    p.textLength = Ucs2ToGsm(text.c_str(), p.text, kSmsTextMax);
    p.messageClass = -1;
    r.message = &p;
    EXPECT_EQ(driver->execute(CMD_SMS_SEND, &r), RES_SMS_SENT);
  }
  auto sent = sim->SentMessages();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[1].pdu.find("0500034202"), std::string::npos);

  // Text mode, UCS-2 text.
  profile.SmsTextMode = 1;
  SmsRecord t{};
  std::strcpy(t.destination, "+491701112233");
  std::u16string ru = Utf16("Привет");
  std::memcpy(t.text, ru.data(), ru.size() * 2);
  t.textLength = static_cast<int>(ru.size() * 2);
  t.ucs2 = 1;
  r.message = &t;
  EXPECT_EQ(driver->execute(CMD_SMS_SEND, &r), RES_SMS_SENT);
  sent = sim->SentMessages();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_TRUE(sent[3].textMode);
  profile.SmsTextMode = 0;

  // Delete and see it gone.
  SmsRecord d{};
  d.index = 1;
  r.message = &d;
  EXPECT_EQ(driver->execute(CMD_SMS_DELETE, &r), RES_OK);
  EXPECT_EQ(driver->execute(CMD_SMS_READ, &r), RES_ERROR);

  SmsCount c{};
  r.smsCount = &c;
  EXPECT_EQ(driver->execute(CMD_SMS_STATUS, &r), RES_OK);
  EXPECT_EQ(c.count1, -1);
  EXPECT_EQ(c.stored, -1);
  EXPECT_EQ(driver->execute(static_cast<DriverCommand>(19), &r), RES_NOT_SUPPORTED);
}

TEST_F(Dorsan02, OperatorServiceCentreAndCalls) {
  StartPhone();
  OpenDriver();
  Begin();
  OperatorInfo op{};
  PhoneRequest r{};
  r.operatorInfo = &op;
  ASSERT_EQ(driver->execute(CMD_GET_OPERATOR, &r), RES_OK);
  EXPECT_STREQ(op.code, "262 01");
  EXPECT_NE(op.areaCode[0], 0);  // from +CREG's location form
  EXPECT_NE(op.cellId[0], 0);
  EXPECT_EQ(sim->Settings().cregMode, 0);  // put back

  SmsSettingsRecord st{};
  r.smsSettings = &st;
  ASSERT_EQ(driver->execute(CMD_SMSC_READ, &r), RES_OK);
  EXPECT_STREQ(st.serviceCentre, "+491710760000");
  std::strcpy(st.serviceCentre, "+491710760099");
  ASSERT_EQ(driver->execute(CMD_SMSC_WRITE, &r), RES_OK);
  EXPECT_EQ(sim->State().serviceCentre, "+491710760099");

  // Incoming call with the caller's number, answered, ended by the far end.
  sim->IncomingCall("+491701234567");
  ASSERT_TRUE(sim->WaitForOutput("+CLIP", 2000));
  ASSERT_TRUE(WaitForEvents(EV_CALLER_ID, 1));
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    ASSERT_FALSE(g_callers.empty());
    EXPECT_EQ(g_callers[0], "+491701234567");
  }
  PhoneRequest none{};
  EXPECT_EQ(driver->execute(CMD_ANSWER, &none), RES_OK);
  EXPECT_EQ(sim->Call(), phonesim::CallState::Active);
  sim->FarEndHangsUp();
  EXPECT_TRUE(WaitForEvents(EV_CALL_STATE, 1));

  // Dialled, the far end is busy.
  PhonebookRecord rec{};
  std::strcpy(rec.number, "+4989123");
  r.phonebookRecord = &rec;
  EXPECT_EQ(driver->execute(CMD_DIAL, &r), RES_OK);
  int before = CountEvents(EV_CALL_STATE);
  sim->FarEndBusy();
  EXPECT_TRUE(WaitForEvents(EV_CALL_STATE, before + 1));
  ASSERT_TRUE(sim->WaitForIdle(2000));
  EXPECT_EQ(CountEvents(EV_CALL_STATE), before + 1);
  EXPECT_EQ(driver->execute(CMD_HANGUP, &none), RES_OK);
  EXPECT_EQ(sim->Call(), phonesim::CallState::Idle);
}

// A dial the phone refuses fails with the phone's reason and leaves no call;
// a phone that keeps the line for the dial ends the call with its reason.
TEST_F(Dorsan02, ADialThePhoneRefusesFailsWithItsReason) {
  StartPhone();
  OpenDriver();
  Begin();
  PhonebookRecord rec{};
  std::strcpy(rec.number, "301");
  for (const auto& c : kDialRefusals) {
    SCOPED_TRACE(c.answer);
    sim->ClearFaults();
    sim->AddFault(MakeFault(FaultKind::Error, "D", 1, 0, c.answer));
    PhoneRequest r{};
    r.phonebookRecord = &rec;
    EXPECT_EQ(driver->execute(CMD_DIAL, &r), RES_ERROR);
    EXPECT_EQ(r.callEnd, c.callEnd);
    EXPECT_EQ(r.phoneError, c.phoneError);
    EXPECT_EQ(sim->Call(), phonesim::CallState::Idle);
  }
  EXPECT_EQ(CountEvents(EV_CALL_STATE), 0);

  // The phone answers the dial only as the call goes on.
  sim->ClearFaults();
  sim->SetDialAnswer(phonesim::DialAnswer::OnConnect);
  PhoneRequest r{};
  r.phonebookRecord = &rec;
  EXPECT_EQ(driver->execute(CMD_DIAL, &r), RES_OK);
  EXPECT_EQ(sim->Call(), phonesim::CallState::Dialling);
  sim->FarEndBusy();
  ASSERT_TRUE(WaitForEvents(EV_CALL_STATE, 1));
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const auto& e : g_events)
    if (e.code == EV_CALL_STATE) {
      EXPECT_EQ(e.data, 0u);
      EXPECT_EQ(e.counter, CALL_END_BUSY);
    }
}

TEST_F(Dorsan02, FaultsOfThePhone) {
  testsupport::ScaledTimeouts scaled;
  StartPhone();
  OpenDriver();
  Begin(SESSION_PHONEBOOK);
  PhonebookRecord rec;
  ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);

  const struct {
    const char* name;
    Fault fault;
    int result;
  } cases[] = {
      {"silence", MakeFault(FaultKind::Silence, "+CPBR", 1), RES_TIMEOUT},
      {"error", MakeFault(FaultKind::Error, "+CPBR", 1), RES_ERROR},
      {"garbage first", MakeFault(FaultKind::Garbage, "+CPBR", 1, 0, "\x01\xFFzz\r\n+CPBR: 9\r\n"), RES_OK},
      {"slow bytes", MakeFault(FaultKind::SlowBytes, "+CPBR", 1, 20), RES_OK},
      {"late beyond the wait", MakeFault(FaultKind::Late, "+CPBR", 1, 12000), RES_TIMEOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->ClearFaults();
    sim->AddFault(c.fault);
    sim->ClearTranscript();
    // Bytes one by one cost real time whatever the clock's scale (a busy
    // machine wakes the phone late for each), so the slow answer runs at
    // full scale, where its gaps stay far inside the driver's wait.
    const bool slow = c.fault.kind == FaultKind::SlowBytes;
    if (slow) platform::Clock::SetScale(1);
    EXPECT_EQ(ReadEntry(MEM_SM, 2, rec), c.result) << sim->GetTranscript().Text();
    if (slow) platform::Clock::SetScale(0.2);
    if (c.result == RES_OK) {
      EXPECT_EQ(std::u16string(rec.name), Utf16("Jürgen Müller"));
    }
    // The next command gets its own answer, whatever came late.
    sim->ClearFaults();
    ASSERT_EQ(ReadEntry(MEM_SM, 5, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), u"Mailbox");
    ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), u"Alice");
  }
}

// A phone (or adapter) that repeats its answer lines without ever ending
// them: every wait has an overall bound however steadily lines come.
TEST_F(Dorsan02, AnAnswerThatNeverEndsTimesOut) {
  testsupport::ScaledTimeouts scaled;
  // The silence a wait allows stays far above a busy machine's pauses.
  platform::Clock::SetScale(0.1);
  StartPhone();
  OpenDriver();
  Begin(SESSION_PHONEBOOK);
  PhonebookStatus st;
  ASSERT_EQ(ReadStatus(MEM_SM, st), RES_OK);
  // A single location's answer whose line never changes; over an empty
  // range, a line that is no entry (entries named again end a range read
  // at once: RangeReadsThatRepeatThemselvesFail).
  const struct {
    const char* name;
    DriverCommand command;
  } cases[] = {{"single location", CMD_PB_READ}, {"empty range of 100", CMD_PB_READ_RANGE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fault endless = MakeFault(FaultKind::Endless, "+CPBR", 1, 200,
                              c.command == CMD_PB_READ_RANGE ? "+CPBR: not an entry" : "");
    sim->AddFault(endless);
    sim->ClearTranscript();
    // Only a driver without the bound would need this: it would wait as
    // long as the phone sends.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
      testsupport::WaitUntil([&] { return done.load(); }, std::chrono::minutes(5));
      if (!done) driver->abort();
    });
    PhonebookRecord rec{};
    rec.memory = MEM_SM;
    rec.location = 7;  // no read-ahead: a location alone
    PhonebookList list{};
    list.memory = MEM_SM;
    list.first = 101;
    list.last = 200;
    PhoneRequest r{};
    r.phonebookRecord = &rec;
    r.phonebookList = &list;
    DriverResult result = driver->execute(c.command, &r);
    done = true;
    watchdog.join();
    EXPECT_EQ(result, RES_TIMEOUT);
    FreePhonebookList(list);
    // The lines kept coming far past the silence a wait allows.
    std::string heard = sim->GetTranscript().Bytes(Direction::FromPhone);
    size_t lines = 0;
    for (size_t at = heard.find("+CPBR:"); at != std::string::npos; at = heard.find("+CPBR:", at + 1)) ++lines;
    EXPECT_GT(lines, 20u);
    // The line is back in step for the next command.
    sim->ClearFaults();
    ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
    EXPECT_EQ(std::u16string(rec.name), u"Alice");
  }
}

// A range read whose answer names a location again (a relay that sends
// the lines once more, and again) or brings more lines than the range
// holds has failed: the read ends at once, with nothing kept, the port
// and the reason noted for the user, and the line is in step again for
// the next command.
TEST_F(Dorsan02, RangeReadsThatRepeatThemselvesFail) {
  testsupport::ScaledTimeouts scaled;
  platform::Clock::SetScale(0.1);
  const struct {
    const char* name;
    const char* quirks;
    bool extraLine;  // the answer brings one entry line more than asked for
  } cases[] = {{"lines sent again without end", R"({"cpbr_range_repeats": true})", false},
               {"one line more than the range holds", "{}", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (sim) sim->Stop();
    driver.reset();
    StartPhoneWithQuirks(c.quirks);
    if (c.extraLine)
      sim->RegisterCommand("+CPBR", [](phonesim::CommandContext& cc) {
        if (cc.Form() != phonesim::CommandForm::Set || !cc.Number(0)) return phonesim::Result::Error();
        const long first = *cc.Number(0), last = cc.Arguments().size() == 2 ? first + 3 : first;
        for (long i = first; i <= last; ++i)
          cc.Line("+CPBR: " + std::to_string(i) + ",\"0171\",129,\"" +
                  cc.EncodeText(u"N" + platform::Utf8ToUtf16(std::to_string(i))) + "\"");
        return phonesim::Result::Ok();
      });
    OpenDriver();
    Begin(SESSION_PHONEBOOK);
    platform::ClearPortOpenFailure();
    PhonebookList list{};
    list.memory = MEM_SM;
    list.first = 1;
    list.last = c.extraLine ? 3 : 10;
    PhoneRequest r{};
    r.phonebookList = &list;
    EXPECT_EQ(driver->execute(CMD_PB_READ_RANGE, &r), RES_TIMEOUT) << sim->GetTranscript().Text();
    FreePhonebookList(list);
    auto note = platform::LastPortOpenFailure();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->port, sim->LinkPath());
    EXPECT_EQ(note->reason, "the phone's answer does not end");
    // Read location by location, the phone answers as it should.
    sim->Access([](phonesim::CommandInterpreter& phone) { phone.State().quirks.cpbrRangeRepeats = false; });
    PhonebookRecord rec{};
    ASSERT_EQ(ReadEntry(MEM_SM, 7, rec), RES_OK) << sim->GetTranscript().Text();
    EXPECT_EQ(std::u16string(rec.name), Utf16(c.extraLine ? "N7" : "Ирина"));
  }
}

TEST_F(Dorsan02, AbortFromAnotherThread) {
  StartPhone();
  OpenDriver();
  Begin(SESSION_PHONEBOOK);
  sim->AddFault(MakeFault(FaultKind::Silence, "+CPBR", -1));
  std::thread cancel([&] {
    ASSERT_TRUE(sim->GetTranscript().WaitFor(Direction::ToPhone, "AT+CPBR=001", 60000));
    driver->abort();
  });
  PhonebookRecord rec;
  EXPECT_EQ(ReadEntry(MEM_SM, 1, rec), RES_ABORTED);
  cancel.join();
  EXPECT_EQ(ReadEntry(MEM_SM, 1, rec), RES_ABORTED);  // until the next session
  // The silenced command is taken before the fault goes, or the phone
  // would answer it late.
  sim->Access([](phonesim::CommandInterpreter&) {});
  sim->ClearFaults();
  driver->endSession();
  // The cancelled command leaves a working link: the next session does not
  // reconnect; its "AT" follows the probe that drops whatever the phone
  // still answers to the cancelled command.
  sim->ClearTranscript();
  int opened = CountEvents(EV_LINK_OPENING);
  Begin(SESSION_PHONEBOOK);
  EXPECT_EQ(ToPhone(), "AT\r\nAT\r\n");
  EXPECT_EQ(CountEvents(EV_LINK_OPENING), opened);
  EXPECT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
}

TEST_F(Dorsan02, LinkOnDemandAndNestedSessions) {
  profile.LinkOnDemand = 1;
  StartPhone();
  OpenDriver();
  EXPECT_EQ(driver->isConnected(), 0);
  Begin(SESSION_PHONEBOOK);
  Begin(SESSION_PHONEBOOK);
  EXPECT_EQ(driver->isConnected(), 1);
  driver->endSession();
  EXPECT_EQ(driver->isConnected(), 1);  // the inner end only counts
  driver->endSession();
  EXPECT_EQ(driver->isConnected(), 0);
  EXPECT_EQ(CountEvents(EV_LINK_CLOSED), 1);
}

TEST_F(Dorsan02, LinkDropIsNoticedAtTheNextSession) {
  char link[] = "/tmp/kpXXXXXX";
  int fd = mkstemp(link);
  ASSERT_GE(fd, 0);
  close(fd);
  unlink(link);
  phonesim::PhoneSim::Options options;
  options.linkPath = link;
  StartPhone(options);
  OpenDriver();
  Begin(SESSION_PHONEBOOK);
  PhonebookRecord rec;
  ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
  driver->endSession();
  EXPECT_EQ(driver->isConnected(), 1);
  sim->DropLink(100);
  // The driver's state follows the line, with no command running.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return driver->isConnected() == 0; }));
  // Until the phone is back on a new pseudo-terminal behind the same link.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return sim->LinkDrops() >= 1 && sim->LinkUp() && access(link, F_OK) == 0; }));
  ASSERT_EQ(sim->LinkDrops(), 1);
  EXPECT_EQ(driver->isConnected(), 0);
  // The "AT" test fails on the dead line; the driver reconnects once.
  Begin(SESSION_PHONEBOOK);
  EXPECT_EQ(driver->isConnected(), 1);
  ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
  EXPECT_EQ(std::u16string(rec.name), u"Alice");
  driver.reset();
  unlink(link);
}

// The line hangs up in the middle of an answer: the request ends as not
// connected (not at its time-out), the loss is told, and the next session
// finds the phone again.
TEST_F(Dorsan02, HangUpMidAnswerEndsTheRequestAsNotConnected) {
  StartPhone();
  OpenDriver();
  Begin(SESSION_PHONEBOOK);
  PhonebookRecord rec;
  ASSERT_EQ(ReadEntry(MEM_SM, 1, rec), RES_OK);
  Fault drop = MakeFault(FaultKind::LinkDrop, "+CPBR", 1);
  drop.keepBytes = 12;
  drop.delayMs = 100;
  sim->AddFault(drop);
  EXPECT_EQ(ReadEntry(MEM_SM, 2, rec), RES_NOT_CONNECTED);
  EXPECT_EQ(CountEvents(EV_LINK_CLOSED, EVF_UNSOLICITED), 1);
  EXPECT_EQ(driver->isConnected(), 0);
  EXPECT_EQ(ReadEntry(MEM_SM, 2, rec), RES_NOT_CONNECTED);  // nothing goes out on the dead line
  driver->endSession();
  EXPECT_EQ(driver->isConnected(), 0);
  sim->ClearFaults();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return sim->LinkUp(); }));
  platform::CopyText(profile.PortName, 16, platform::Utf8ToUtf16(sim->LinkPath()));
  driver.reset();
  OpenDriver();
  Begin(SESSION_PHONEBOOK);
  EXPECT_EQ(ReadEntry(MEM_SM, 2, rec), RES_OK);
}

TEST_F(Dorsan02, RawCommandsAndTheLog) {
  StartPhone();
  OpenDriver();
  ASSERT_EQ(driver->control(CTL_LOGGING, 1), 1);
  Begin();
  char reply[64];
  EXPECT_EQ(driver->sendRawAT("AT+CGMI", reply, sizeof reply, nullptr), RES_OK);
  EXPECT_STREQ(reply, "Kalumo\nOK\n");
  char tiny[5];
  std::memset(tiny, 'x', sizeof tiny);
  EXPECT_EQ(driver->sendRawAT("AT+CGMM", tiny, 4, nullptr), RES_OK);
  EXPECT_EQ(tiny[4], 'x');
  EXPECT_EQ(driver->sendRawAT("AT+CPIN=\"1234\"", reply, sizeof reply, nullptr), RES_ERROR);  // no PIN asked
  EXPECT_EQ(driver->sendRawAT("AT+CGMI\rATD1", reply, sizeof reply, nullptr), RES_WRITE_FAILED);
  driver->endSession();
  EXPECT_EQ(driver->control(CTL_LOGGING, 0), 1);
  EXPECT_EQ(driver->control(CTL_LOGGING, 0), 0);

  auto path = platform::ResolveDevicePath(u"\\dS_ATCMD.txt");
  ASSERT_TRUE(path);
  struct stat info {};
  ASSERT_EQ(stat(path->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto bytes = testsupport::ReadFileBytes(*path);
  std::string log(bytes.begin(), bytes.end());
  EXPECT_EQ(log.rfind("Dorsan - Start of logging.\r\n", 0), 0u);
  EXPECT_NE(log.find("Write: AT+CGMI\r\n"), std::string::npos);
  EXPECT_NE(log.find("Write: AT+CPIN=\"****\""), std::string::npos);
  EXPECT_EQ(log.find("1234"), std::string::npos);

  // Switched on again: the old log becomes the backup.
  ASSERT_EQ(driver->control(CTL_LOGGING, 1), 1);
  auto backup = platform::ResolveDevicePath(u"\\dS_LgBak.txt");
  ASSERT_TRUE(backup);
  EXPECT_EQ(testsupport::ReadFileBytes(*backup), bytes);
  ASSERT_EQ(stat(backup->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto fresh = testsupport::ReadFileBytes(*path);
  EXPECT_EQ(std::string(fresh.begin(), fresh.end()), "Dorsan - Start of logging.\r\n");
  EXPECT_EQ(driver->control(CTL_LOGGING, 0), 1);
}

}  // namespace
