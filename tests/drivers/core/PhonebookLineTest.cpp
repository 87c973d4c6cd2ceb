// Phonebook names and +CPBR/+CPBW lines as real phones send and take them,
// without a connection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driverapi/DriverTypes.h"
#include "drivers/core/PhonebookLine.h"
#include "drivers/core/PhonebookText.h"

namespace {

constexpr uint32_t kGsmOnly = PCS_GSM;
constexpr uint32_t kGsmIra = PCS_GSM | PCS_IRA;
constexpr uint32_t kGsmLatin1 = PCS_GSM | PCS_8859_1;
constexpr uint32_t kGsmHex = PCS_GSM | PCS_HEX;
constexpr uint32_t kGsmUcs2 = PCS_GSM | PCS_UCS2;
constexpr uint32_t kAll = PCS_GSM | PCS_IRA | PCS_8859_1 | PCS_HEX | PCS_UCS2;

TEST(PhonebookText, CharsetListsOfRealPhones) {
  struct Case {
    const char* answer;
    uint32_t sets;
  } cases[] = {
      {"(\"GSM\",\"IRA\",\"8859-1\",\"UCS2\")", PCS_GSM | PCS_IRA | PCS_8859_1 | PCS_UCS2},
      {"(\"GSM\")", PCS_GSM},
      {"(\"IRA\",\"GSM\",\"HEX\",\"PCCP437\",\"UTF-8\")", PCS_IRA | PCS_GSM | PCS_HEX | PCS_UTF8},
      {" (\"gsm\",\"ucs2\")", PCS_GSM | PCS_UCS2},
      {"(\"GSM\",\"UCS2", PCS_GSM},  // cut off: the open name is not taken
      {"()", 0},
      {"(\"ASCII\",\"GSM\",\"UCS2\")", PCS_IRA | PCS_GSM | PCS_UCS2},  // ASCII is IRA
      {" \"IRA\",\"UCS2\"", PCS_IRA | PCS_UCS2},                    // a list without parentheses
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCharsetList(c.answer, std::strlen(c.answer)), c.sets) << c.answer;
    EXPECT_TRUE(IsCharsetList(c.answer, std::strlen(c.answer))) << c.answer;
  }
  // The read command's answer names the one set in use.
  EXPECT_FALSE(IsCharsetList(" \"UCS2\"", 7));
}

TEST(PhonebookText, EachNameInTheSetThatHoldsItWhole) {
  struct Case {
    std::u16string name;
    uint32_t offered;
    int limit;
    uint32_t charset;
    std::string text;
    std::u16string kept;
  } cases[] = {
      // "@" is GSM code 0: IRA or HEX keep the name whole, UCS2 only 6 of 14.
      {u"Pizza@Luigi", kAll, 14, PCS_IRA, "Pizza@Luigi", u"Pizza@Luigi"},
      {u"Pizza@Luigi", kGsmHex, 14, PCS_HEX, "50697A7A61004C75696769", u"Pizza@Luigi"},
      {u"Pizza@Luigi", kGsmUcs2, 14, PCS_GSM, "PizzaLuigi", u"PizzaLuigi"},
      // Codes below 0x20 that the command line gives no meaning (and DEL) go
      // raw where no other set holds the name whole.
      {u"éßØ", kGsmOnly, 14, PCS_GSM, "\x05\x1E\x0B", u"éßØ"},
      {u"àla", kGsmOnly, 14, PCS_GSM, "\x7Fla", u"àla"},
      {u"Renée Dubois", kGsmUcs2, 14, PCS_GSM, "Ren\x05" "e Dubois", u"Renée Dubois"},
      {u"Dr. Weiß", kAll, 14, PCS_8859_1, "Dr. Wei\xDF", u"Dr. Weiß"},
      {u"Dr. Weiß", kGsmHex, 14, PCS_HEX, "44722E205765691E", u"Dr. Weiß"},
      {u"éßØ", kGsmUcs2, 14, PCS_UCS2, "00E900DF00D8", u"éßØ"},
      {u"Plain", kAll, 14, PCS_GSM, "Plain", u"Plain"},
      {u"", kGsmOnly, 14, PCS_GSM, "", u""},
      // "ò" is backspace, "Ξ" Ctrl-Z, "€" begins with ESC, the quote closes.
      {u"Bò", kGsmOnly, 14, PCS_GSM, "B", u"B"},
      {u"Bò", kGsmUcs2, 14, PCS_UCS2, "004200F2", u"Bò"},
      {u"Ξ€", kGsmHex, 14, PCS_HEX, "1A1B65", u"Ξ€"},
      {u"Say \"hi\"", kGsmIra, 14, PCS_GSM, "Say hi", u"Say hi"},
      {u"Say \"hi\"", kGsmHex, 14, PCS_HEX, "5361792022686922", u"Say \"hi\""},
      // Letters outside GSM: 8859-1 or UCS2 hold them, GSM drops them.
      {u"Zoë", kGsmLatin1, 14, PCS_8859_1, "Zo\xEB", u"Zoë"},
      {u"Zoë", kGsmIra, 14, PCS_GSM, "Zo", u"Zo"},
      {u"Zoë", kGsmOnly, 14, PCS_GSM, "Zo", u"Zo"},
      {u"Иван", kGsmUcs2, 14, PCS_UCS2, "041804320430043D", u"Иван"},
      {u"Иван", kGsmLatin1, 14, 0, "", u""},
      // A phone read in 8859-1 would give Greek capitals back as others.
      {u"ΔΣ Bob", kGsmLatin1, 14, PCS_GSM, "\x10\x18 Bob", u"ΔΣ Bob"},
      {u"ΔΣ Bob", kGsmLatin1 | PCS_READ_8859_1, 14, PCS_GSM, " Bob", u" Bob"},
      // Cuts: septets for GSM, half the length less one for UCS2, never
      // inside a surrogate pair.
      {u"ABCDEFGHIJKLMNOP", kGsmOnly, 14, PCS_GSM, "ABCDEFGHIJKLMN", u"ABCDEFGHIJKLMN"},
      {u"Smilë😀", kGsmUcs2, 14, PCS_UCS2, "0053006D0069006C00EB", u"Smilë"},
      {u"Smil😀", kGsmUcs2, 14, PCS_UCS2, "0053006D0069006CD83DDE00", u"Smil😀"},
      {u"Иван Петров", kGsmUcs2, 14, PCS_UCS2, "041804320430043D0020041F", u"Иван П"},
  };
  for (const Case& c : cases) {
    PhonebookNameText out = EncodePhonebookName(c.name, c.offered, c.limit);
    EXPECT_EQ(out.charset, c.charset) << c.offered;
    EXPECT_EQ(out.text, c.text) << c.offered;
    EXPECT_EQ(out.kept, c.kept) << c.offered;
  }
}

