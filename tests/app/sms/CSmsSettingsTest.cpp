// The settings object without a phone: the validity table, the
// service-centre field's bounds and encoding, and what counts as a
// service-centre number.
#include <gtest/gtest.h>

#include <cstring>

#include "app/sms/CSmsSettings.h"

using platform::WString;

TEST(CSmsSettings, ValidityChoicesGiveTheirCodesAndOthersLeaveIt) {
  CSmsSettings s;
  EXPECT_EQ(s.Record().one, 1);
  EXPECT_EQ(s.Record().protocolId, 0);
  EXPECT_EQ(s.Record().validityCode, 167);
  const int codes[] = {11, 71, 167, 169, 173, 255};
  for (int choice = 0; choice < CSmsSettings::kValidityChoices; ++choice) {
    s.SetValidity(choice);
    EXPECT_EQ(s.Record().validityCode, codes[choice]) << choice;
    EXPECT_EQ(CSmsSettings::ValidityCode(choice), codes[choice]);
  }
  for (int outside : {-1, 6, 1000}) {
    s.SetValidity(outside);
    EXPECT_EQ(s.Record().validityCode, 255);
    EXPECT_EQ(CSmsSettings::ValidityMinutes(outside), 0);
  }
}

TEST(CSmsSettings, ServiceCentreFieldIsBoundedTerminatedAndNotNarrowed) {
  struct Case {
    const char* name;
    WString in;
    WString back;
  };
  const WString forty(40, u'7');
  const Case cases[] = {
      {"plain", u"+491710760000", u"+491710760000"},
      {"41 cut to 40", forty + u"8", forty},
      {"empty", u"", u""},
      // U+0661 narrowed to its low byte would read "a".
      {"beyond ASCII kept", u"+49\u0661", u"+49\u0661"},
      {"a character is never halved", WString(39, u'1') + u"\u00E9", WString(39, u'1')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSmsSettings s;
    s.SetServiceCentre(u"+999999999999999999999999999999999999999");  // a longer one before
    s.SetServiceCentre(c.in);
    EXPECT_EQ(s.GetServiceCentre(), c.back);
    EXPECT_EQ(s.Record().serviceCentre[kSmscNumberBytes - 1], 0);
    EXPECT_LE(strnlen(s.Record().serviceCentre, kSmscNumberBytes), 40u);
  }
}

TEST(CSmsSettings, ServiceCentreNumbers) {
  struct Case {
    const char16_t* number;
    bool ok;
  };
  const Case cases[] = {
      {u"+491710760000", true}, {u"491710760000", true}, {u"+12345678901234567890", true},
      {u"+123456789012345678901", false}, {u"", false}, {u"+", false}, {u"+49 171", false},
      {u"+49171p1", false}, {u"*100#", false}, {u"+49\u0661", false}, {u"++49", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CSmsSettings::IsServiceCentreNumber(c.number), c.ok) << platform::Utf16ToUtf8(c.number);
}
