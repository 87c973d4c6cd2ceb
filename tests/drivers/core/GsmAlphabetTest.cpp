#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
      {"\x1B\x0A", u"\f"},       // the page break
      {"\x1B\x1B", u" "},
      {"\x1B\x41", u"A"},        // no extension: the default character
      {"ab\x1B", u"ab"},         // an escape without a code is dropped
  };
  for (const auto& c : cases) EXPECT_EQ(Gsm(c.codes), c.text);
}

// Every table of the national languages, locking and single shift, read
// at places that tell them apart; what a single shift table lacks is the
// locking table's character.
TEST(GsmAlphabet, NationalTablesOfEveryLanguage) {
  struct Case {
    int locking, single;
    std::vector<uint8_t> codes;
    std::u16string text;
  } cases[] = {
      {1, 1, {0x04, 0x07, 0x0B, 0x0C, 0x1C, 0x1D, 0x40, 0x60, 0x1B, 0x47, 0x1B, 0x49, 0x1B, 0x63}, u"€ıĞğŞşİçĞİç"},
      {2, 2, {0x1B, 0x41, 0x1B, 0x49, 0x1B, 0x4F, 0x1B, 0x55, 0x1B, 0x09, 0x1B, 0x6F, 0x1B, 0x42}, u"ÁÍÓÚçóB"},
      {3, 3, {0x04, 0x12, 0x15, 0x5B, 0x7D, 0x1B, 0x1E, 0x1B, 0x12, 0x1B, 0x7F}, u"êª∞Ã`ÊΦâ"},
      {4, 4, {0x00, 0x1D, 0x4F, 0x7F, 0x1B, 0x20, 0x1B, 0x2C}, u"\u0981\u099C\u09BD\u09F1\u09EC\u09F3"},
      {5, 5, {0x00, 0x7F, 0x1B, 0x20, 0x1B, 0x19}, u"\u0A81\u0AF1\u0AEA\u0964"},
      {6, 6, {0x00, 0x7F, 0x1B, 0x20, 0x1B, 0x1C, 0x1B, 0x30}, u"\u0901\u097F\u096A\u0966\u095B"},
      {7, 7, {0x02, 0x24, 0x7F, 0x1B, 0x26}, u"\u0C83\u0CA1\u0CE3\u0CDE"},
      {8, 8, {0x02, 0x7F, 0x1B, 0x2D}, u"\u0D03\u0D79\u0D75"},
      {9, 9, {0x00, 0x7F, 0x1B, 0x20, 0x1B, 0x2C}, u"\u0B01\u0B63\u0B6A\u0B71"},
      {10, 10, {0x00, 0x7F, 0x1B, 0x2D}, u"\u0A01\u0A74\u0A75"},
      {11, 11, {0x01, 0x7F, 0x1B, 0x24, 0x1B, 0x25}, u"\u0B82\u0BF9\u0BEE\u0BEF"},
      {12, 12, {0x00, 0x7F, 0x1B, 0x1C, 0x1B, 0x30}, u"\u0C01\u0C63\u0C66\u0C7D"},
      {13, 13, {0x00, 0x03, 0x7F, 0x1B, 0x20, 0x1B, 0x3F}, u"\u0627\u067B\u0670\u06F4\u06D4"},
      // Each table stands alone: a locking shift with the default extension
      // table, a single shift over the default alphabet.
      {1, 0, {0x04, 0x1B, 0x65, 0x1B, 0x47}, u"€€G"},
      {0, 1, {0x04, 0x1B, 0x47}, u"èĞ"},
      {99, 99, {0x04, 0x1B, 0x47}, u"èG"},  // an unknown language: the default tables
      {4, 0, {0x05, 0x1B, 0x1B}, u"\u0987 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locking);
    char16_t out[64];
    GsmTables tables{static_cast<uint8_t>(c.locking), static_cast<uint8_t>(c.single)};
    int n = GsmToUcs2(c.codes.data(), static_cast<int>(c.codes.size()), out, 64, tables);
    EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), c.text);
  }
  // Spanish has no locking table: its alphabet is the default one.
  EXPECT_EQ(std::memcmp(GsmLockingTable(2), GsmLockingTable(0), 128 * sizeof(char16_t)), 0);
}

TEST(GsmAlphabet, EncodesEscapesAndLeavesOutUnknownCharacters) {
  EXPECT_EQ(ToGsm(u"a€b"), "a\x1B\x65" "b");
  EXPECT_EQ(ToGsm(u"[~]"), "\x1B\x3C\x1B\x3D\x1B\x3E");
  EXPECT_EQ(ToGsm(u"@"), std::string(1, '\0'));
  EXPECT_EQ(ToGsm(u"çx"), "x");
  EXPECT_EQ(ToGsm(u"Ç"), "\x09");
  EXPECT_EQ(ToGsm(u"a\fb"), "a\x1B\x0A" "b");  // the page break goes back as it came
  // An escape pair never splits at the end of the output.
  EXPECT_EQ(ToGsm(u"ab€", 4), "ab");
}

TEST(GsmAlphabet, EncodableAndSimpleTests) {
  EXPECT_TRUE(IsGsmEncodable(nullptr));
  EXPECT_TRUE(IsGsmEncodable(u"Hello € Δ\r\n[]"));
  EXPECT_FALSE(IsGsmEncodable(u"`"));
  EXPECT_FALSE(IsGsmEncodable(u"ç"));
  EXPECT_FALSE(IsGsmEncodable(u"Жук"));
  EXPECT_FALSE(IsGsmEncodable(u"cost \u0080 5"));  // no code: the text goes as UCS-2
  EXPECT_TRUE(IsGsmEncodable(u"page\fbreak"));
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
