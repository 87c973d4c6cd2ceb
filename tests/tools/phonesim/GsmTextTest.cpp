#include "tools/phonesim/GsmText.h"

#include <gtest/gtest.h>

namespace phonesim {
namespace {

TEST(GsmText, DefaultAlphabetAndExtensionRoundTrip) {
  struct Case {
    std::u16string text;
    std::string codes;
  };
  const Case cases[] = {
      {u"@", std::string(1, '\0')},
      {u"Jürgen", "J\x7Erg" "en"},
      {u"£$¥èéùìòÇØøÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0B\x0C\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1C\x1D\x1E\x1F"},
      {u"¤¡ÄÖÑÜ§¿äöñüà", "\x24\x40\x5B\x5C\x5D\x5E\x5F\x60\x7B\x7C\x7D\x7E\x7F"},
      {u"€[]{}\\~^|", "\x1B\x65\x1B\x3C\x1B\x3E\x1B\x28\x1B\x29\x1B\x2F\x1B\x3D\x1B\x14\x1B\x40"},
  };
  for (const auto& c : cases) {
    std::string codes;
    EXPECT_TRUE(UnicodeToGsm(c.text, codes));
    EXPECT_EQ(ToHex(codes), ToHex(c.codes));
    EXPECT_EQ(GsmToUnicode(c.codes), c.text);
    EXPECT_EQ(GsmSeptets(c.text), c.codes.size());
  }
}

TEST(GsmText, CharactersOutsideTheAlphabetBecomeQuestionMarks) {
  std::string codes;
  EXPECT_FALSE(UnicodeToGsm(u"Zoë", codes));
  EXPECT_EQ(codes, "Zo?");
  EXPECT_FALSE(IsGsmText(u"Ирина"));
  // a lone escape at the end and an unknown extension code
  EXPECT_EQ(GsmToUnicode("a\x1B"), u"a ");
  EXPECT_EQ(GsmToUnicode("\x1B" "A"), u"A");
}

TEST(GsmText, SeptetPackingGoldenBytes) {
  // GSM 03.38 example: "hellohello" packs to E8329BFD4697D9EC37.
  EXPECT_EQ(ToHex(PackSeptets("hellohello")), "E8329BFD4697D9EC37");
  EXPECT_EQ(UnpackSeptets(*FromHex("E8329BFD4697D9EC37"), 10), "hellohello");
  // Eight septets fill seven octets exactly.
  EXPECT_EQ(PackSeptets("12345678").size(), 7u);
  // After a 6-octet header the text starts one fill bit in.
  std::string packed = PackSeptets("Hi", 1);
  EXPECT_EQ(UnpackSeptets(packed, 2, 1), "Hi");
  // Asking for more septets than there are stops at the end.
  EXPECT_EQ(UnpackSeptets("\x41", 5).size(), 2u);
}

TEST(GsmText, CharsetConversions) {
  struct Case {
    Charset charset;
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {Charset::Gsm, u"Pizza@Luigi", std::string("Pizza\0Luigi", 11)},
      {Charset::Hex, u"Jürgen Müller", "4A7E7267656E204D7E6C6C6572"},
      {Charset::Ucs2, u"Ирина", "041804400438043D0430"},
      {Charset::Utf8, u"Zoë", "Zo\xC3\xAB"},
      {Charset::Ira, u"Alice", "Alice"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeCharset(c.charset, c.text), c.bytes) << CharsetName(c.charset);
    EXPECT_EQ(DecodeCharset(c.charset, c.bytes), c.text) << CharsetName(c.charset);
  }
  EXPECT_EQ(EncodeCharset(Charset::Ira, u"Jürgen"), "J?rgen");
}

TEST(GsmText, MalformedInputIsRefused) {
  EXPECT_FALSE(DecodeCharset(Charset::Ucs2, "004"));     // not four digits a unit
  EXPECT_FALSE(DecodeCharset(Charset::Ucs2, "00G1"));
  EXPECT_FALSE(DecodeCharset(Charset::Hex, "8081"));     // not default-alphabet codes
  EXPECT_FALSE(DecodeCharset(Charset::Gsm, "\xC3\xA4"));
  EXPECT_FALSE(DecodeCharset(Charset::Ira, "\xE4"));
  EXPECT_FALSE(DecodeCharset(Charset::Utf8, "\xC3"));
  EXPECT_TRUE(DecodeCharset(Charset::Utf8, "\xEF\xBF\xBD"));  // U+FFFD itself is text
  EXPECT_EQ(CharsetByName("utf-8"), Charset::Utf8);
  EXPECT_EQ(CharsetByName("8859-1"), Charset::Latin1);
  EXPECT_FALSE(CharsetByName("KOI8-R"));
}

}  // namespace
}  // namespace phonesim
