#include "app/phonebook/PhoneIdentity.h"

#include <gtest/gtest.h>

#include "app/phonebook/CPhonebookEntry.h"

namespace {

TEST(PhoneIdentity, AnswersOfRealPhones) {
  struct Case {
    const char* reply;
    const char* identity;
  } cases[] = {
      {"350000000000006\nOK\n", "350000000000006"},
      {"AT+CGSN\n350000000000006\nOK\n", "350000000000006"},  // with its echo
      {"+CGSN: 350000000000006\nOK\n", "350000000000006"},
      {"+CIMI: \"262019876543210\"\n", "262019876543210"},
      {"\r\n262019876543210\r\n", "262019876543210"},
      {"ERROR\n", ""},
      {"+CME ERROR: 10\n", ""},  // no SIM
      {"", ""},
      {"35000 0000\n", ""},  // no identity of a phone
      {"12345678901234567890123456789012345\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PhoneIdentity::ParseAnswer(c.reply), c.identity) << c.reply;
  EXPECT_EQ(PhoneIdentity::ParseAnswer(nullptr), "");
}

TEST(PhoneIdentity, AMemoryMeetsAnotherDeviceOnlyWhenBothSidesTellIt) {
  const PhoneIdentity a{"350000000000006", "262019876543210"};
  struct Case {
    PhoneIdentity last, now;
    bool otherPhoneMemory, otherSim;
  } cases[] = {
      {a, a, false, false},
      {a, {"351111111111112", a.subscriber}, true, false},  // another phone, same SIM
      {a, {a.serial, "262070000000001"}, false, true},      // another SIM
      {{}, a, false, false},                                // an older file: nothing known
      {a, {}, false, false},                                // a phone that tells nothing
      {a, {"", "262070000000001"}, true, true},             // no serial: known by its SIM
      {{"", a.subscriber}, {"351111111111112", a.subscriber}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PhoneIdentity::IsOther(c.last, c.now, MEMORY_PHONE), c.otherPhoneMemory)
        << c.last.serial << "/" << c.now.serial;
    EXPECT_EQ(PhoneIdentity::IsOther(c.last, c.now, MEMORY_SIM), c.otherSim) << c.last.subscriber << "/"
                                                                            << c.now.subscriber;
  }
  EXPECT_EQ(PhoneIdentity::FromText(a.ToText()), a);
  EXPECT_EQ(PhoneIdentity::FromText(u"no slash"), PhoneIdentity{});
}

}  // namespace
