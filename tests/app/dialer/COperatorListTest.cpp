// The network search's reply parser and the network-code keys, on answers
// of real phones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialer/COperatorList.h"
#include "app/dialer/NetworkCodes.h"
#include "app/shell/CGsmOperatorTable.h"
#include "tests/app/dialer/DialerFixtures.h"

using platform::WString;

namespace {

// Feeds network search replies to COperatorList::Parse and compares each entry with an Expected
// row, then checks the key functions that turn a network code into the table's spelling. The
// fixture writes the small table from DialerFixtures.h and loads it, and the names in the expected
// display texts come from there. Both halves depend on the same keys: a wrong key shows up as a
// wrong or absent network name.
struct Expected {
  int status;
  const char16_t* longName;
  const char16_t* code;
  const char16_t* display;
};

class OperatorList : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in the helper leaves only the helper, so Load still runs; gtest then skips
    // the test body.
    dialerfixtures::WriteNetworkTable();
    ASSERT_TRUE(table.Load(u"\\Windows\\GSM_country.txt", nullptr));
  }
  CGsmOperatorTable table;
};

TEST_F(OperatorList, ParsesRepliesOfRealPhones) {
  struct Case {
    const char* what;
    const char* reply;
    int model;
    std::vector<Expected> entries;
  };
  // The display text takes its name from the table by numeric code, so "O2 - de" with 26207 shows
  // as O2; a code the table lacks falls back to the long name. Status 3 reads as not available, 0
  // to 2 as available. The numeric code is kept as the phone sent it, even on model 140, where
  // 62210 is looked up as 226 01. A reply without operators, or an error, gives an empty list.
  const Case cases[] = {
      {"two entries and the supported lists",
       "+COPS: (2,\"T-Mobile D\",\"TMO D\",\"26201\"),(3,\"Vodafone.de\",\"Vodafone\",\"26202\"),,(0,1,2,3,4),(0,1,2)",
       201,
       {{2, u"T-Mobile D", u"26201", u"Telekom (available)"}, {3, u"Vodafone.de", u"26202", u"Vodafone (not available)"}}},
      {"odd spacing",
       "+COPS: ( 1 , \"O2 - de\" , \"O2\" , \"26207\" ) , (2,\"E-Plus\",\"E-Plus\",\"26203\") ,, (0-4),(0-2)",
       201,
       {{1, u"O2 - de", u"26207", u"O2 (available)"}, {2, u"E-Plus", u"26203", u"E-Plus (available)"}}},
      {"last entry without the lists", "+COPS: (0,\"Telekom.de\",\"TDG\",\"26201\")", 201,
       {{0, u"Telekom.de", u"26201", u"Telekom (available)"}}},
      {"access technology as a fifth field, three-digit network codes",
       "+COPS: (2,\"AT&T\",\"AT&T\",\"310410\",0),(1,\"Verizon Wireless\",\"VZW\",\"311480\",7),,(0-4),(0-2)",
       201,
       {{2, u"AT&T", u"310410", u"AT&T (available)"}, {1, u"Verizon Wireless", u"311480", u"Verizon (available)"}}},
      {"a comma inside a name and numeric names", "+COPS: (2,\"Foo, Inc\",\"26201\",\"26201\"),,(0-4),(0-2)", 201,
       {{2, u"Foo, Inc", u"26201", u"Telekom (available)"}}},
      {"the command's echo before the answer", "AT+COPS=?\n+COPS: (2,\"X\",\"X\",\"26202\")\nOK\n", 201,
       {{2, u"X", u"26202", u"Vodafone (available)"}}},
      {"digits swapped in pairs on model 140", "+COPS: (2,\"Vodafone\",\"VF\",\"62210\"),,(0-4),(0-2)", 140,
       {{2, u"Vodafone", u"62210", u"Vodafone RO (available)"}}},
      {"unknown network shown by its own name", "+COPS: (3,\"Nowhere\",\"NW\",\"99999\")", 201,
       {{3, u"Nowhere", u"99999", u"Nowhere (not available)"}}},
      {"no operators", "+COPS: ,,(0-4),(0-2)", 201, {}},
      {"an error", "+CME ERROR: 30", 201, {}},
  };
  for (const auto& c : cases) {
    COperatorList list;
    list.Parse(c.reply, c.model, &table);
    // Stops here on a wrong count, because the loop below indexes the parsed entries by the
    // expected ones.
    ASSERT_EQ(list.GetCount(), static_cast<int>(c.entries.size())) << c.what;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const OperatorEntry& e = list.Entries()[i];
      EXPECT_EQ(e.status, c.entries[i].status) << c.what;
      EXPECT_EQ(e.longName, c.entries[i].longName) << c.what;
      EXPECT_EQ(e.numericCode, c.entries[i].code) << c.what;
      EXPECT_EQ(e.displayText, c.entries[i].display) << c.what;
    }
  }
}

TEST_F(OperatorList, ANewSearchReplacesTheEntriesAndTheChoice) {
  COperatorList list;
  list.Parse("+COPS: (2,\"A\",\"A\",\"26201\"),(1,\"B\",\"B\",\"26202\")", 201, &table);
  list.SetChosen(1);
  ASSERT_NE(list.GetChosenEntry(), nullptr);
  // The choice was index 1 and the new list has one entry, so a choice carried over would point
  // past its end.
  list.Parse("+COPS: (2,\"C\",\"C\",\"26207\")", 201, &table);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetChosenEntry(), nullptr);
}

// Every digit of a network code counts: "311 48" would name no network,
// and "310 02" + "0" another one.
TEST_F(OperatorList, NetworkCodeKeys) {
  struct Case {
    const char* code;
    int model;
    const char* key;
    const char16_t* name;  // null: not in the table
  };
  // The first three digits are the country part and the rest, two or three digits, the network
  // part: 26201 becomes 262 01 and 310260 becomes 310 260. Model 140 sends each part backwards, so
  // 62210 is 622 and 10, read as 226 01. 99999 still gets a well-formed key but finds no name.
  const Case numeric[] = {
      {"26201", 201, "262 01", u"Telekom"},       {"310260", 201, "310 260", u"T-Mobile"},
      {"311480", 201, "311 480", u"Verizon"},     {"310026", 201, "310 026", u"T-Mobile 026"},
      {"62210", 140, "226 01", u"Vodafone RO"},   {"99999", 201, "999 99", nullptr},
  };
  for (const auto& c : numeric) {
    EXPECT_EQ(NumericCodeKey(c.code, c.model), c.key) << c.code;
    WString name;
    // Looks up the expected key, not the computed one, so an error in the key function does not
    // also fail the lookup.
    EXPECT_EQ(LookupNetworkName(table, c.key, name), c.name != nullptr) << c.code;
    if (c.name) {
      EXPECT_EQ(name, c.name) << c.code;
    }
  }
  // The driver's operator text: model 140 reorders, a two-digit US code is
  // found under its three-digit form.
  const Case text[] = {
      {"132 54", 140, "231 45", u"Orange SK"},
      {"310 26", 201, "310 26", u"T-Mobile"},
      {"310 410", 201, "310 410", u"AT&T"},
      {"262 02", 201, "262 02", u"Vodafone"},
  };
  for (const auto& c : text) {
    EXPECT_EQ(OperatorTextKey(c.code, c.model), c.key) << c.code;
    WString name;
    // The table has no row "310 26". The name T-Mobile shows that the lookup went to 310 260 and
    // not to 310 026, which is named T-Mobile 026.
    ASSERT_TRUE(LookupNetworkName(table, c.key, name)) << c.code;
    EXPECT_EQ(name, c.name) << c.code;
  }
}

}  // namespace
