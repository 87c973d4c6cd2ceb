#include <gtest/gtest.h>

#include "platform/core/CodePage.h"

using namespace platform;

TEST(CodePage, RoundTripsThroughKnownPages) {
  struct Case { int cp; WString text; std::string bytes; } cases[] = {
      {1252, u"\u00e4\u20ac", "\xE4\x80"},
      {65001, u"\u00e4\u20ac", "\xC3\xA4\xE2\x82\xAC"},
      {65000, u"Hi \u00e4", "Hi +AOQ-"},
      {1251, u"\u041c\u0438\u0440", "\xCC\xE8\xF0"},
      {437, u"\u00c7", "\x80"},
      {1201, u"A", std::string("\0A", 2)},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(FromUnicode(c.cp, c.text, out)) << c.cp;
    EXPECT_EQ(out, c.bytes) << c.cp;
    WString back;
    ASSERT_TRUE(ToUnicode(c.cp, c.bytes, back)) << c.cp;
    EXPECT_EQ(back, c.text) << c.cp;
  }
}

TEST(CodePage, BadInputIsReplacedNotFatal) {
  std::string out;
  EXPECT_TRUE(FromUnicode(1252, u"a\u4e2db", out));
  EXPECT_EQ(out, "a?b");
  WString back;
  EXPECT_TRUE(ToUnicode(65001, "a\xFF" "b", back));
  EXPECT_EQ(back, u"a\uFFFDb");
  EXPECT_FALSE(FromUnicode(12345, u"x", out));
  EXPECT_FALSE(ToUnicode(12345, "x", back));
  EXPECT_FALSE(IsKnownCodePage(12345));
  EXPECT_TRUE(IsKnownCodePage(AnsiCodePage()));
}
