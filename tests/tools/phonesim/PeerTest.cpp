// The simulated phone against independent clients: gammu and gsm-utils
// read and change it as they would a real phone.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/support/TestSupport.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/SmsPdu.h"

namespace phonesim {
namespace {

std::string ExamplePath() { return (testsupport::SourceDir() / "tools/phonesim/examples/phone.json").string(); }

PhoneState ExampleWith(const std::vector<std::string>& charsets) {
  auto state = PhoneState::FromFile(ExamplePath());
  EXPECT_TRUE(state);
  if (!charsets.empty()) state->charsets = charsets;
  return *state;
}

class Peer : public ::testing::Test {
 protected:
  void StartPhone(PhoneState state) {
    sim_ = std::make_unique<PhoneSim>(std::move(state));
    std::string error;
    ASSERT_TRUE(sim_->Start(&error)) << error;
    dir_ = testsupport::MakeTempDir("peer").string();
    std::ofstream rc(dir_ + "/gammurc");
    rc << "[gammu]\ndevice = " << sim_->SlavePath() << "\nconnection = at\n";
  }
  // Runs a peer; its output with stderr joined.
  std::string Run(const std::string& command, int* status = nullptr) {
    std::string out;
    int rc = testsupport::RunCommand(command + " 2>&1", &out);
    if (status) *status = rc;
    return out;
  }
  std::string Gammu(const std::string& args, int* status = nullptr) {
    return Run("gammu -c '" + dir_ + "/gammurc' " + args, status);
  }
  std::string GsmUtil(const std::string& tool, const std::string& args, int* status = nullptr) {
    return Run("LD_PRELOAD='" PHONESIM_MODEMLINES_PRELOAD "' " + tool + " " + args, status);
  }
  std::string ToPhone() const { return sim_->GetTranscript().Bytes(Direction::ToPhone); }

