#include <gtest/gtest.h>

#include <thread>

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

// A thread keeps its converters between calls: what one conversion left
// (a UTF-7 run cut inside its shift, a cut UTF-8 sequence) never reaches
// the next one, nor does one thread's state reach another's.
TEST(CodePage, EachConversionStartsFromTheInitialState) {
  struct Case { int cp; std::string cut, plain; WString plainText; } cases[] = {
      {65000, "Hi +AOQ", "AOQ-", u"AOQ-"},
      {65001, "a\xC3", "b", u"b"},
  };
  auto check = [&] {
    for (const auto& c : cases) {
      WString back;
      ASSERT_TRUE(ToUnicode(c.cp, c.cut, back)) << c.cp;
      ASSERT_TRUE(ToUnicode(c.cp, c.plain, back)) << c.cp;
      EXPECT_EQ(back, c.plainText) << c.cp;
      std::string out;
      ASSERT_TRUE(FromUnicode(c.cp, u"\u00e4", out));
      ASSERT_TRUE(FromUnicode(c.cp, u"x", out));
      EXPECT_EQ(out, "x") << c.cp;
    }
  };
  check();
  std::thread other(check);
  other.join();
  check();
}