TEST(PhonebookLine, WriteCommandCarriesTheChosenSet) {
  PhonebookCommand c = BuildCpbwCommand(3, "0891234567", 0, u"Pizza@Luigi", kAll, 14);
  EXPECT_EQ(c.charset, PCS_IRA);
  EXPECT_EQ(c.argument, "=003,\"0891234567\",129,\"Pizza@Luigi\"");
  c = BuildCpbwCommand(4, "+4917004", 0, u"Zoë", kGsmOnly, 14);
  EXPECT_EQ(c.argument, "=004,\"+4917004\",145,\"Zo\"");
  EXPECT_EQ(c.kept, u"Zo");
  c = BuildCpbwCommand(6, "+4917006", 0, u"Иван", kGsmOnly, 14);
  EXPECT_EQ(c.charset, 0u);  // never an empty name for one that is not
  EXPECT_TRUE(c.argument.empty());
}

// The type of the number written: 145 for "+" first or after a service
// code, else the phone's own type (national 161 stays), else 129.
TEST(PhonebookLine, WriteCommandKeepsTheNumbersType) {
  struct Case {
    const char* number;
    int readType;
    int written;
  } cases[] = {
      {"*31#+4917012345", 0, 145}, {"**21*+4917099#", 145, 145}, {"0301234567", 161, 161},
      {"+4930001", 161, 145},      {"0301234567", 145, 129},     {"0301234567", 0, 129},
      {"0301234567", 300, 129},
  };
  for (const Case& c : cases) {
    PhonebookCommand command = BuildCpbwCommand(1, c.number, c.readType, u"A", kAll, 14);
    EXPECT_EQ(command.argument, "=001,\"" + std::string(c.number) + "\"," + std::to_string(c.written) + ",\"A\"")
        << c.number << " " << c.readType;
  }
}

