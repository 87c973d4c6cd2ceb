#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/vcard/TreeDump.h"
#include "vcard/VCard.h"
#include "vcard/VObject.h"

using namespace std::string_literals;

namespace {

// Opens the card's tree to the tests.
class TestCard : public VCard {
 public:
  using VCard::VCard;
  VObject* tree() const { return root; }
  int owns() const { return ownsRoot; }
  using VObj::BufferToWCHAR;
  using VObj::getPropObjectByValue;
};

struct Text {
  char16_t units[VObj::kTextUnits];
  Text() { units[0] = 0; }
  explicit Text(const char16_t* preset) {
    size_t n = std::u16string(preset).copy(units, VObj::kTextUnits - 1);
    units[n] = 0;
  }
  std::u16string str() const { return units; }
};

class VCardClasses : public testing::Test {
 protected:
  void TearDown() override { clearNameTable(); }
  static std::string TextOf(VObj& card) {
    int length = 0;
    char* buffer = card.getBuffer(&length);
    if (!buffer) return "(failed)";
    std::string text(buffer, static_cast<size_t>(length));
    std::free(buffer);
    return text;
  }
};

TEST_F(VCardClasses, NamesWithUmlautsGoOutInQuotedPrintableUtf8) {
  TestCard card;
  card.useCodePage(65001);
  card.addName(u"M\u00fcller", u"J\u00fcrgen", u"", nullptr, u"");
  EXPECT_EQ(DumpTree(card.tree()),
            "VCARD{N{F='M\\xC3\\xBCller' CHARSET=UTF-8 ENCODING=QUOTED-PRINTABLE G='J\\xC3\\xBCrgen'}}");
  EXPECT_EQ(TextOf(card),
            "BEGIN:VCARD\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4D=C3=BC=6C=6C=65=72;=4A=C3=BC=\r\n"
            "=72=67=65=6E\r\nEND:VCARD\r\n\r\n");
}

// What each code page stores, and that every one of them reads back.
TEST_F(VCardClasses, EachCodePageStoresAndReadsBack) {
  struct Case {
    int page;
    const char16_t* note;
    const char* line;
  } cases[] = {
      {1252, u"caf\u00e9; 100\\", "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:=63=61=66=E9\\;=20=31=30=\r\n=30\\\\\r\n"},
      {1252, u"5 \u20ac", "NOTE;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:=35=20=80\r\n"},
      {1252, u"\u0416", "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=96\r\n"},
      {1251, u"\u0416", "NOTE;CHARSET=windows-1251;ENCODING=QUOTED-PRINTABLE:=C6\r\n"},
      {1252, u"two\r\nlines", "NOTE;ENCODING=QUOTED-PRINTABLE:=74=77=6F=0D=0A=\r\n=6C=69=6E=65=73\r\n"},
      {65001, u"plain", "NOTE:plain\r\n"},
      {65001, u"a=b", "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=61=3D=62\r\n"},
      {65001, u"\u5f20\u4e09", "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=B8=89\r\n"},
      {65000, u"Gr\u00fc\u00dfe", "NOTE;CHARSET=UTF-7:Gr+APwA3w-e\r\n"},
      {1200, u"caf\u00e9", "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:=63=61=66=E9\r\n"},
      {1200, u"\u0416", "NOTE;CHARSET=UCS2;ENCODING=QUOTED-PRINTABLE:=04=16\r\n"},
  };
  for (const auto& c : cases) {
    TestCard card;
    card.useCodePage(c.page);
    card.addNote(c.note);
    std::string text = TextOf(card);
    EXPECT_EQ(text, std::string("BEGIN:VCARD\r\n") + c.line + "END:VCARD\r\n\r\n") << c.page;

    TestCard back;
    ASSERT_EQ(back.Parse_MIME(text.data(), text.size()), 1) << text;
    Text note;
    EXPECT_EQ(back.getNote(note.units), 1);
    EXPECT_EQ(note.str(), c.note) << text;
  }
}

TEST_F(VCardClasses, ReadsTheCharsetOfEachValue) {
  struct Case {
    std::string card;
    std::u16string note;
  } cases[] = {
      {"NOTE;CHARSET=UTF-8:\xC3\xA9", u"\u00e9"},
      {"NOTE;CHARSET=ISO-8859-7:\xE1", u"\u03b1"},
      {"NOTE;CHARSET=UCS2:\0A\0B\0C"s, u"ABC"},
      {"NOTE;CHARSET=UCS2:\xFF\xFE" "A\0B\0"s, u"AB"},
      {"NOTE:\xE9", u"\u00e9"},
      // An unknown name falls back to the default, not to a page used before.
      {"NOTE;CHARSET=X-KLINGON:\xE9", u"\u00e9"},
  };
  for (const auto& c : cases) {
    std::string text = "BEGIN:VCARD\r\n" + c.card + "\r\nEND:VCARD\r\n";
    TestCard card;
    // The page values are added in has no say in how they are read.
    card.useCodePage(65001);
    ASSERT_EQ(card.Parse_MIME(text.data(), text.size()), 1);
    Text note;
    card.getNote(note.units);
    EXPECT_EQ(note.str(), c.note) << text;
  }

  TestCard card;
  char16_t out[VObj::kTextUnits];
  EXPECT_EQ(card.BufferToWCHAR("ucs2", "\0A\0B\0C", 6, out), 3);
  EXPECT_EQ(std::u16string(out), u"ABC");
  std::string long2(600, 'x');
  EXPECT_EQ(card.BufferToWCHAR("UCS2", long2.data(), 600, out), 255);
  card.BufferToWCHAR(nullptr, long2.data(), 600, out);
  EXPECT_EQ(std::u16string(out).size(), 255u);
}

TEST_F(VCardClasses, TypedTelephonesAreFoundByTheirParameters) {
  // The same kinds as bare 2.1 parameters and as TYPE values in any case,
  // comma lists and repeated parameters.
  const std::string texts[] = {
      "BEGIN:VCARD\r\nTEL;HOME:1\r\nTEL;WORK:2\r\nTEL;WORK;VOICE:3\r\nTEL;CELL:4\r\nTEL;FAX:5\r\n"
      "TEL;PAGER:6\r\nTEL;PREF;VOICE:7\r\nTEL:8\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;TYPE=home:1\r\nTEL;TYPE=WORK:2\r\nTEL;TYPE=work,voice:3\r\n"
      "TEL;type=Cell:4\r\nTEL;TYPE=\"FAX\":5\r\nTEL;TYPE=PAGER:6\r\nTEL;TYPE=PREF;TYPE=VOICE:7\r\nTEL:8\r\nEND:VCARD\r\n",
  };
  for (const auto& text : texts) {
    TestCard card;
    ASSERT_EQ(card.Parse_MIME(text.data(), text.size()), 1);
    struct Case {
      int (VCard::*get)(char16_t*);
      const char16_t* number;
    } cases[] = {
        {&VCard::getHomeTelephone, u"1"}, {&VCard::getWorkTelephone, u"3"}, {&VCard::getMobilTelephone, u"4"},
        {&VCard::getFaxTelephone, u"5"},  {&VCard::getPagerNumber, u"6"},   {&VCard::getTelephone, u"7"},
    };
    for (const auto& c : cases) {
      Text number;
      EXPECT_EQ((card.*c.get)(number.units), 1) << text;
      EXPECT_EQ(number.str(), c.number) << text;
    }
  }
  TestCard card;

  std::string workOnly = "BEGIN:VCARD\r\nTEL;WORK:9\r\nEND:VCARD\r\n";
  ASSERT_EQ(card.Parse_MIME(workOnly.data(), workOnly.size()), 1);
  Text number(u"untouched");
  EXPECT_EQ(card.getWorkTelephone(number.units), 1);
  EXPECT_EQ(number.str(), u"9");
  number = Text(u"untouched");
  EXPECT_EQ(card.getHomeTelephone(number.units), -1);
  EXPECT_EQ(card.getTelephone(number.units), -1);
  EXPECT_EQ(number.str(), u"untouched");
}

TEST_F(VCardClasses, IteratesEveryTelephoneWithItsType) {
  std::string text = "BEGIN:VCARD\r\nTEL;WORK;PREF:1\r\nN:x\r\nTEL;CELL:2\r\nTEL:3\r\nTEL;FAX;HOME:4\r\nEND:VCARD\r\n";
  TestCard card;
  ASSERT_EQ(card.Parse_MIME(text.data(), text.size()), 1);
  struct Expected {
    const char16_t* number;
    int type;
  } expected[] = {{u"1", 0x11}, {u"2", 3}, {u"3", 0}, {u"4", 4}};
  int index = 0;
  for (const auto& e : expected) {
    Text number;
    int type = -1;
    ASSERT_EQ(card.getTelephoneEx(index++, number.units, &type), 1);
    EXPECT_EQ(number.str(), e.number);
    EXPECT_EQ(type, e.type) << index;
  }
  Text number;
  int type = 0;
  EXPECT_EQ(card.getTelephoneEx(index++, number.units, &type), 0);
  EXPECT_EQ(card.getTelephoneEx(index++, number.units, &type), 0);
  EXPECT_EQ(card.getTelephoneEx(0, number.units, &type), 1);
  EXPECT_EQ(number.str(), u"1");
}

TEST_F(VCardClasses, StructuredFieldsAndMissingProperties) {
  TestCard card;
  Text family(u"keep"), given(u"keep");
  EXPECT_EQ(card.getName(family.units, given.units, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(family.str(), u"keep");

  card.addOrganization(u"", nullptr);
  EXPECT_EQ(findProperty(card.tree(), "ORG"), nullptr);
  card.addOrganization(u"Acme", u"");
  card.addAddress(nullptr, u"", u"Main St 1", u"Springfield", u"", u"12345", u"US");
  card.addName(u"", u"", u"", u"", u"");  // N is still added, without fields
  card.addEmail(u"a@b.c");
  card.addTitle(u"Boss");
  card.addIrMCLUID(u"0001A");
  card.addProperty("X-CUSTOM", u"yes");
  card.addTelephone(u"");
  EXPECT_EQ(TextOf(card),
            "BEGIN:VCARD\r\nORG:Acme\r\nADR:;;Main St 1;Springfield;;12345;US\r\nN:\r\nEMAIL;INTERNET:a@b.c\r\n"
            "TITLE:Boss\r\nX-IRMC-LUID:0001A\r\nX-CUSTOM:yes\r\nEND:VCARD\r\n\r\n");

  Text org, unit(u"x"), box(u"x"), ext, street, city, region, zip, country, text;
  EXPECT_EQ(card.getOrganization(org.units, unit.units), 1);
  EXPECT_EQ(org.str(), u"Acme");
  EXPECT_EQ(unit.str(), u"");
  EXPECT_EQ(card.getAddress(box.units, ext.units, street.units, city.units, region.units, zip.units, country.units),
            1);
  EXPECT_EQ(box.str() + u"|" + street.str() + u"|" + city.str() + u"|" + zip.str() + u"|" + country.str(),
            u"|Main St 1|Springfield|12345|US");
  EXPECT_EQ(card.getName(family.units, given.units, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(family.str(), u"");
  EXPECT_EQ(card.getEmail(text.units), 1);
  EXPECT_EQ(text.str(), u"a@b.c");
  EXPECT_EQ(card.getIrMCLUID(text.units), 1);
  EXPECT_EQ(text.str(), u"0001A");
  EXPECT_EQ(card.getProperty("x-custom", text.units), 1);
  EXPECT_EQ(text.str(), u"yes");
  EXPECT_EQ(card.getNote(text.units), -1);
}

TEST_F(VCardClasses, AValueWithSeparatorsReadsBackWhole) {
  TestCard card;
  card.addName(u"Doe; Jr.", u"J\\D", nullptr, nullptr, nullptr);
  card.addNote(u"a;b;c");
  std::string text = TextOf(card);
  TestCard back;
  ASSERT_EQ(back.Parse_MIME(text.data(), text.size()), 1);
  Text family, given, note;
  back.getName(family.units, given.units, nullptr, nullptr, nullptr);
  back.getNote(note.units);
  EXPECT_EQ(family.str(), u"Doe; Jr.");
  EXPECT_EQ(given.str(), u"J\\D");
  EXPECT_EQ(note.str(), u"a;b;c");
}

// Cards of 3.0 and 4.0 as address books export them: every escape of the
// text values read (the quote too), a number given as a "tel:" URI, and
// each component of a structured value as written (the postal code's blank).
TEST_F(VCardClasses, CardsOfCommonAddressBooksReadAsWritten) {
  for (const char* version : {"3.0", "4.0"}) {
    SCOPED_TRACE(version);
    const std::string text = "BEGIN:VCARD\r\nVERSION:"s + version +
                             "\r\nN:Doe;John;;;\r\n"
                             "NOTE:Sold \\\"AS IS\\\"\\, see \\\\share\\; call\\nsoon\r\n"
                             "TEL;VALUE=uri;TYPE=cell:tel:+1-418-262-6501\r\n"
                             "TEL;VALUE=uri;TYPE=work:tel:+1-418-656-9254;ext=102\r\n"
                             "ADR:;;123 Main Street;Any Town;CA; 94043;U.S.A.\r\nEND:VCARD\r\n";
    TestCard card;
    ASSERT_EQ(card.Parse_MIME(text.data(), text.size()), 1);
    Text note, mobile, work, any, box, ext, street, city, region, zip, country;
    EXPECT_EQ(card.getNote(note.units), 1);
    EXPECT_EQ(note.str(), u"Sold \"AS IS\", see \\share; call\nsoon");
    EXPECT_EQ(card.getMobilTelephone(mobile.units), 1);
    EXPECT_EQ(mobile.str(), u"+1-418-262-6501");
    EXPECT_EQ(card.getWorkTelephone(work.units), 1);
    EXPECT_EQ(work.str(), u"+1-418-656-9254");
    int type = 0;
    EXPECT_EQ(card.getTelephoneEx(0, any.units, &type), 1);
    EXPECT_EQ(any.str(), u"+1-418-262-6501");
    EXPECT_EQ(card.getAddress(box.units, ext.units, street.units, city.units, region.units, zip.units, country.units),
              1);
    EXPECT_EQ(street.str() + u"|" + city.str() + u"|" + region.str() + u"|" + zip.str() + u"|" + country.str(),
              u"123 Main Street|Any Town|CA| 94043|U.S.A.");
  }
  // A 2.1 card escapes only ";" and the backslash: its quote escape stays.
  const std::string old = "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:a \\\"b\\\" c\\;d\r\nEND:VCARD\r\n";
  TestCard card;
  ASSERT_EQ(card.Parse_MIME(old.data(), old.size()), 1);
  Text note;
  card.getNote(note.units);
  EXPECT_EQ(note.str(), u"a \\\"b\\\" c;d");
}

TEST_F(VCardClasses, CopiesOwnTheirTreesAndOutliveTheOriginal) {
  auto* original = new TestCard;
  original->addNote(u"kept");
  TestCard copy(*original);
  TestCard assigned;
  assigned = *original;
  EXPECT_NE(copy.tree(), original->tree());
  EXPECT_EQ(copy.owns(), 1);
  delete original;  // frees its tree and clears the name table

  for (TestCard* card : {&copy, &assigned}) {
    Text note;
    EXPECT_EQ(card->getNote(note.units), 1);
    EXPECT_EQ(note.str(), u"kept");
    EXPECT_STREQ(card->tree()->name, "VCARD");
  }
}

TEST_F(VCardClasses, AWrappedTreeStaysWithItsOwner) {
  std::string text = "BEGIN:VCARD\r\nN:Doe\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:Roe\r\nEND:VCARD\r\n";
  TestCard all;
  ASSERT_EQ(all.Parse_MIME(text.data(), text.size()), 1);
  ASSERT_NE(all.tree()->next, nullptr);
  {
    TestCard second(all.tree()->next);
    Text family;
    EXPECT_EQ(second.getName(family.units, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(family.str(), u"Roe");
  }
  Text family;
  EXPECT_EQ(all.getName(family.units, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(family.str(), u"Doe");

  // A failed parse keeps the tree; clear starts an empty card.
  EXPECT_EQ(all.Parse_MIME("junk", 4), 0);
  EXPECT_EQ(all.getName(family.units, nullptr, nullptr, nullptr, nullptr), 1);
  all.clear();
  EXPECT_EQ(DumpTree(all.tree()), "VCARD");
}

TEST_F(VCardClasses, PropertiesOfAllowedSubtypesCountAsPlain) {
  std::string text = "BEGIN:VCARD\r\nTEL;HOME:1\r\nTEL;PREF;VOICE:2\r\nEND:VCARD\r\n";
  TestCard card;
  ASSERT_EQ(card.Parse_MIME(text.data(), text.size()), 1);
  VObject* tel = card.getPropObjectByValue(card.tree(), "TEL", nullptr, "NOSUB");
  ASSERT_NE(tel, nullptr);
  EXPECT_EQ(DumpTree(tel), "TEL='2'{PREF VOICE}");
  EXPECT_EQ(card.getPropObjectByValue(card.tree(), "TEL", "PREF", "HOME"), nullptr);
  EXPECT_EQ(card.getPropObjectByValue(card.tree(), "TEL", "PREF", "VOICE"), tel);
}

}  // namespace
