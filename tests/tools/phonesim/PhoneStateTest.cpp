#include "tools/phonesim/PhoneState.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace phonesim {
namespace {

std::string ExamplePath() { return (testsupport::SourceDir() / "tools/phonesim/examples/phone.json").string(); }

TEST(PhoneState, ExampleFileLoads) {
  std::string error;
  auto state = PhoneState::FromFile(ExamplePath(), &error);
  ASSERT_TRUE(state) << error;
  const Phonebook* sim = state->FindPhonebook("SM");
  ASSERT_TRUE(sim);
  EXPECT_EQ(sim->size, 250);
  EXPECT_EQ(sim->textLength, 14);
  ASSERT_EQ(sim->entries.size(), 5u);
  EXPECT_EQ(sim->entries.at(2).name, u"Jürgen Müller");
  EXPECT_EQ(sim->entries.at(3).name, u"Pizza@Luigi");
  EXPECT_EQ(sim->entries.at(7).name, u"Ирина");
  EXPECT_EQ(state->FindPhonebook("ME")->entries.at(2).name, u"Zoë Smith");
  ASSERT_EQ(state->messages.size(), 3u);
  EXPECT_EQ(state->messages[1].status, 0);
  EXPECT_EQ(state->serviceCentre, "+491710760000");
  // Memories the file leaves out are there with their usual sizes.
  ASSERT_TRUE(state->FindPhonebook("LD"));
  EXPECT_TRUE(state->FindPhonebook("LD")->ReadOnly());
  EXPECT_FALSE(sim->ReadOnly());
}

TEST(PhoneState, DumpReadsBackTheSame) {
  auto state = PhoneState::FromFile(ExamplePath());
  ASSERT_TRUE(state);
  state->sent.push_back({5, "0011000B811007214365F70000A705C8309BFD06", true});
  state->quirks.ucs2Numbers = true;
  state->quirks.cpbrExtraFields = true;
  state->quirks.cmgrHeader = "bare";
  state->quirks.cmgrLengthOffset = -3;
  state->quirks.pduTrailer = "\"";
  state->quirks.cscaAnswer = "no_type";
  std::string json = state->ToJson();
  std::string error;
  auto again = PhoneState::FromJson(json, &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->ToJson(), json);

  std::string path = (testsupport::MakeTempDir() / "state.json").string();
  ASSERT_TRUE(state->SaveFile(path));
  auto saved = PhoneState::FromFile(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->ToJson(), json);
}

TEST(PhoneState, BadFilesAreRefusedNamingTheField) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"[1]", "state: expected an object"},
      {"{\"signal\": 40}", "signal: must be 0..31 or 99"},
      {"{\"signal\": \"x\"}", "signal: expected an integer"},
      {"{\"battery\": 101}", "battery: must be 0..100"},
      {"{\"colour\": 1}", "colour: unknown field"},
      {"{\"identity\": {\"imei\": \"12ab\"}}", "identity.imei: expected 14 to 17 digits"},
      {"{\"identity\": {\"model\": \"a\\\"b\"}}", "identity.model: must not hold quotes"},
      {"{\"operator\": {\"code\": \"262\"}}", "operator.code: expected 5 to 6 digits"},
      {"{\"phonebook\": {\"XX\": {}}}", "phonebook.XX: unknown memory"},
      {"{\"phonebook\": {\"SM\": {\"size\": 0}}}", "phonebook.SM.size: must be 1..9999"},
      {"{\"phonebook\": {\"SM\": {\"entries\": [{\"number\": \"1\"}]}}}", "phonebook.SM.entries[0].index: missing"},
      {"{\"phonebook\": {\"SM\": {\"size\": 5, \"entries\": [{\"index\": 6, \"number\": \"1\"}]}}}",
       "phonebook.SM.entries[0].index: must be 1..5"},
      {"{\"phonebook\": {\"SM\": {\"entries\": [{\"index\": 1, \"number\": \"1\"}, {\"index\": 1, \"number\": \"2\"}]}}}",
       "phonebook.SM.entries[1].index: location 1 used twice"},
      {"{\"phonebook\": {\"SM\": {\"entries\": [{\"index\": 1, \"number\": \"12;ATD\"}]}}}",
       "phonebook.SM.entries[0].number: not a dial string"},
      {"{\"phonebook\": {\"SM\": {\"number_length\": 3, \"entries\": [{\"index\": 1, \"number\": \"1234\"}]}}}",
       "phonebook.SM.entries[0].number: longer than number_length 3"},
      {"{\"phonebook\": {\"SM\": {\"entries\": [{\"index\": 1, \"number\": \"1\", \"name\": \"ABCDEFGHIJKLMNO\"}]}}}",
       "phonebook.SM.entries[0].name: longer than text_length 14"},
      {"{\"phonebook\": {\"SM\": {\"entries\": [{\"index\": 1, \"number\": \"1\", \"name\": \"Иринаааа\"}]}}}",
       "phonebook.SM.entries[0].name: longer than text_length 14"},
      {"{\"phonebook\": {\"SM\": {\"entries\": [{\"index\": 1, \"number\": \"1\", \"name\": \"a\\r\"}]}}}",
       "phonebook.SM.entries[0].name: must not hold quotes or control characters"},
      {"{\"messages\": [{\"store\": \"XY\", \"index\": 1, \"pdu\": \"00\"}]}", "messages[0].store: no message store \"XY\""},
      {"{\"messages\": [{\"index\": 1, \"pdu\": \"0G\"}]}", "messages[0].pdu: not hex octets"},
      {"{\"messages\": [{\"index\": 1, \"pdu\": \"0004\"}]}", "messages[0].pdu: SMS-DELIVER header cut short"},
      {"{\"messages\": [{\"index\": 1, \"status\": 2, \"pdu\": \"00040C91947110325476000042501021436500" "0548656C6C6F\"}]}",
       "messages[0].pdu: stored status needs an SMS-SUBMIT"},
      {"{\"messages\": [{\"index\": 1, \"dcs\": 8, \"pdu\": \"00040C91947110325476000042501021436500" "08E8329BFD4697D9\"}]}",
       "messages[0].dcs: "},  // eight septets in seven octets are no UCS2 text of eight octets
      {"{\"messages\": [{\"index\": 1, \"dcs\": 256, \"pdu\": \"00040C91947110325476000042501021436500" "0548656C6C6F\"}]}",
       "messages[0].dcs: must be 0..255"},
      {"{\"messages\": [{\"index\": 1, \"dcs\": 0, \"pdu\": \"0006050C919471103254761230405060700012304050617000" "00\"}]}",
       "messages[0].dcs: a status report has no coding to replace"},
      {"{\"message_capacity\": {\"SM\": 0}}", "message_capacity.SM: must be 1..999"},
      {"{\"charsets\": [\"UCS2\"]}", "charsets: must hold \"GSM\""},
      {"{\"charsets\": [\"GSM\", \"KOI8\"]}", "charsets[1]: unknown character set \"KOI8\""},
      {"{\"service_centre\": \"+49 171\"}", "service_centre: not a dial string"},
      {"{\"quirks\": {\"ucs2_numbers\": 1}}", "quirks.ucs2_numbers: expected true or false"},
      {"{\"quirks\": {\"cmgr_header\": \"short\"}}", "quirks.cmgr_header: must be standard, no_alpha, alpha_extra_comma or bare"},
      {"{\"quirks\": {\"pdu_trailer\": \"x\"}}", "quirks.pdu_trailer: must be empty, a quote or a blank"},
      {"{\"quirks\": {\"csca_answer\": \"bare\"}}", "quirks.csca_answer: must be standard, no_type or national_145"},
      {"{\"quirks\": {\"cmgr_length_offset\": 1000}}", "quirks.cmgr_length_offset: must be -100..100"},
      {"{\"quirks\": {\"slow\": true}}", "quirks.slow: unknown field"},
      {"{\"signal\": ", "state: not JSON"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(PhoneState::FromJson(c.json, &error)) << c.json;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.json << " gave: " << error;
  }
  std::string error;
  EXPECT_FALSE(PhoneState::FromFile("/nonexistent/phone.json", &error));
  EXPECT_NE(error.find("/nonexistent/phone.json"), std::string::npos);
}

