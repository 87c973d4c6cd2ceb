#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/HexText.h"

namespace {

std::u16string Gsm(const std::string& codes) {
  char16_t out[200];
  int n = GsmToUcs2(reinterpret_cast<const uint8_t*>(codes.data()), static_cast<int>(codes.size()), out, 200);
  return std::u16string(out, static_cast<size_t>(n));
}

std::string ToGsm(const std::u16string& text, size_t cap = 200) {
  uint8_t out[200];
  int n = Ucs2ToGsm(text.c_str(), out, cap);
  return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

TEST(GsmAlphabet, DecodesDefaultAndExtensionCodes) {
  struct Case {
    std::string codes;
    std::u16string text;
  } cases[] = {
      {std::string("\x00\x01\x02\x10\x1F", 5), u"@£$ΔÉ"},
      {"\x1B\x65\x1B\x14\x1B\x28\x1B\x29\x1B\x2F\x1B\x3C\x1B\x3D\x1B\x3E\x1B\x40", u"€^{}\\[~]|"},
      {"\x1B\x0A", u"\n"},       // line break in place of the form feed
      {"\x1B\x1B", u" "},
      {"\x1B\x41", u"A"},        // no extension: the default character
      {"ab\x1B", u"ab"},         // an escape without a code is dropped
  };
  for (const auto& c : cases) EXPECT_EQ(Gsm(c.codes), c.text);
}

TEST(GsmAlphabet, EncodesEscapesAndLeavesOutUnknownCharacters) {
  EXPECT_EQ(ToGsm(u"a€b"), "a\x1B\x65" "b");
  EXPECT_EQ(ToGsm(u"[~]"), "\x1B\x3C\x1B\x3D\x1B\x3E");
  EXPECT_EQ(ToGsm(u"@"), std::string(1, '\0'));
  EXPECT_EQ(ToGsm(u"çx"), "x");
  EXPECT_EQ(ToGsm(u"Ç"), "\x09");
  // An escape pair never splits at the end of the output.
  EXPECT_EQ(ToGsm(u"ab€", 4), "ab");
}

TEST(GsmAlphabet, EncodableAndSimpleTests) {
  EXPECT_TRUE(IsGsmEncodable(nullptr));
  EXPECT_TRUE(IsGsmEncodable(u"Hello € Δ\r\n[]"));
  EXPECT_FALSE(IsGsmEncodable(u"`"));
  EXPECT_FALSE(IsGsmEncodable(u"ç"));
  EXPECT_FALSE(IsGsmEncodable(u"Жук"));
  EXPECT_TRUE(IsSimpleText(u"Grüße"));
  EXPECT_FALSE(IsSimpleText(u"a\u20ACb"));
  EXPECT_FALSE(IsSimpleText(u"\u0001"));
}

TEST(GsmAlphabet, Latin1Mapping) {
  EXPECT_EQ(Latin1ToGsm('?'), 63);
  EXPECT_EQ(Latin1ToGsm('@'), 0);
  EXPECT_EQ(Latin1ToGsm(0xE9), 5);
  EXPECT_EQ(Latin1ToGsm(0xE7), 63);  // ç has no code
  EXPECT_EQ(GsmToLatin1(0x10), '?');
  EXPECT_EQ(GsmToLatin1(0x1B), '?');
  EXPECT_EQ(GsmToLatin1(0x7F), 0xE0);
}

TEST(HexText, ConversionsAndBounds) {
  char hex[16];
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(TextToHex(bytes, 3, hex, sizeof hex), 6u);
  EXPECT_STREQ(hex, "00AB7F");
  EXPECT_EQ(TextToHex(bytes, 3, hex, 5), 4u);  // cut to the room there is
  EXPECT_STREQ(hex, "00AB");

  uint8_t back[4];
  EXPECT_EQ(HexToBytes("00ab7F", 6, back, sizeof back), 3u);
  EXPECT_EQ(back[1], 0xAB);
  EXPECT_EQ(HexToBytes("00AB7F", 6, back, 2), 2u);

  EXPECT_EQ(Ucs2ToHex(u"A€", hex, sizeof hex), 8u);
  EXPECT_STREQ(hex, "004120AC");

  char16_t units[4];
  EXPECT_TRUE(HexToUcs2("004120ac", 8, units, 4));
  EXPECT_EQ(std::u16string(units), u"A€");
  EXPECT_FALSE(HexToUcs2("00412", 5, units, 4));
  EXPECT_FALSE(HexToUcs2("00G1", 4, units, 4));
  EXPECT_TRUE(HexToUcs2("0041004200430044", 16, units, 4));  // cut, terminated
  EXPECT_EQ(std::u16string(units), u"ABC");

  EXPECT_TRUE(HexGsmToUcs2("00411B65", 8, units, 4));
  EXPECT_EQ(std::u16string(units), u"@A€");
  EXPECT_FALSE(HexGsmToUcs2("80", 2, units, 4));
  EXPECT_FALSE(HexGsmToUcs2("041", 3, units, 4));

  uint8_t swap[] = {1, 2, 3, 4};
  SwapBytes(swap, 4);
  EXPECT_EQ(swap[0], 2);
  EXPECT_EQ(swap[3], 3);

  const char* end = nullptr;
  EXPECT_EQ(ParseDecimal("123,4", &end), 123);
  EXPECT_EQ(*end, ',');
  EXPECT_EQ(ParseDecimal("x"), 0);

  char field[4];
  EXPECT_STREQ(GetQuotedField("a,\"bcdef\",1", field, sizeof field), ",1");
  EXPECT_STREQ(field, "bcd");
  EXPECT_EQ(GetQuotedField("abc", field, sizeof field), nullptr);
  const char* open = "x\"abc";
  EXPECT_EQ(GetQuotedField(open, field, sizeof field), open + 2);
}

}  // namespace

#include <cstdlib>

#include "drivers/core/OtaBitmap.h"

namespace {

TEST(OtaBitmap, PacksRowsTopDownInvertedAndFreesTheBuffers) {
  LogoRecord logo{};
  logo.width = 12;
  logo.height = 2;
  logo.logoType = LOGO_OPERATOR;
  logo.dataLength = 8;  // two rows of 4 bytes, bottom row first
  logo.data = static_cast<uint8_t*>(std::malloc(8));
  const uint8_t rows[8] = {0xFF, 0x0F, 0, 0, 0x0F, 0xFF, 0, 0};
  std::memcpy(logo.data, rows, 8);
  logo.header = static_cast<uint8_t*>(std::malloc(62));
  logo.headerLength = 62;
  ASSERT_TRUE(PictureToOtaBitmap(logo));
  EXPECT_EQ(logo.packedLength, 3);  // 24 pixels
  // Top row: 4 black then 8 white; bottom row: 8 white then 4 black.
  EXPECT_EQ(logo.packedBitmap[0], 0xF0);
  EXPECT_EQ(logo.packedBitmap[1], 0x00);
  EXPECT_EQ(logo.packedBitmap[2], 0x0F);
  EXPECT_EQ(logo.data, nullptr);
  EXPECT_EQ(logo.header, nullptr);

  // At a width of 32 a row is exactly 4 bytes, as the program's bitmaps pad
  // it; no further word follows.
  for (int type : {LOGO_OPERATOR, LOGO_CALLER_GROUP}) {
    LogoRecord wide{};
    wide.width = 32;
    wide.height = 3;
    wide.logoType = type;
    wide.dataLength = 12;
    wide.data = static_cast<uint8_t*>(std::malloc(12));
    const uint8_t bottomUp[12] = {0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF};
    std::memcpy(wide.data, bottomUp, 12);
    ASSERT_TRUE(PictureToOtaBitmap(wide));
    EXPECT_EQ(wide.packedLength, 12);
    const uint8_t topDownInverted[12] = {0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x01};
    EXPECT_EQ(std::memcmp(wide.packedBitmap, topDownInverted, 12), 0);
    EXPECT_EQ(wide.packedBitmap[12], 0);
  }

  LogoRecord shortData{};
  shortData.width = 72;
  shortData.height = 14;
  shortData.dataLength = 10;
  shortData.data = static_cast<uint8_t*>(std::calloc(1, 10));
  EXPECT_FALSE(PictureToOtaBitmap(shortData));
  EXPECT_EQ(shortData.data, nullptr);
  EXPECT_EQ(shortData.packedLength, 0);
}

}  // namespace