  std::unique_ptr<PhoneSim> sim_;
  std::string dir_;
};

#define REQUIRE_PROGRAM(name) \
  if (!testsupport::HaveProgram(name)) GTEST_SKIP() << name << " is not installed"

// "Memory SM, Location 2" blocks of gammu's getallmemory: location to
// (number, name).
std::map<int, std::pair<std::string, std::string>> GammuEntries(const std::string& text) {
  std::map<int, std::pair<std::string, std::string>> entries;
  std::regex block("Memory [A-Z]+, Location ([0-9]+)\\n(?:General number|Number) *: \"([^\"]*)\"\\nName *: \"([^\"]*)\"");
  for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it)
    entries[std::stoi((*it)[1])] = {(*it)[2], (*it)[3]};
  return entries;
}

TEST_F(Peer, GammuIdentifies) {
  REQUIRE_PROGRAM("gammu");
  StartPhone(ExampleWith({}));
  int status;
  std::string out = Gammu("identify", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Manufacturer         : Kalumo"), std::string::npos) << out;
  EXPECT_NE(out.find("(KP-100)"), std::string::npos) << out;
  EXPECT_NE(out.find("Firmware             : KP100_V2.14"), std::string::npos) << out;
  EXPECT_NE(out.find("IMEI                 : 356938035643809"), std::string::npos) << out;
  EXPECT_NE(out.find("SIM IMSI             : 262011234567890"), std::string::npos) << out;
}

// What gammu reads equals the state file, whichever character set the
// phone leads it to: gammu prefers UTF-8, then UCS2, for names.
struct CharsetCase {
  const char* name;
  std::vector<std::string> offered;
  const char* chosen;  // the +CSCS gammu reads the phonebook with (none: it keeps GSM)
  bool unicode;        // names outside the GSM alphabet survive
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class GammuPhonebook : public Peer, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(GammuPhonebook, ReadsBothMemories) {
  REQUIRE_PROGRAM("gammu");
  const CharsetCase& c = GetParam();
  PhoneState state = ExampleWith(c.offered);
  StartPhone(state);
  for (const char* memory : {"SM", "ME"}) {
    int status;
    std::string out = Gammu(std::string("getallmemory ") + memory, &status);
    EXPECT_EQ(status, 0) << out;
    auto read = GammuEntries(out);
    const Phonebook* book = state.FindPhonebook(memory);
    ASSERT_EQ(read.size(), book->entries.size()) << out;
    for (const auto& [index, e] : book->entries) {
      std::u16string expected = e.name;
      if (!c.unicode) {
        std::string codes;
        UnicodeToGsm(expected, codes);
        expected = GsmToUnicode(codes);
        // gammu takes the answer as a C string, so the GSM code of "@"
        // (a zero byte) ends the name for it.
        expected = expected.substr(0, expected.find(u'@'));
      }
      EXPECT_EQ(read[index].first, e.number) << memory << index;
      EXPECT_EQ(read[index].second, TextToUtf8(expected)) << memory << index;
    }
  }
  if (c.chosen)
    EXPECT_NE(ToPhone().find(std::string("AT+CSCS=\"") + c.chosen + "\""), std::string::npos);
  else
    EXPECT_EQ(ToPhone().find("AT+CSCS=\""), std::string::npos);
}

const CharsetCase kCharsetCases[] = {
    {"AllOffered", {}, "UTF-8", true},
    {"GsmAndUcs2", {"GSM", "UCS2"}, "UCS2", true},
    {"GsmOnly", {"GSM"}, nullptr, false},
};
INSTANTIATE_TEST_SUITE_P(Charsets, GammuPhonebook, ::testing::ValuesIn(kCharsetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Peer, GammuReadsTheMessages) {
  REQUIRE_PROGRAM("gammu");
  StartPhone(ExampleWith({}));
  int status;
  std::string out = Gammu("getallsms", &status);
  EXPECT_EQ(status, 0) << out;
  const char* expected[] = {
      "Location 1, folder \"Inbox\"",     "Remote number        : \"+491701234567\"",
      "Status               : Read",      "Hallo! Treffen wir uns um 8 im Café?",
      "Location 2, folder \"Inbox\"",     "Remote number        : \"+4915112345678\"",
      "Status               : UnRead",    "Привет из Москвы",
      "Location 3, folder \"Outbox\"",    "Remote number        : \"+491609876543\"",
      "Status               : UnSent",    "Bin gleich da, bring @Kuchen mit",
      "3 SMS parts in 3 SMS sequences",
  };
  size_t at = 0;
  for (const char* e : expected) {
    size_t found = out.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << "\n" << out;
    at = found;
  }
}

// With a quirk of real phones, gammu reads what it reads from the standard
// phone, as it does from a real phone that answers so. (gammu does not read
// an empty field before the number; that quirk is left to the driver's own
// tests.)
TEST_F(Peer, GammuReadsThePhoneWithRealPhonesQuirks) {
  REQUIRE_PROGRAM("gammu");
  auto read = [&](const Quirks& quirks, const char* args) {
    PhoneState state = ExampleWith({"GSM", "UCS2"});
    state.quirks = quirks;
    StartPhone(state);
    int status;
    std::string out = Gammu(args, &status);
    EXPECT_EQ(status, 0) << out;
    if (std::string(args).rfind("getsms", 0) == 0) {
      EXPECT_NE(ToPhone().find("AT+CMGR="), std::string::npos);
    }
    sim_.reset();
    return out;
  };
  Quirks standard;
  std::string phonebook = read(standard, "getallmemory SM");
  ASSERT_EQ(GammuEntries(phonebook).size(), 5u) << phonebook;
  Quirks cpbr;
  cpbr.ucs2Numbers = true;
  cpbr.cpbrExtraFields = true;
  EXPECT_EQ(GammuEntries(read(cpbr, "getallmemory SM")), GammuEntries(phonebook));
  // getsms reads each location with +CMGR.
  std::string messages = read(standard, "getsms 1 1 3");
  ASSERT_NE(messages.find("Location 3"), std::string::npos) << messages;
  for (const char* form : {"no_alpha", "alpha_extra_comma", "bare"}) {
    SCOPED_TRACE(form);
    Quirks q;
    q.cmgrHeader = form;
    q.cmgrLengthOffset = 3;  // a length that disagrees, where there is one
    EXPECT_EQ(read(q, "getsms 1 1 3"), messages);
  }
}

// The PDU gammu sends, as python-gammu decodes it.
std::string DecodeWithPythonGammu(const std::string& hex) {
  std::string out;
  testsupport::RunCommand("/usr/bin/python3 -c \"import gammu, binascii, sys; d = gammu.DecodePDU("
                          "binascii.unhexlify(sys.argv[1]), True); "
                          "sys.stdout.buffer.write((d['Number'] + '|' + d['Text']).encode())\" " + hex + " 2>&1",
                          &out);
  return out;
}

TEST_F(Peer, GammuSendsMessages) {
  REQUIRE_PROGRAM("gammu");
  StartPhone(ExampleWith({}));
  int status;
  std::string out = Gammu("sendsms TEXT +491701112223 -text 'Grüße aus Kalumo @ home'", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("message reference=1"), std::string::npos) << out;
  out = Gammu("sendsms TEXT 01701112223 -unicode -text 'Привет'", &status);
  EXPECT_EQ(status, 0) << out;
  auto sent = sim_->SentMessages();
  ASSERT_EQ(sent.size(), 2u);
  auto first = ParsePdu(*FromHex(sent[0].pdu));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, PduKind::Submit);
  EXPECT_EQ(first->address, "+491701112223");
  EXPECT_EQ(first->text, u"Grüße aus Kalumo @ home");
  auto second = ParsePdu(*FromHex(sent[1].pdu));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->alphabet, 2);
  EXPECT_EQ(second->text, u"Привет");
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import gammu' 2>/dev/null") == 0) {
    EXPECT_EQ(DecodeWithPythonGammu(sent[0].pdu), "+491701112223|Grüße aus Kalumo @ home");
    EXPECT_EQ(DecodeWithPythonGammu(sent[1].pdu), "01701112223|Привет");
  }
}

TEST_F(Peer, GammuDeletesMessages) {
  REQUIRE_PROGRAM("gammu");
  StartPhone(ExampleWith({}));
  int status;
  std::string out = Gammu("deletesms 1 2 3", &status);  // folder 1, locations 2 to 3
  EXPECT_EQ(status, 0) << out;
  PhoneState state = sim_->State();
  ASSERT_EQ(state.messages.size(), 1u);
  EXPECT_EQ(state.messages[0].index, 1);
  EXPECT_NE(ToPhone().find("AT+CMGD=2\r"), std::string::npos);
}

TEST_F(Peer, GsmctlReadsTheStatus) {
  REQUIRE_PROGRAM("gsmctl");
  StartPhone(ExampleWith({}));
  int status;
  // OP (the network list) is left out: this gsm-utils build misreads the
  // standard "+COPS=?" answer.
  std::string out = GsmUtil("gsmctl", "-d " + sim_->SlavePath() + " ME FUN CURROP SIG BATT PIN", &status);
  EXPECT_EQ(status, 0) << out;
  const char* expected[] = {
      "<ME0>  Manufacturer: Kalumo", "<ME1>  Model: KP-100", "<ME2>  Revision: KP100_V2.14",
      "<ME3>  Serial Number: 356938035643809", "<FUN>  Functionality Level: 1",
      "<CURROP0>  Long name: 'Telekom.de'", "Numeric name: 26201", "<SIG0>  21", "<BATT1>  76", "<PIN0> READY",
  };
  for (const char* e : expected) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
}

TEST_F(Peer, GsmsmsstoreListsAndAddsMessages) {
  REQUIRE_PROGRAM("gsmsmsstore");
  StartPhone(ExampleWith({}));
  int status;
  std::string out = GsmUtil("gsmsmsstore", "-s " + sim_->SlavePath() + " -t SM -l", &status);
  EXPECT_EQ(status, 0) << out;
  const char* expected[] = {
      "Message type: SMS-DELIVER", "Originating address: '491701234567'", "SC timestamp: 05/01/24 12:34:56",
      "User data: 'Hallo! Treffen wir uns um 8 im Caf", "Originating address: '4915112345678'",
      "Data coding scheme: 16-bit alphabet", "Message type: SMS-SUBMIT", "Destination address: '491609876543'",
      "User data: 'Bin gleich da, bring @Kuchen mit'",
  };
  for (const char* e : expected) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;

  out = GsmUtil("gsmsmsstore", "-d " + sim_->SlavePath() + " -t SM -a +491701112223 'Gruss aus Kalumo'", &status);
  EXPECT_EQ(status, 0) << out;
  PhoneState state = sim_->State();
  ASSERT_EQ(state.MessageCount("SM"), 4);
  auto added = ParsePdu(*FromHex(state.FindMessage("SM", 4)->pdu));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->kind, PduKind::Submit);
  EXPECT_EQ(added->text, u"Gruss aus Kalumo");
}

TEST_F(Peer, GsmpbReadsThePhonebooks) {
  REQUIRE_PROGRAM("gsmpb");
  PhoneState state = ExampleWith({});
  StartPhone(state);
  for (const char* memory : {"SM", "ME"}) {
    int status;
    std::string out = GsmUtil("gsmpb", "-s " + sim_->SlavePath() + " -p " + memory + " -t UCS2 -d -", &status);
    EXPECT_EQ(status, 0) << out;
    // One "|name|number" line an entry, names in the UCS2 hex asked for.
    std::map<std::string, std::string> read;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      size_t bar = line.find('|', 1);
      if (line.empty() || line[0] != '|' || bar == std::string::npos) continue;
      auto name = DecodeCharset(Charset::Ucs2, line.substr(1, bar - 1));
      ASSERT_TRUE(name) << line;
      read[line.substr(bar + 1)] = TextToUtf8(*name);
    }
    const Phonebook* book = state.FindPhonebook(memory);
    ASSERT_EQ(read.size(), book->entries.size()) << out;
    for (const auto& [index, e] : book->entries) EXPECT_EQ(read[e.number], TextToUtf8(e.name)) << memory << index;
  }
}

}  // namespace
}  // namespace phonesim
