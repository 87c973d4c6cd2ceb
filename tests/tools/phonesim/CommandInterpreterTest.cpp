#include "tools/phonesim/CommandInterpreter.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/SmsPdu.h"
#include "tools/phonesim/Transcript.h"

namespace phonesim {
namespace {

using namespace std::string_literals;

const std::string kPdu1 =
    "0791947101670000000C9194711032547600004250102143650024C8309BFD0E81A8F2B2D95C7683EE6939A8EE9E83EA6D100E946E83866173E107";
const std::string kPdu2 =
    "0791947101670000000D91945111325476F800084250209051000020041F044004380432043504420020043804370020041C043E0441043A0432044B";
const std::string kPdu3 =
    "079194710167000011000C9194619078563400000020C2B41B746697D36334881C6681C4F2B4FB0C022CEB6374D90D6AA7E9";
// SMS-SUBMIT to 01701234567, "Hallo", no service centre: 19 octets after the "00".
const std::string kSubmit = "0011000B811007214365F70000A705C8309BFD06";

PhoneState Example() {
  auto state = PhoneState::FromFile((testsupport::SourceDir() / "tools/phonesim/examples/phone.json").string());
  EXPECT_TRUE(state);
  return state ? *state : PhoneState::Default();
}

std::string Send(CommandInterpreter& phone, std::string_view input) {
  phone.Feed(input);
  return phone.TakeBytes();
}

std::unique_ptr<CommandInterpreter> Quiet(PhoneState state = Example()) {
  auto phone = std::make_unique<CommandInterpreter>(std::move(state));
  Send(*phone, "ATE0\r");
  return phone;
}

struct Exchange {
  const char* name;
  std::string setup;  // fed first, its answer dropped
  std::string input;
  std::string expected;
  std::string state = {};  // JSON instead of the example phone
};

void PrintTo(const Exchange& x, std::ostream* os) { *os << x.name; }

class Exchanges : public ::testing::TestWithParam<Exchange> {};

TEST_P(Exchanges, AnswerIsByteExact) {
  const Exchange& x = GetParam();
  PhoneState state = x.state.empty() ? Example() : *PhoneState::FromJson(x.state);
  auto phone = Quiet(state);
  Send(*phone, x.setup);
  EXPECT_EQ(Transcript::Escape(Send(*phone, x.input)), Transcript::Escape(x.expected));
}

const std::string kOk = "\r\nOK\r\n";

const Exchange kLineHandling[] = {
    {"Plain", "", "AT\r", kOk},
    {"EmptyLineIgnored", "", "\r", ""},
    {"StrayLineFeeds", "", "\nAT\r\n", kOk},
    {"LowerCase", "", "at+cgmi\r", "\r\nKalumo\r\n" + kOk},
    {"SeveralCommands", "", "AT+CGMI;+CGMM\r", "\r\nKalumo\r\n\r\nKP-100\r\n" + kOk},
    {"BasicCommandsRunTogether", "", "ATE0V1I3\r", "\r\nKalumo KP-100\r\n" + kOk},
    {"UnknownCommandStopsTheLine", "", "AT+XYZ;+CGMI\r", "\r\nERROR\r\n"},
    {"OneCommandALinePhoneRefusesSeveral", "", "ATE1+CGMI\r", "\r\nERROR\r\n",
     "{\"quirks\": {\"single_command_lines\": true}}"},
    {"OneCommandALinePhoneTakesOne", "", "AT+CGMI\r", "\r\nKalumo\r\n" + kOk,
     "{\"quirks\": {\"single_command_lines\": true}}"},
    {"JunkAfterAQuery", "", "AT+CSCS?X\r", "\r\nERROR\r\n"},
    {"UnclosedQuote", "", "AT+CPBS=\"SM\r", "\r\nERROR\r\n"},
    {"NulOutsideQuotesIgnored", "", "AT+CGSN\0\r"s, "\r\n356938035643809\r\n" + kOk},
    {"Backspace", "", "AT+CGMX\bI\r", "\r\nKalumo\r\n" + kOk},
    {"RepeatLastLine", "AT+CGMM\r", "A/", "\r\nKP-100\r\n" + kOk},
    {"OverlongLine", "", "AT" + std::string(3000, 'E') + "\r", "\r\nERROR\r\n"},
    {"NumericResults", "ATV0\r", "AT+CSQ\r", "+CSQ: 21,99\r\n0\r"},
    {"QuietResults", "ATQ1\r", "AT+CBC\r", "\r\n+CBC: 0,76\r\n"},
    {"ResetRestoresEcho", "ATZ\r", "AT\r", "AT\r" + kOk},
    {"SRegisterRead", "ATS0=2\r", "ATS0?\r", "\r\n002\r\n" + kOk},
    {"LineEndFixed", "", "ATS3=10\r", "\r\nERROR\r\n"},
    {"CmeNumeric", "AT+CMEE=1\r", "AT+CPBR=0\r", "\r\n+CME ERROR: 21\r\n"},
    {"CmeVerbose", "AT+CMEE=2\r", "AT+CPBR=251\r", "\r\n+CME ERROR: invalid index\r\n"},
    {"CmeOff", "", "AT+CPBR=251\r", "\r\nERROR\r\n"},
    {"CmsNumeric", "AT+CMEE=1\r", "AT+CMGR=31\r", "\r\n+CMS ERROR: 321\r\n"},
    {"CmeeRead", "AT+CMEE=2\r", "AT+CMEE?\r", "\r\n+CMEE: 2\r\n" + kOk},
};
INSTANTIATE_TEST_SUITE_P(Line, Exchanges, ::testing::ValuesIn(kLineHandling),
                         [](const auto& info) { return std::string(info.param.name); });

const Exchange kStatus[] = {
    {"Identity", "", "AT+CGMR;+CIMI\r", "\r\nKP100_V2.14\r\n\r\n262011234567890\r\n" + kOk},
    {"PinReady", "", "AT+CPIN?\r", "\r\n+CPIN: READY\r\n" + kOk},
    {"OperatorLongName", "", "AT+COPS?\r", "\r\n+COPS: 0,0,\"Telekom.de\"\r\n" + kOk},
    {"OperatorNumeric", "", "AT+COPS=3,2;+COPS?\r", "\r\n+COPS: 0,2,\"26201\"\r\n" + kOk},
    {"OperatorList", "", "AT+COPS=?\r",
     "\r\n+COPS: (2,\"Telekom.de\",\"Telekom.de\",\"26201\"),,(0-4),(0-2)\r\n" + kOk},
    {"ManualFallsBackToAutomatic", "", "AT+COPS=4,2,\"26202\"\r", kOk},
    {"ManualUnknownNetwork", "AT+CMEE=1\r", "AT+COPS=1,2,\"26202\"\r", "\r\n+CME ERROR: 32\r\n"},
    {"DeregisteredHasNoSignal", "AT+COPS=2\r", "AT+CSQ;+COPS?\r", "\r\n+CSQ: 99,99\r\n\r\n+COPS: 0\r\n" + kOk},
    {"FlightMode", "AT+CFUN=4\r", "AT+CFUN?;+CREG?\r", "\r\n+CFUN: 4\r\n\r\n+CREG: 0,0\r\n" + kOk},
    {"RegistrationWithLocation", "", "AT+CREG=2;+CREG?\r", "\r\n+CREG: 2,1,\"1A2B\",\"00C3D4\"\r\n" + kOk},
    {"CharsetsOffered", "", "AT+CSCS=?\r", "\r\n+CSCS: (\"GSM\",\"IRA\",\"UCS2\",\"UTF-8\",\"HEX\")\r\n" + kOk},
    {"CharsetNotOffered", "AT+CMEE=1\r", "AT+CSCS=\"HEX\"\r", "\r\n+CME ERROR: 4\r\n",
     "{\"charsets\": [\"GSM\", \"UCS2\"]}"},
    {"Clip", "AT+CLIP=1\r", "AT+CLIP?\r", "\r\n+CLIP: 1,1\r\n" + kOk},
};
INSTANTIATE_TEST_SUITE_P(Status, Exchanges, ::testing::ValuesIn(kStatus),
                         [](const auto& info) { return std::string(info.param.name); });

const Exchange kPhonebook[] = {
    {"MemoryStatus", "", "AT+CPBS?\r", "\r\n+CPBS: \"SM\",5,250\r\n" + kOk},
    {"Memories", "", "AT+CPBS=?\r", "\r\n+CPBS: (\"SM\",\"ME\",\"FD\",\"ON\",\"LD\",\"DC\",\"MC\",\"RC\")\r\n" + kOk},
    {"Limits", "", "AT+CPBR=?\r", "\r\n+CPBR: (1-250),40,14\r\n" + kOk},
    {"EmptyLocation", "", "AT+CPBR=4\r", kOk},
    {"EmptyRange", "", "AT+CPBR=100,250\r", kOk},
    {"WrongIndex", "AT+CMEE=1\r", "AT+CPBR=251\r", "\r\n+CME ERROR: 21\r\n"},
    {"ReversedRange", "AT+CMEE=1\r", "AT+CPBR=3,1\r", "\r\n+CME ERROR: 21\r\n"},
    {"RangeInGsm", "", "AT+CPBR=1,3\r",
     "\r\n+CPBR: 1,\"+491701234567\",145,\"Alice\"\r\n"
     "\r\n+CPBR: 2,\"+4915112345678\",145,\"J\x7Erg" "en M\x7Eller\"\r\n"
     "\r\n+CPBR: 3,\"0891234567\",129,\"Pizza\0Luigi\"\r\n"s + kOk},
    {"NotInTheAlphabet", "", "AT+CPBR=7\r", "\r\n+CPBR: 7,\"+74951234567\",145,\"?????\"\r\n" + kOk},
    {"Ucs2", "AT+CSCS=\"UCS2\"\r", "AT+CPBR=7\r", "\r\n+CPBR: 7,\"+74951234567\",145,\"041804400438043D0430\"\r\n" + kOk},
    {"Hex", "AT+CSCS=\"HEX\"\r", "AT+CPBR=2\r",
     "\r\n+CPBR: 2,\"+4915112345678\",145,\"4A7E7267656E204D7E6C6C6572\"\r\n" + kOk},
    {"Utf8", "AT+CSCS=\"UTF-8\";+CPBS=\"ME\"\r", "AT+CPBR=2\r",
     "\r\n+CPBR: 2,\"+441632960123\",145,\"Zo\xC3\xAB Smith\"\r\n" + kOk},
    {"Ira", "AT+CSCS=\"IRA\"\r", "AT+CPBR=2\r", "\r\n+CPBR: 2,\"+4915112345678\",145,\"J?rgen M?ller\"\r\n" + kOk},
    {"WriteGsmAtSign", "AT+CPBW=9,\"+4930123\",145,\"a\0b\"\r"s, "AT+CPBR=9\r",
     "\r\n+CPBR: 9,\"+4930123\",145,\"a\0b\"\r\n"s + kOk},
    {"WriteUcs2", "AT+CSCS=\"UCS2\";+CPBW=9,\"+4930123\",145,\"041804400438043D0430\";+CSCS=\"UTF-8\"\r",
     "AT+CPBR=9\r", "\r\n+CPBR: 9,\"+4930123\",145,\"\xD0\x98\xD1\x80\xD0\xB8\xD0\xBD\xD0\xB0\"\r\n" + kOk},
    {"WriteFirstFree", "AT+CPBW=,\"0301234\"\r", "AT+CPBR=4\r", "\r\n+CPBR: 4,\"0301234\",129,\"\"\r\n" + kOk},
    {"Delete", "AT+CPBW=1\r", "AT+CPBR=1;+CPBS?\r", "\r\n+CPBS: \"SM\",4,250\r\n" + kOk},
    {"FullMemory", "AT+CMEE=1\r", "AT+CPBW=,\"0301234\"\r", "\r\n+CME ERROR: 20\r\n",
     "{\"phonebook\": {\"SM\": {\"size\": 1, \"entries\": [{\"index\": 1, \"number\": \"1\"}]}}}"},
    {"FullMemoryWithoutCmee", "AT+CMEE=1\r", "AT+CPBW=,\"0301234\"\r", "\r\nERROR\r\n",
     "{\"quirks\": {\"no_cmee\": true},"
     " \"phonebook\": {\"SM\": {\"size\": 1, \"entries\": [{\"index\": 1, \"number\": \"1\"}]}}}"},
    {"BadDialString", "AT+CMEE=1\r", "AT+CPBW=1,\"12;D\"\r", "\r\n+CME ERROR: 27\r\n"},
    {"DialStringTooLong", "AT+CMEE=1\r", "AT+CPBW=1,\"" + std::string(41, '1') + "\"\r", "\r\n+CME ERROR: 26\r\n"},
    {"TextTooLong", "AT+CMEE=1\r", "AT+CPBW=1,\"1\",129,\"ABCDEFGHIJKLMNO\"\r", "\r\n+CME ERROR: 24\r\n"},
    {"BadUcs2Text", "AT+CMEE=1;+CSCS=\"UCS2\"\r", "AT+CPBW=1,\"1\",129,\"004\"\r", "\r\n+CME ERROR: 25\r\n"},
    {"ControlInText", "AT+CMEE=1\r", "AT+CPBW=1,\"1\",129,\"a\nb\"\r", "\r\n+CME ERROR: 25\r\n"},
    {"CallListReadOnly", "AT+CMEE=1;+CPBS=\"LD\"\r", "AT+CPBW=1,\"1\"\r", "\r\n+CME ERROR: 3\r\n"},
    {"UnknownMemory", "AT+CMEE=1\r", "AT+CPBS=\"XX\"\r", "\r\n+CME ERROR: 4\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Phonebook, Exchanges, ::testing::ValuesIn(kPhonebook),
                         [](const auto& info) { return std::string(info.param.name); });

const Exchange kMessages[] = {
    {"ListAllPdu", "", "AT+CMGL=4\r",
     "\r\n+CMGL: 1,1,,51\r\n" + kPdu1 + "\r\n\r\n+CMGL: 2,0,,52\r\n" + kPdu2 + "\r\n\r\n+CMGL: 3,2,,42\r\n" + kPdu3 +
         "\r\n" + kOk},
    {"ListingMarksRead", "AT+CMGL=0\r", "AT+CMGL=0\r", kOk},
    {"ReadMarksRead", "AT+CMGR=2\r", "AT+CMGL=1\r",
     "\r\n+CMGL: 1,1,,51\r\n" + kPdu1 + "\r\n\r\n+CMGL: 2,1,,52\r\n" + kPdu2 + "\r\n" + kOk},
    {"ReadEmpty", "AT+CMEE=1\r", "AT+CMGR=4\r", "\r\n+CMS ERROR: 321\r\n"},
    {"ListBadStatus", "AT+CMEE=1\r", "AT+CMGL=\"ALL\"\r", "\r\n+CMS ERROR: 304\r\n"},
    {"TextRead", "AT+CMGF=1\r", "AT+CMGR=1\r",
     "\r\n+CMGR: \"REC READ\",\"+491701234567\",,\"24/05/01,12:34:56+00\"\r\n"
     "Hallo! Treffen wir uns um 8 im Caf\x05?\r\n" + kOk},
    {"TextUcs2Body", "AT+CMGF=1\r", "AT+CMGR=2\r",
     "\r\n+CMGR: \"REC UNREAD\",\"+4915112345678\",,\"24/05/02,09:15:00+00\"\r\n"
     "041F044004380432043504420020043804370020041C043E0441043A0432044B\r\n" + kOk},
    {"TextListStored", "AT+CMGF=1\r", "AT+CMGL=\"STO UNSENT\"\r",
     "\r\n+CMGL: 3,\"STO UNSENT\",\"+491609876543\",,\r\nBin gleich da, bring \0Kuchen mit\r\n"s + kOk},
    {"Stores", "", "AT+CPMS=?\r", "\r\n+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")\r\n" + kOk},
    {"SelectStore", "", "AT+CPMS=\"ME\"\r", "\r\n+CPMS: 0,100,3,30,3,30\r\n" + kOk},
    {"StoreStatus", "", "AT+CPMS?\r", "\r\n+CPMS: \"SM\",3,30,\"SM\",3,30,\"SM\",3,30\r\n" + kOk},
    {"UnknownStore", "AT+CMEE=1\r", "AT+CPMS=\"MT\"\r", "\r\n+CMS ERROR: 302\r\n"},
    {"ServiceCentre", "", "AT+CSCA?\r", "\r\n+CSCA: \"+491710760000\",145\r\n" + kOk},
    {"SetServiceCentre", "AT+CSCA=\"491710760001\",145\r", "AT+CSCA?\r",
     "\r\n+CSCA: \"+491710760001\",145\r\n" + kOk},
    {"Delete", "AT+CMGD=1\r", "AT+CPMS?\r", "\r\n+CPMS: \"SM\",2,30,\"SM\",2,30,\"SM\",2,30\r\n" + kOk},
    {"DeleteEmptyLocation", "", "AT+CMGD=9\r", kOk},
    {"DeleteWrongIndex", "AT+CMEE=1\r", "AT+CMGD=31\r", "\r\n+CMS ERROR: 321\r\n"},
    {"DeleteReadAndSent", "AT+CMGD=1,2\r", "AT+CMGL=4\r",
     "\r\n+CMGL: 2,0,,52\r\n" + kPdu2 + "\r\n\r\n+CMGL: 3,2,,42\r\n" + kPdu3 + "\r\n" + kOk},
    {"DeleteAll", "AT+CMGD=1,4\r", "AT+CMGL=4\r", kOk},
    {"Indications", "AT+CNMI=2,1\r", "AT+CNMI?\r", "\r\n+CNMI: 2,1,0,0,0\r\n" + kOk},
    {"IndicationNotSupported", "AT+CMEE=1\r", "AT+CNMI=2,1,1\r", "\r\n+CMS ERROR: 303\r\n"},
    {"SendBadLength", "AT+CMEE=1\r", "AT+CMGS=200\r", "\r\n+CMS ERROR: 304\r\n"},
    {"SendToBadAddress", "AT+CMEE=1;+CMGF=1\r", "AT+CMGS=\"0301p2\"\r", "\r\n+CMS ERROR: 305\r\n"},
    {"WriteFullStore", "AT+CMEE=1\r", "AT+CMGW=19\r" + kSubmit + "\x1A", "\r\n> \r\n+CMS ERROR: 322\r\n",
     "{\"message_capacity\": {\"SM\": 1}, \"messages\": [{\"index\": 1, \"pdu\": "
     "\"0791947101670000000C9194711032547600004250102143650005C8309BFD06\"}]}"},
};
INSTANTIATE_TEST_SUITE_P(Messages, Exchanges, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the "> " prompt ----

TEST(Prompt, SendsAPduAndKeepsIt) {
  auto phone = Quiet();
  EXPECT_EQ(Send(*phone, "AT+CMGS=19\r\n"), "\r\n> ");
  EXPECT_EQ(Send(*phone, kSubmit + "\x1A"), "\r\n+CMGS: 1\r\n" + kOk);
  ASSERT_EQ(phone->State().sent.size(), 1u);
  EXPECT_EQ(phone->State().sent[0].pdu, kSubmit);
  EXPECT_EQ(phone->State().sent[0].reference, 1);
  EXPECT_EQ(Send(*phone, "AT+CMGS=19\r" + kSubmit + "\x1A"), "\r\n> \r\n+CMGS: 2\r\n" + kOk);
}

TEST(Prompt, RefusesAWrongPduAndCancelsOnEscape) {
  auto phone = Quiet();
  Send(*phone, "AT+CMEE=1\r");
  EXPECT_EQ(Send(*phone, "AT+CMGS=18\r" + kSubmit + "\x1A"), "\r\n> \r\n+CMS ERROR: 304\r\n");
  EXPECT_EQ(Send(*phone, "AT+CMGS=19\r0011\x1A"), "\r\n> \r\n+CMS ERROR: 304\r\n");
  // a status report is no message to send
  EXPECT_EQ(Send(*phone, "AT+CMGS=7\r000607000042\x1A"), "\r\n> \r\n+CMS ERROR: 304\r\n");
  EXPECT_EQ(Send(*phone, "AT+CMGS=19\r" + kSubmit.substr(0, 10) + "\x1B"), "\r\n> " + kOk);
  EXPECT_TRUE(phone->State().sent.empty());
  // no network, no sending
  Send(*phone, "AT+COPS=2\r");
  EXPECT_EQ(Send(*phone, "AT+CMGS=19\r" + kSubmit + "\x1A"), "\r\n> \r\n+CMS ERROR: 331\r\n");
}

TEST(Prompt, EchoesWhatIsTyped) {
  CommandInterpreter phone(Example());
  EXPECT_EQ(Send(phone, "AT+CMGS=19\r"), "AT+CMGS=19\r\r\n> ");
  EXPECT_EQ(Send(phone, kSubmit + "\x1A"), kSubmit + "\r\n+CMGS: 1\r\n" + kOk);
}

TEST(Prompt, TextModeBuildsTheMessage) {
  auto phone = Quiet();
  Send(*phone, "AT+CMGF=1\r");
  EXPECT_EQ(Send(*phone, "AT+CMGS=\"+491701234567\"\r"), "\r\n> ");
  EXPECT_EQ(Send(*phone, "Hallo\rWelt\x1A"), "\r\n+CMGS: 1\r\n" + kOk);
  ASSERT_EQ(phone->State().sent.size(), 1u);
  EXPECT_TRUE(phone->State().sent[0].textMode);
  auto info = ParsePdu(*FromHex(phone->State().sent[0].pdu));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->kind, PduKind::Submit);
  EXPECT_EQ(info->address, "+491701234567");
  EXPECT_EQ(info->serviceCentre, "+491710760000");
  EXPECT_EQ(info->text, u"Hallo\nWelt");

  // Stored in text mode, read back in PDU mode.
  EXPECT_EQ(Send(*phone, "AT+CMGW=\"0301234\"\rNotiz\x1A"), "\r\n> \r\n+CMGW: 4\r\n" + kOk);
  Send(*phone, "AT+CMGF=0\r");
  std::string answer = Send(*phone, "AT+CMGR=4\r");
  EXPECT_EQ(answer.rfind("\r\n+CMGR: 2,,", 0), 0u) << Transcript::Escape(answer);
}

TEST(Prompt, WritesAPduIntoTheStore) {
  auto phone = Quiet();
  EXPECT_EQ(Send(*phone, "AT+CMGW=19,3\r" + kSubmit + "\x1A"), "\r\n> \r\n+CMGW: 4\r\n" + kOk);
  EXPECT_EQ(Send(*phone, "AT+CMGR=4\r"), "\r\n+CMGR: 3,,19\r\n" + kSubmit + "\r\n" + kOk);
  // a received status needs a received message
  Send(*phone, "AT+CMEE=1\r");
  EXPECT_EQ(Send(*phone, "AT+CMGW=19,1\r" + kSubmit + "\x1A"), "\r\n> \r\n+CMS ERROR: 304\r\n");
}

TEST(Prompt, HoldsUnsolicitedLinesUntilItCloses) {
  auto phone = Quiet();
  Send(*phone, "AT+CNMI=2,1\r");
  EXPECT_EQ(Send(*phone, "AT+CMGS=19\r"), "\r\n> ");
  EXPECT_EQ(phone->IncomingSmsText("+491701234567", u"Hi"), 4);
  EXPECT_EQ(phone->TakeBytes(), "");
  EXPECT_EQ(Send(*phone, "\x1B"), kOk + "\r\n+CMTI: \"SM\",4\r\n");
}

// ---- calls ----

TEST(Calls, DialAnswersAtOnceThenTheFarEndDecides) {
  auto phone = Quiet();
  EXPECT_EQ(Send(*phone, "ATD+491701234567;\r"), kOk);
  EXPECT_EQ(phone->Call(), CallState::Dialling);
  EXPECT_EQ(Send(*phone, "AT+CPAS\r"), "\r\n+CPAS: 4\r\n" + kOk);
  phone->FarEndAnswers();
  EXPECT_EQ(phone->Call(), CallState::Active);
  EXPECT_EQ(phone->TakeBytes(), "");
  EXPECT_EQ(Send(*phone, "AT+VTS=5\r"), kOk);
  phone->FarEndHangsUp();
  EXPECT_EQ(phone->TakeBytes(), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(phone->Call(), CallState::Idle);
  // The dialled number leads the call list, with the name the SIM knows.
  const auto& dialled = phone->State().FindPhonebook("DC")->entries;
  ASSERT_EQ(dialled.count(1), 1u);
  EXPECT_EQ(dialled.at(1).number, "+491701234567");
  EXPECT_EQ(dialled.at(1).name, u"Alice");

  EXPECT_EQ(Send(*phone, "ATD0301234;\r"), kOk);
  phone->FarEndBusy();
  EXPECT_EQ(phone->TakeBytes(), "\r\nBUSY\r\n");
  EXPECT_EQ(dialled.at(2).number, "+491701234567");
  EXPECT_EQ(Send(*phone, "ATD0301234\r"), "\r\nNO CARRIER\r\n");  // no data calls
  Send(*phone, "AT+CMEE=1\r");
  EXPECT_EQ(Send(*phone, "AT+VTS=5\r"), "\r\n+CME ERROR: 3\r\n");
  EXPECT_EQ(Send(*phone, "ATDx;\r"), "\r\n+CME ERROR: 27\r\n");
}

TEST(Calls, DialHeldUntilTheFarEndAnswers) {
  auto phone = Quiet();
  phone->SetDialAnswer(DialAnswer::OnConnect);
  EXPECT_EQ(Send(*phone, "ATD0301234;\r\n"), "");
  phone->FarEndAnswers();
  EXPECT_EQ(phone->TakeBytes(), kOk);
  phone->FarEndHangsUp();
  EXPECT_EQ(phone->TakeBytes(), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(Send(*phone, "ATD0301234;\r"), "");
  phone->FarEndBusy();
  EXPECT_EQ(phone->TakeBytes(), "\r\nBUSY\r\n");
  // any character typed abandons the attempt
  EXPECT_EQ(Send(*phone, "ATD0301234;\r"), "");
  EXPECT_EQ(Send(*phone, "x"), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(phone->Call(), CallState::Idle);
}

TEST(Calls, IncomingCallRingsAtItsPeriodUntilAnswered) {
  auto phone = Quiet();
  Send(*phone, "AT+CLIP=1\r");
  const std::string ring = "\r\nRING\r\n\r\n+CLIP: \"+491701234567\",145\r\n";
  phone->IncomingCall("+491701234567", 0, 1000, 10000);
  EXPECT_EQ(phone->TakeBytes(), ring);
  EXPECT_EQ(phone->NextTimer(), 11000u);
  phone->Tick(10999);
  EXPECT_EQ(phone->TakeBytes(), "");
  phone->Tick(11000);
  EXPECT_EQ(phone->TakeBytes(), ring);
  EXPECT_EQ(Send(*phone, "AT+CPAS\r"), "\r\n+CPAS: 3\r\n" + kOk);
  EXPECT_EQ(Send(*phone, "ATA\r"), kOk);
  EXPECT_EQ(phone->Call(), CallState::Active);
  EXPECT_FALSE(phone->NextTimer());
  phone->Tick(20000);
  EXPECT_EQ(phone->TakeBytes(), "");
  EXPECT_EQ(phone->State().FindPhonebook("RC")->entries.at(1).number, "+491701234567");
  EXPECT_EQ(Send(*phone, "AT+CHUP\r"), kOk);
  EXPECT_EQ(Send(*phone, "ATA\r"), "\r\nNO CARRIER\r\n");

  // Without +CLIP only RING; a rejected call is a missed one.
  Send(*phone, "AT+CLIP=0\r");
  phone->IncomingCall("0301234", 0, 1000, 0);
  EXPECT_EQ(phone->TakeBytes(), "\r\nRING\r\n");
  EXPECT_EQ(Send(*phone, "ATH\r"), kOk);
  EXPECT_EQ(phone->State().FindPhonebook("MC")->entries.at(1).number, "0301234");
  phone->IncomingCall("0301234", 0, 1000, 0);
  phone->FarEndHangsUp();
  EXPECT_EQ(phone->TakeBytes(), "\r\nRING\r\n\r\nNO CARRIER\r\n");
}

TEST(Calls, KeypadDialsAndEnds) {
  auto phone = Quiet();
  EXPECT_EQ(Send(*phone, "AT+CLCK=\"CS\",0;+CKPD=\"C\"\r"), kOk);
  EXPECT_EQ(Send(*phone, "AT+CKPD=\"0\",15\r"), kOk);  // held: "+"
  EXPECT_EQ(Send(*phone, "AT+CKPD=\"491701234567S\",,2\r"), kOk);
  EXPECT_EQ(phone->Call(), CallState::Dialling);
  EXPECT_EQ(phone->State().FindPhonebook("DC")->entries.at(1).number, "+491701234567");
  EXPECT_EQ(Send(*phone, "AT+CKPD=\"E\"\r"), kOk);
  EXPECT_EQ(phone->Call(), CallState::Idle);
  Send(*phone, "AT+CMEE=1;+CLCK=\"CS\",1\r");
  EXPECT_EQ(Send(*phone, "AT+CKPD=\"1\"\r"), "\r\n+CME ERROR: 3\r\n");
  EXPECT_EQ(Send(*phone, "AT+CLCK=\"CS\",2\r"), "\r\n+CLCK: 1\r\n" + kOk);
}

// ---- network events ----

TEST(Events, NewMessagesAndStatusReports) {
  auto phone = Quiet();
  EXPECT_EQ(phone->IncomingSmsText("+491701234567", u"quiet"), 4);  // no indication asked for
  EXPECT_EQ(phone->TakeBytes(), "");
  Send(*phone, "AT+CNMI=2,1,0,1\r");
  EXPECT_EQ(phone->IncomingSmsText("Vodafone", u"Hallo"), 5);
  EXPECT_EQ(phone->TakeBytes(), "\r\n+CMTI: \"SM\",5\r\n");
  Send(*phone, "AT+CMGF=1\r");
  std::string read = Send(*phone, "AT+CMGR=5\r");
  EXPECT_EQ(read.rfind("\r\n+CMGR: \"REC UNREAD\",\"Vodafone\",,\"", 0), 0u) << Transcript::Escape(read);
  EXPECT_NE(read.find("\"\r\nHallo\r\n"), std::string::npos);
  EXPECT_EQ(phone->IncomingSms("00"), 0);  // not a message
  EXPECT_EQ(phone->IncomingSms(kPdu3), 0);  // a submit does not arrive

  Send(*phone, "AT+CMGF=0\r");
  Send(*phone, "AT+CMGS=19\r" + kSubmit + "\x1A");
  EXPECT_FALSE(phone->StatusReport(99, 0));
  EXPECT_TRUE(phone->StatusReport(1, 0));
  std::string report = phone->TakeBytes();
  ASSERT_EQ(report.rfind("\r\n+CDS: 25\r\n", 0), 0u) << Transcript::Escape(report);
  auto info = ParsePdu(*FromHex(report.substr(12, report.size() - 14)));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->kind, PduKind::StatusReport);
  EXPECT_EQ(info->reference, 1);
  EXPECT_EQ(info->address, "01701234567");

  // Routed straight to the client, not stored.
  Send(*phone, "AT+CNMI=2,2\r");
  EXPECT_EQ(phone->IncomingSmsText("+491701234567", u"direct"), -1);
  std::string routed = phone->TakeBytes();
  EXPECT_EQ(routed.rfind("\r\n+CMT: ,", 0), 0u) << Transcript::Escape(routed);
  EXPECT_EQ(phone->State().MessageCount("SM"), 5);

  // Stored when the store has room, else lost.
  auto small = Quiet(*PhoneState::FromJson("{\"message_capacity\": {\"SM\": 1}}"));
  EXPECT_EQ(small->IncomingSmsText("1", u"a"), 1);
  EXPECT_EQ(small->IncomingSmsText("1", u"b"), 0);
}

TEST(Events, RegistrationChangesAreReported) {
  auto phone = Quiet();
  Send(*phone, "AT+CREG=1\r");
  phone->SetRegistration(0);
  EXPECT_EQ(phone->TakeBytes(), "\r\n+CREG: 0\r\n");
  Send(*phone, "AT+CREG=2\r");
  phone->SetRegistration(5);
  EXPECT_EQ(phone->TakeBytes(), "\r\n+CREG: 5,\"1A2B\",\"00C3D4\"\r\n");
  phone->SetSignal(7);
  phone->SetBattery(12);
  EXPECT_EQ(Send(*phone, "AT+CSQ;+CBC\r"), "\r\n+CSQ: 7,99\r\n\r\n+CBC: 0,12\r\n" + kOk);
  phone->Unsolicited("+CIEV: 1,1");
  EXPECT_EQ(phone->TakeBytes(), "\r\n+CIEV: 1,1\r\n");
}

// ---- faults ----

TEST(Faults, ShapeTheAnswer) {
  struct Case {
    const char* name;
    Fault fault;
    std::string input;
    std::vector<Output> expected;
  };
  const std::string kGmi = "\r\nKalumo\r\n" + kOk;
  const Case cases[] = {
      {"Silence", {FaultKind::Silence, "+CGMI"}, "AT+CGMI\r", {}},
      {"Error", {FaultKind::Error, "+CGMI"}, "AT+CGMI\r", {{"\r\nERROR\r\n"}}},
      {"ErrorText", {FaultKind::Error, "+CGMI", 0, 1, 0, "+CME ERROR: 10"}, "AT+CGMI\r", {{"\r\n+CME ERROR: 10\r\n"}}},
      {"Garbage", {FaultKind::Garbage, "+CGMI", 0, 1, 0, "\xFF\x00zz"s}, "AT+CGMI\r", {{"\xFF\x00zz"s + kGmi}}},
      {"UnsolicitedInside", {FaultKind::Unsolicited, "+CPBR", 0, 1, 0, "RING"}, "AT+CPBR=1,2\r",
       {{"\r\n+CPBR: 1,\"+491701234567\",145,\"Alice\"\r\n\r\nRING\r\n"
         "\r\n+CPBR: 2,\"+4915112345678\",145,\"J\x7Erg" "en M\x7Eller\"\r\n" + kOk}}},
      {"UnsolicitedBeforeFinal", {FaultKind::Unsolicited, "AT", 0, 1, 0, "RING"}, "AT\r", {{"\r\nRING\r\n" + kOk}}},
      {"Late", {FaultKind::Late, "+CGMI", 0, 1, 300}, "AT+CGMI\r", {{kGmi, 300}}},
      {"SlowBytes", {FaultKind::SlowBytes, "*", 0, 1, 5}, "AT+CGMI\r", {{kGmi, 0, 5}}},
      {"LinkDrop", {FaultKind::LinkDrop, "+CGMI", 0, 1, 50, "", 4}, "AT+CGMI\r", {{"\r\nKa", 0, 0, true, 50}}},
      {"AfterTheFirst", {FaultKind::Error, "+CGMI", 1, 1}, "AT+CGMI\rAT+CGMI\rAT+CGMI\r",
       {{kGmi + "\r\nERROR\r\n" + kGmi}}},
      {"OtherCommandsUntouched", {FaultKind::Silence, "+CGMM", 0, -1}, "AT+CGMI\r", {{kGmi}}},
  };
  for (const auto& c : cases) {
    auto phone = Quiet();
    phone->Faults().Add(c.fault);
    phone->Feed(c.input);
    auto out = phone->TakeOutput();
    ASSERT_EQ(out.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(Transcript::Escape(out[i].bytes), Transcript::Escape(c.expected[i].bytes)) << c.name;
      EXPECT_EQ(out[i].delayMs, c.expected[i].delayMs) << c.name;
      EXPECT_EQ(out[i].byteGapMs, c.expected[i].byteGapMs) << c.name;
      EXPECT_EQ(out[i].dropLink, c.expected[i].dropLink) << c.name;
      EXPECT_EQ(out[i].downMs, c.expected[i].downMs) << c.name;
    }
  }
}

TEST(Faults, ErrorLeavesTheCommandUndone) {
  auto phone = Quiet();
  phone->Faults().Add({FaultKind::Error, "+CPBW"});
  EXPECT_EQ(Send(*phone, "AT+CPBW=1\r"), "\r\nERROR\r\n");
  EXPECT_EQ(phone->State().FindPhonebook("SM")->entries.count(1), 1u);
  // the prompt does not open
  phone->Faults().Add({FaultKind::Error, "+CMGS"});
  EXPECT_EQ(Send(*phone, "AT+CMGS=19\r"), "\r\nERROR\r\n");
  EXPECT_EQ(Send(*phone, "AT\r"), kOk);
}

// ---- the command table ----

// Upper-cases what it gets until a "!" ends it.
class ShoutMode : public ModeHandler {
 public:
  Step Feed(std::string_view input, std::string& output) override {
    for (size_t i = 0; i < input.size(); ++i) {
      if (input[i] == '!') return {i + 1, true};
      output += static_cast<char>(std::toupper(static_cast<unsigned char>(input[i])));
    }
    return {input.size(), false};
  }
};

TEST(CommandTable, HandlersAndModesPlugIn) {
  auto phone = Quiet();
  phone->RegisterCommand("*eshout", [](CommandContext& c) {
    c.EnterMode(std::make_unique<ShoutMode>());
    return Result::Code("CONNECT", 1);
  });
  phone->RegisterCommand("+CGMI", [](CommandContext& c) {
    c.Line("Other");
    return Result::Ok();
  });
  EXPECT_TRUE(phone->HasCommand("*ESHOUT"));
  EXPECT_EQ(Send(*phone, "AT+CGMI\r"), "\r\nOther\r\n" + kOk);
  EXPECT_EQ(Send(*phone, "AT*ESHOUT\r"), "\r\nCONNECT\r\n");
  EXPECT_EQ(Send(*phone, "at\r"), "AT\r");  // the mode has the line
  phone->Unsolicited("+CMTI: \"SM\",9");
  EXPECT_EQ(Send(*phone, "x!AT\r"), "X\r\n+CMTI: \"SM\",9\r\n" + kOk);

  // A handler's prompt is the same as the message commands'.
  phone->RegisterCommand("^SBNW", [](CommandContext& c) {
    return c.OpenPrompt([](const std::string& body, CommandContext& a) {
      a.Line("^SBNW: " + std::to_string(body.size()));
      return Result::Ok();
    });
  });
  EXPECT_EQ(Send(*phone, "AT^SBNW=\"bmp\",1,1,1\r0A0B\x1A"), "\r\n> \r\n^SBNW: 4\r\n" + kOk);
}

TEST(CommandTable, ArgumentsSplitOutsideQuotes) {
  CommandInterpreter phone;
  CommandContext c(phone, "+X", CommandForm::Set, "1, \"a,b\" ,,\"\"");
  auto args = c.Arguments();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0].text, "1");
  EXPECT_EQ(args[1].text, "a,b");
  EXPECT_TRUE(args[1].quoted);
  EXPECT_TRUE(args[2].empty());
  EXPECT_TRUE(args[3].quoted);
  EXPECT_FALSE(args[3].empty());
  EXPECT_EQ(c.Number(0), 1);
  EXPECT_FALSE(c.Number(1));
  EXPECT_FALSE(c.Number(9));
}

TEST(Interpreter, LinkLossDropsHalfTypedLinesAndModes) {
  auto phone = Quiet();
  Send(*phone, "AT+CGM");
  phone->LinkLost();
  EXPECT_EQ(Send(*phone, "I\r"), "");
  EXPECT_EQ(Send(*phone, "AT+CMGS=19\r"), "\r\n> ");
  phone->LinkLost();
  EXPECT_EQ(Send(*phone, "AT\r"), kOk);
}

}  // namespace
}  // namespace phonesim