TEST(PhoneState, MessageCodingGroupFromTheStateFile) {
  // A voicemail-waiting deliver and a class-1 submit, each from a plain PDU.
  auto state = PhoneState::FromJson(
      "{\"messages\": ["
      "{\"index\": 1, \"dcs\": 216, \"pdu\": \"07919471016700000004912143000012304050607000" "02C834\"},"
      "{\"index\": 2, \"status\": 3, \"dcs\": 241, \"pdu\": \"0011000491214300000002C834\"}]}");
  ASSERT_TRUE(state);
  ASSERT_EQ(state->messages.size(), 2u);
  EXPECT_EQ(state->messages[0].pdu, "079194710167000000049121430" "0D812304050607000" "02C834");
  EXPECT_EQ(state->messages[1].pdu, "0011000491214300F10002C834");
}

TEST(PhoneState, MessagesKeepStoreOrderAndCapacity) {
  auto state = PhoneState::FromJson("{\"message_capacity\": {\"SM\": 2}}");
  ASSERT_TRUE(state);
  StoredMessage m;
  m.pdu = "00";
  EXPECT_EQ(state->AddMessage(m), 1);
  m.store = "ME";
  EXPECT_EQ(state->AddMessage(m), 1);
  m.store = "SM";
  EXPECT_EQ(state->AddMessage(m), 2);
  EXPECT_EQ(state->AddMessage(m), 0);  // full
  EXPECT_EQ(state->MessageCount("SM"), 2);
  EXPECT_EQ(state->messages.front().store, "ME");
  EXPECT_TRUE(state->DeleteMessage("SM", 1));
  EXPECT_FALSE(state->DeleteMessage("SM", 1));
  m.index = 1;
  EXPECT_EQ(state->AddMessage(m), 1);
  EXPECT_EQ(state->Capacity("XX"), 0);
}

}  // namespace
}  // namespace phonesim
