// The OBEX driver's conversions between phone-memory records, IrMC vCards,
// PUT answers and eMelody text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/models/IrmcCards.h"
#include "platform/core/Text.h"
#include "platform/melody/CNoteList.h"

namespace {

// Feeds literal cards, reply bytes and note lists to the conversion functions and compares the
// results, without a phone or a link. Parse turns a card into a record and expects that to
// succeed; the round-trip tests pass RecordToCard's output back through it. U turns the UTF-8
// literals of the tables into the UTF-16 that the records hold.
std::u16string U(const char* utf8) { return platform::Utf8ToUtf16(utf8); }

// A card that is refused fails the test but doesn't stop it, so callers may go on with a record
// that is still partly or wholly zero.
PhonebookRecord Parse(const std::string& card) {
  PhonebookRecord r{};
  EXPECT_TRUE(CardToRecord(card.data(), card.size(), r)) << card;
  return r;
}

TEST(IrmcCards, CardToRecordTakesEachNumberKindAndTheLastAsMain) {
  PhonebookRecord r = Parse(
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Meier;Anna\r\nTEL;HOME:+4930111\r\nTEL;CELL:+49170222\r\n"
      "EMAIL;INTERNET:anna@example.org\r\nORG:Kelto;Sales\r\nTITLE:Chefin\r\nX-IRMC-LUID:0042\r\nEND:VCARD\r\n");
  EXPECT_EQ(std::u16string(r.name), u"Meier");
  // The name field holds two terminated strings: the family name at the start and the given name
  // from kPbGivenNameUnit on.
  EXPECT_EQ(std::u16string(r.name + kPbGivenNameUnit), u"Anna");
  // Two numbers, then e-mail, organisation and title. Of "Kelto;Sales" only the part before the
  // semicolon is kept.
  ASSERT_EQ(r.itemCount, 5);
  EXPECT_EQ(r.items[0].kind, PBI_NUMBER);
  EXPECT_EQ(r.items[0].subtype, PBN_HOME);
  EXPECT_STREQ(r.items[0].text, "+4930111");
  EXPECT_EQ(r.items[1].subtype, PBN_MOBILE);
  EXPECT_STREQ(r.items[1].text, "+49170222");
  EXPECT_STREQ(r.number, "+49170222");
  const struct {
    int kind;
    const char16_t* text;
  } texts[] = {{PBI_EMAIL, u"anna@example.org"}, {PBI_TEXT9, u"Kelto"}, {PBI_TEXT10, u"Chefin"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.items[2 + i].kind, texts[i].kind);
    EXPECT_EQ(r.items[2 + i].subtype, PBN_GENERAL);
    EXPECT_EQ(std::u16string(r.items[2 + i].wtext), texts[i].text);
  }
  EXPECT_EQ(std::u16string(r.luid), u"0042");

  PhonebookRecord none{};
  EXPECT_FALSE(CardToRecord("no card at all", 14, none));
}

TEST(IrmcCards, NamesThatDoNotFitTheirHalfRunOnWithoutOverrun) {
  // Thirty units reach past the place where the given name normally starts, so that name moves to
  // right behind the terminator, at unit 31.
  const std::string family30(30, 'F');
  PhonebookRecord r = Parse("BEGIN:VCARD\r\nN:" + family30 + ";Given\r\nEND:VCARD\r\n");
  EXPECT_EQ(std::u16string(r.name), std::u16string(30, u'F'));
  EXPECT_EQ(std::u16string(r.name + 31), u"Given");
  // Far too long for the field: cut, always terminated.
  PhonebookRecord big = Parse("BEGIN:VCARD\r\nN:" + std::string(80, 'X') + ";" + std::string(80, 'Y') + "\r\nEND:VCARD\r\n");
  // The family name alone fills the field up to its last unit, which stays the terminator; nothing
  // of the given name is left.
  EXPECT_EQ(std::u16string(big.name), std::u16string(kPbNameUnits - 1, u'X'));
  EXPECT_EQ(big.name[kPbNameUnits - 1], 0);
  // Both forms come back as they went.
  for (const PhonebookRecord& rec : {r, big}) {
    PhonebookRecord again = Parse(RecordToCard(rec));
    // Compares the whole field, so the units behind the strings have to match as well, not just
    // the two names.
    EXPECT_EQ(std::memcmp(again.name, rec.name, sizeof rec.name), 0);
  }
}

TEST(IrmcCards, RecordsGoOutAndComeBackWhole) {
  // The names decide the charset: ß and ë fit ISO-8859-1, Œ and € need windows-1252, and Cyrillic
  // fits neither and goes out as UTF-7. A plain ASCII card isn't checked for a charset.
  struct Case {
    const char* family;
    const char* given;
    const char* email;
    const char* charset;  // what the card names, if anything
  } cases[] = {{"Smith", "John", "js@example.org", nullptr},
               {"Weiß", "Zoë", "zoe@example.de", "CHARSET=ISO-8859-1"},
               {"Œuvre", "5 €", "oe@example.fr", "CHARSET=windows-1252"},
               {"Иванова", "Ирина", "иван@пример.рф", "CHARSET=UTF-7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    PhonebookRecord r{};
    platform::CopyText(r.name, kPbGivenNameUnit, U(c.family));
    platform::CopyText(r.name + kPbGivenNameUnit, kPbNameUnits - kPbGivenNameUnit, U(c.given));
    const struct {
      int subtype;
      const char* number;
    } numbers[] = {{PBN_WORK, "+49301"}, {PBN_FAX, "+49302"}, {PBN_GENERAL, "0893"}};
    for (const auto& n : numbers) {
      PhonebookRecordItem& item = r.items[r.itemCount++];
      item.kind = PBI_NUMBER;
      item.subtype = n.subtype;
      std::strcpy(item.text, n.number);
    }
    PhonebookRecordItem& email = r.items[r.itemCount++];
    email.kind = PBI_EMAIL;
    // The limit is in UTF-16 units, hence half the byte size.
    platform::CopyText(email.wtext, kPbItemTextBytes / 2, U(c.email));
    PhonebookRecordItem& org = r.items[r.itemCount++];
    org.kind = PBI_TEXT9;
    // The given name serves as organisation too, so that a second text property carries characters
    // outside ASCII.
    platform::CopyText(org.wtext, kPbItemTextBytes / 2, U(c.given));
    platform::CopyText(r.luid, kPbLuidUnits, u"77");
    std::string card = RecordToCard(r);
    ASSERT_FALSE(card.empty());
    EXPECT_EQ(card.compare(card.size() - 11, 11, "END:VCARD\r\n"), 0) << card;
    if (c.charset) {
      EXPECT_NE(card.find(c.charset), std::string::npos) << card;
    }
    PhonebookRecord back = Parse(card);
    EXPECT_EQ(std::u16string(back.name), U(c.family));
    EXPECT_EQ(std::u16string(back.name + kPbGivenNameUnit), U(c.given));
    // Read back in the reader's order: fax, work, general.
    ASSERT_EQ(back.itemCount, 5) << card;
    EXPECT_STREQ(back.items[0].text, "+49302");
    EXPECT_STREQ(back.items[1].text, "+49301");
    EXPECT_STREQ(back.items[2].text, "0893");
    EXPECT_EQ(std::u16string(back.items[3].wtext), U(c.email));
    EXPECT_EQ(std::u16string(back.items[4].wtext), U(c.given));
    EXPECT_EQ(std::u16string(back.luid), u"77");
  }
}

TEST(IrmcCards, ARecordWithItsNumberOnlyInTheMainFieldKeepsIt) {
  PhonebookRecord r{};
  platform::CopyText(r.name, kPbGivenNameUnit, u"Taxi");
  // itemCount stays zero, so the writer can take the number only from here.
  std::strcpy(r.number, "089216610");
  PhonebookRecord back = Parse(RecordToCard(r));
  EXPECT_STREQ(back.number, "089216610");
}

TEST(IrmcCards, PutAnswersGiveTheLuidOnlyInTheirOwnLayout) {
  // The layout is 0x4C, a two-byte length, then tag 1 with the LUID and tag 2 with a counter of
  // digits, each with a length byte before its value. In both accepted answers the two-byte length
  // is one above the bytes passed, 0x0E (14) for 13 and 0x0F (15) for 14, so it needn't match
  // them.
  const struct {
    const char* what;
    // Built with explicit sizes because the bytes contain zeros. The literals are split so that a
    // hex escape doesn't swallow the letters or digits after it.
    std::string bytes;
    const char16_t* luid;  // null: refused
  } cases[] = {
      {"luid and counter", std::string("\x4C\x00\x0E\x01\x04" "AB12" "\x02\x02" "17", 13), u"AB12"},
      {"exact header length", std::string("\x4C\x00\x0F\x01\x06" "000005" "\x02\x01" "9", 14), u"000005"},
      {"counter only", std::string("\x4C\x00\x07\x02\x02" "17", 7), nullptr},
      {"counter first", std::string("\x4C\x00\x0E\x02\x02" "17" "\x01\x04" "AB12", 13), nullptr},
      {"counter not digits", std::string("\x4C\x00\x0E\x01\x04" "AB12" "\x02\x02" "x7", 13), nullptr},
      {"luid beyond the bytes", std::string("\x4C\x00\x0E\x01\x40" "AB12", 9), nullptr},
      {"no parameters header", std::string("\xCB\x00\x00\x00\x01", 5), nullptr},
      {"nothing", std::string(), nullptr},
  };
  for (const auto& c : cases) {
    char16_t luid[kPbLuidUnits];
    // Filled with a visible character, so that a missing terminator shows up instead of being
    // hidden by zeros.
    std::fill(std::begin(luid), std::end(luid), u'?');
    bool ok = LuidOfPutReply(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size()), luid);
    EXPECT_EQ(ok, c.luid != nullptr) << c.what;
    if (ok && c.luid) {
      EXPECT_EQ(std::u16string(luid), c.luid) << c.what;
    }
  }
}

TEST(IrmcCards, EMelodyTextWritesNotesUntilItsLimits) {
  struct Note {
    int note, octave, duration;
  };
  // Notes count semitones from 1 for c to 12 for b; 0 and 13 both become the pause "p". Notes 2
  // and 7 are written as flats, 4, 9 and 11 as sharps. Octaves 6 and 7 put "+" in front, and
  // durations of 16 and 32 give capitals: note 7, octave 6, duration 32 is "+(b)G".
  const struct {
    std::vector<Note> notes;
    const char* text;
  } cases[] = {
      {{{1, 4, 8}, {2, 4, 16}, {4, 5, 4}, {0, 4, 16}, {7, 6, 32}, {12, 6, 2}}, "c(b)D#dp+(b)G+b"},
      {{{10, 4, 16}, {11, 3, 1}, {13, 4, 1}}, "A#ap"},
  };
  for (const auto& c : cases) {
    CNoteList list;
    for (const Note& n : c.notes) {
      MelodyNote m;
      m.Set(n.note, static_cast<uint8_t>(n.octave), static_cast<uint8_t>(n.duration), 0);
      list.AddNote(m);
    }
    EXPECT_EQ(EMelodyText(list), c.text);
  }
  // 50 one-letter notes: the first 41; 50 long sharps "+#G" stop below 121.
  CNoteList plain, long3;
  for (int i = 0; i < 50; ++i) {
    MelodyNote a, b;
    a.Set(5, 4, 1, 0);
    b.Set(9, 7, 16, 0);
    plain.AddNote(a);
    long3.AddNote(b);
  }
  EXPECT_EQ(EMelodyText(plain), std::string(41, 'e'));
  std::string text = EMelodyText(long3);
  // Forty notes of three characters make 120, so here the length of the text ends it, one note
  // before the 41 that the short notes reach.
  EXPECT_EQ(text.size(), 120u);
  EXPECT_EQ(text.substr(0, 6), "+#G+#G");
}

}  // namespace
