#include <gtest/gtest.h>

#include "platform/core/Text.h"

using namespace platform;

TEST(Text, Utf8RoundTripAndInvalidInput) {
  WString t = u"Gr\u00fc\u00dfe \u20ac \U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(t)), t);
  // Truncated sequence, overlong form and a lone continuation byte.
  EXPECT_EQ(Utf8ToUtf16("a\xE2\x82"), u"a\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\x80x"), u"\uFFFDx");
  // A lone surrogate never becomes invalid UTF-8.
  EXPECT_EQ(Utf16ToUtf8(WString(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, WellFormedUtf8AndSequencesCutAtTheEnd) {
  const struct {
    const char* bytes;
    bool valid;     // read whole
    size_t tail;    // read as a piece: the cut sequence's length (valid then)
    bool validPiece;
  } cases[] = {
      {"plain", true, 0, true},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, 0, true},
      {"Caf\xE9!", false, 0, false},          // Latin-1
      {"\xC0\xAF", false, 0, false},          // overlong
      {"\xE0\x80\xAF", false, 0, false},     // overlong
      {"\xED\xA0\x80", false, 0, false},     // a surrogate
      {"\xF4\x90\x80\x80", false, 0, false},  // above U+10FFFF
      {"\x80", false, 0, false},
      {"ab\xE2\x82", false, 2, true},        // cut inside a sequence
      {"ab\xF0", false, 1, true},
      {"ab\xE2(", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(platform::IsValidUtf8(c.bytes), c.valid);
    size_t tail = 99;
    EXPECT_EQ(platform::IsValidUtf8(c.bytes, &tail), c.validPiece);
    if (c.validPiece) EXPECT_EQ(tail, c.tail);
  }
}

TEST(Text, CopyTextAlwaysTerminates) {
  char16_t field[4];
  EXPECT_FALSE(CopyText(field, 4, u"abcdef"));
  EXPECT_EQ(WString(field), u"abc");
  EXPECT_TRUE(CopyText(field, 4, u"ab"));
  EXPECT_EQ(WString(field), u"ab");
  char narrow[3];
  EXPECT_FALSE(CopyText(narrow, 3, "xyz"));
  EXPECT_STREQ(narrow, "xy");
}

TEST(Text, CaseInsensitiveCompare) {
  EXPECT_TRUE(EqualsNoCase(u"SOFTWARE\\Kelto", u"software\\KELTO"));
  EXPECT_TRUE(EqualsNoCase(u"\u00c4rger \u0141\u00f3d\u017a", u"\u00e4RGER \u0142\u00d3D\u0179"));
  EXPECT_TRUE(EqualsNoCase(u"\u041c\u0438\u0440", u"\u043c\u0418\u0420"));
  EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_LT(CompareNoCase(u"ab", u"ABC"), 0);
  EXPECT_EQ(ToUpper(u"stra\u00dfe \u00e9"), u"STRA\u00dfE \u00c9");
}

TEST(Text, FormatConversions) {
  struct Case { WString got, want; } cases[] = {
      {FormatText(u"%d|%5d|%-4d|%03d", -12, 7, 3, 9), u"-12|    7|3   |009"},
      {FormatText(u"%x %X %u", 255, 255, 4000000000u), u"ff FF 4000000000"},
      {FormatText(u"%s/%hs/%c", u"w\u00e4", "narrow", 'Z'), u"w\u00e4/narrow/Z"},
      {FormatText(u"[%6s][%-3s]", u"ab", u"c"), u"[    ab][c  ]"},
      {FormatText(u"%.2f %ld %lld %zu %%", 3.14159, 123456789L, -5LL, size_t{42}), u"3.14 123456789 -5 42 %"},
      {FormatText(u"%.3s|%s", u"abcdef", static_cast<const char16_t*>(nullptr)), u"abc|(null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Text, ParseIntLikeWtoi) {
  EXPECT_EQ(ParseInt(u"  42abc"), 42);
  EXPECT_EQ(ParseInt(u"-7"), -7);
  EXPECT_EQ(ParseInt(u"x1"), 0);
  EXPECT_EQ(ParseInt(u""), 0);
}