TEST(PhonebookLine, EntryLinesOfRealPhones) {
  const CpbrCoding gsm;
  CpbrCoding ucs2;
  ucs2.charset = PCS_UCS2;
  CpbrCoding binary = ucs2;
  binary.hexGsmNames = true;
  struct Case {
    std::string line;
    CpbrCoding coding;
    CpbrLine kind;
    int location;
    const char* number;
    std::u16string name;
    bool nameUnread;
  } cases[] = {
      {"1,\"0891234567\",129,\"Mum\"", gsm, CpbrLine::Entry, 1, "0891234567", u"Mum", false},
      {" 2,\"4917\",145,\"Bob\",0,\"Family\",\"08/07/04\",\"17:24:55\"", gsm, CpbrLine::Entry, 2, "+4917", u"Bob", false},
      {"3,,\"123\",129,\"X\"", gsm, CpbrLine::Entry, 3, "123", u"X", false},
      {std::string("4,\"1\",129,\"Pizza") + '\0' + "Luigi\"", gsm, CpbrLine::Entry, 4, "1", u"Pizza@Luigi", false},
      {"5,\"1\",129,\"Say \"hi\"\"", gsm, CpbrLine::Entry, 5, "1", u"Say \"hi\"", false},
      {"6,\"1\",129", gsm, CpbrLine::Entry, 6, "1", u"", false},
      {"7,\"002B0034\",145,\"0042006F0062\"", ucs2, CpbrLine::Entry, 7, "+4", u"Bob", false},
      {"8,\"+4917\",145,\"426F62\"", binary, CpbrLine::Entry, 8, "+4917", u"Bob", false},
      {"9,\"1\",129,\"Plain Text\"", ucs2, CpbrLine::Entry, 9, "1", u"", true},
      {"10,\"1\",129,\"004100000042\"", ucs2, CpbrLine::Entry, 10, "1", u"", true},  // embedded 0000
      // A service code before an international number: the "+" after it,
      // in the number or told by the type alone.
      {"11,\"*31#+4917012345\",145,\"A\"", gsm, CpbrLine::Entry, 11, "*31#+4917012345", u"A", false},
      {"12,\"*31#4917012345\",145,\"A\"", gsm, CpbrLine::Entry, 12, "*31#+4917012345", u"A", false},
      {"13,\"**21*4917099#\",145,\"A\"", gsm, CpbrLine::Entry, 13, "**21*+4917099#", u"A", false},
      {"14,\"*#4917\",145,\"A\"", gsm, CpbrLine::Entry, 14, "+*#4917", u"A", false},  // no service code
      // Fields that cannot be told apart: a quote inside the number, a type
      // that is no number, a name without its closing quote.
      {"22,\"+4917\";D123;\"\",145,\"0042006F0062\"", ucs2, CpbrLine::Unreadable, 22, "", u"", false},
      {"23,\"1\",abc,\"X\"", gsm, CpbrLine::Unreadable, 23, "", u"", false},
      {"24,\"1\",129,\"X", gsm, CpbrLine::Unreadable, 24, "", u"", false},
      {"25,garbage", gsm, CpbrLine::Unreadable, 25, "", u"", false},
      {"(1-250),40,14", gsm, CpbrLine::NotEntry, 0, "", u"", false},
      {"", gsm, CpbrLine::NotEntry, 0, "", u"", false},
  };
  for (const Case& c : cases) {
    PhonebookRecord r;
    EXPECT_EQ(ParseCpbrLine(c.line.data(), c.line.size(), c.coding, &r), c.kind) << c.line;
    EXPECT_EQ(r.location, c.location) << c.line;
    EXPECT_STREQ(r.number, c.number) << c.line;
    EXPECT_EQ(std::u16string(r.name), c.name) << c.line;
    EXPECT_EQ(r.nameUnread != 0, c.nameUnread) << c.line;
    EXPECT_EQ(r.unreadable != 0, c.kind == CpbrLine::Unreadable) << c.line;
  }
}

// A "?" in a set that lacks letters may be the phone's for one it could
// not send; in UCS2 or UTF-8 it is the name's own.
TEST(PhonebookLine, QuestionMarksOfSetsThatLackLetters) {
  auto coding = [](uint32_t charset, bool hexGsm = false) {
    CpbrCoding c;
    c.charset = charset;
    c.hexGsmNames = hexGsm;
    return c;
  };
  const struct {
    std::string name;
    CpbrCoding coding;
    bool replaced;
  } cases[] = {
      {"Zo?", coding(PCS_GSM), true},          {"Zoe", coding(PCS_GSM), false},
      {"????", coding(PCS_IRA), true},         {"Zo\xEB ?", coding(PCS_8859_1), true},
      {"5A6F3F", coding(PCS_HEX), true},       {"5A6F3F", coding(PCS_UCS2, true), true},
      {"005A006F003F", coding(PCS_UCS2), false}, {"Zo?", coding(PCS_UTF8), false},
  };
  for (const auto& c : cases) {
    const std::string line = "1,\"1\",129,\"" + c.name + "\"";
    PhonebookRecord r;
    ASSERT_EQ(ParseCpbrLine(line.data(), line.size(), c.coding, &r), CpbrLine::Entry) << line;
    EXPECT_EQ(r.nameUnread, 0) << line;
    EXPECT_EQ(r.nameReplaced != 0, c.replaced) << line;
  }
}

}  // namespace
