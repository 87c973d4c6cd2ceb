// How the FBUS driver turns the library's entries into phonebook records and
// back: main number, item caps, the unique-subtype rule, what a write sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/models/Dorsan_Nokia.h"
#include "tests/platform/fbus/FbusTestPhone.h"

namespace {

// Checks how FbusPhonebookEntry and PhonebookRecord are turned into each other, and how number
// items get distinct subtypes, by calling the driver's static methods directly, with no phone or
// library. EntryOf builds an entry from type and text pairs for the read tests. SubsOf turns an
// entry back into such pairs, so that the write test compares types, texts and order in one go.
FbusPhonebookEntry EntryOf(const std::vector<std::pair<int32_t, std::u16string>>& subs) {
  FbusPhonebookEntry entry{};
  entry.memory = kFbusMemoryPhone;
  entry.location = 7;
  for (const auto& [type, text] : subs) {
    // The type goes in before count moves on in the next line, so type and text land in the same
    // sub-entry.
    entry.entries[entry.count].type = type;
    fbustest::SetText(entry.entries[entry.count++], text);
  }
  return entry;
}

TEST(Dorsan07Record, MainNumberIsTheFirstGeneralOrElseTheLastNumber) {
  // Each number's text names its position, so main tells which one won. In mobile, general, work
  // the general at position 1 beats the later work number; mobile, work has no general, so the
  // last one, again "n1", is taken.
  struct Case {
    std::vector<int32_t> types;
    std::string main;
  } cases[] = {
      {{FBUS_NUMBER_MOBILE, FBUS_NUMBER_GENERAL}, "n1"},
      {{FBUS_NUMBER_MOBILE, FBUS_NUMBER_GENERAL, FBUS_NUMBER_WORK}, "n1"},
      {{FBUS_NUMBER_GENERAL, FBUS_NUMBER_GENERAL}, "n0"},
      {{FBUS_NUMBER_MOBILE, FBUS_NUMBER_WORK}, "n1"},
      {{FBUS_NUMBER_HOME}, "n0"},
      {{FBUS_TEXT_EMAIL}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int32_t, std::u16string>> subs;
    for (size_t i = 0; i < c.types.size(); ++i) subs.emplace_back(c.types[i], u"n" + std::u16string(1, u'0' + i));
    PhonebookRecord record{};
    // The e-mail case has no number and expects an empty string, so the conversion has to clear
    // what the field held before.
    std::strcpy(record.number, "stale");
    Dorsan_Nokia::EntryToRecord(EntryOf(subs), record);
    EXPECT_EQ(std::string(record.number), c.main) << c.types.size();
    EXPECT_EQ(record.location, 7);
  }
}

// Eleven sub-entries give eight items: the name and the caller group go to fields of their own,
// and type 11 is dropped without leaving a gap.
TEST(Dorsan07Record, EverySubEntryTypeBecomesItsField) {
  FbusPhonebookEntry entry = EntryOf({{FBUS_NAME, std::u16string(60, u'N')},
                                      {FBUS_NUMBER_GENERAL, u"1"},
                                      {FBUS_NUMBER_MOBILE, u"2"},
                                      {FBUS_NUMBER_WORK, u"3"},
                                      {FBUS_NUMBER_FAX, u"4"},
                                      {FBUS_NUMBER_HOME, u"5"},
                                      {FBUS_TEXT_NOTE, std::u16string(40, u'\u20ac')},
                                      {FBUS_TEXT_POSTAL, u"street"},
                                      {11, u"unused"},
                                      {FBUS_TEXT_URL, u"url"}});
  // Added by hand because the group is a number, not text: it sits in text[1], with text[0] left
  // zero.
  entry.entries[entry.count].type = FBUS_CALLER_GROUP;
  entry.entries[entry.count++].text[1] = 3;
  PhonebookRecord record{};
  Dorsan_Nokia::EntryToRecord(entry, record);
  // The name went in with 60 units and is cut to 50.
  EXPECT_EQ(std::u16string(record.name), std::u16string(50, u'N'));
  EXPECT_EQ(record.group, 3);
  ASSERT_EQ(record.itemCount, 8);
  // Items keep the order of the sub-entries. The note becomes PBI_TEXT10, the postal address
  // PBI_TEXT9 and the URL PBI_TEXT19, all with the general subtype.
  const std::pair<int32_t, int32_t> kinds[] = {{PBI_NUMBER, PBN_GENERAL}, {PBI_NUMBER, PBN_MOBILE},
                                               {PBI_NUMBER, PBN_WORK},    {PBI_NUMBER, PBN_FAX},
                                               {PBI_NUMBER, PBN_HOME},    {PBI_TEXT10, PBN_GENERAL},
                                               {PBI_TEXT9, PBN_GENERAL},  {PBI_TEXT19, PBN_GENERAL}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(record.items[i].kind, kinds[i].first) << i;
    EXPECT_EQ(record.items[i].subtype, kinds[i].second) << i;
  }
  EXPECT_STREQ(record.items[4].text, "5");
  // Texts go to the wide field, so the euro signs survive; 40 of them are cut to 30.
  EXPECT_EQ(std::u16string(record.items[5].wtext), std::u16string(30, u'\u20ac'));
}

TEST(Dorsan07Record, ReadTakesNoMoreThanTheRecordsHold) {
  // More sub-entries than the library's record has room for, and more
  // numbers than the phonebook record has items: neither overruns.
  std::vector<std::pair<int32_t, std::u16string>> subs;
  for (int i = 0; i < 26; ++i) subs.emplace_back(FBUS_NUMBER_MOBILE, std::u16string(70, u'9'));
  FbusPhonebookEntry entry = EntryOf(subs);
  // The count claims more than the 26 sub-entries filled in, so the reader has to stop at the
  // array's own size and not trust count.
  entry.count = 40;
  PhonebookRecord record{};
  Dorsan_Nokia::EntryToRecord(entry, record);
  EXPECT_EQ(record.itemCount, int32_t(kPbItemCount));
  // The same 70 digits are cut to 60 in an item but to 48 in the main number, which is the shorter
  // field.
  EXPECT_EQ(std::string(record.items[7].text), std::string(60, '9'));
  EXPECT_EQ(std::string(record.number), std::string(48, '9'));
}

TEST(Dorsan07Record, NumbersGetSubtypesOfTheirOwn) {
  constexpr int32_t G = PBN_GENERAL, M = PBN_MOBILE, H = PBN_HOME, W = PBN_WORK, F = PBN_FAX;
  // The first holder of a subtype keeps it, and a repeat takes the first free one of mobile, home,
  // work, fax, general. Subtypes of later items count as taken: in M, M, H the second item can't
  // have home, so it gets work.
  struct Case {
    std::vector<int32_t> in, out;
  } cases[] = {
      {{M, M}, {M, H}},
      {{M, M, H}, {M, W, H}},
      {{M, M, H, W}, {M, F, H, W}},
      {{M, M, H, W, F}, {M, G, H, W, F}},
      {{G, G}, {G, M}},
      {{G, M}, {G, M}},
      {{H, H}, {H, M}},
      {{W, F, H}, {W, F, H}},
  };
  for (const auto& c : cases) {
    PhonebookRecord record{};
    // One more than the numbers, so that the e-mail item behind them is part of what the method
    // walks.
    record.itemCount = int32_t(c.in.size()) + 1;
    for (size_t i = 0; i < c.in.size(); ++i) record.items[i] = {PBI_NUMBER, c.in[i], {}};
    record.items[c.in.size()] = {PBI_EMAIL, 0, {}};
    Dorsan_Nokia::MakeSubtypesUnique(record);
    std::vector<int32_t> out;
    for (size_t i = 0; i < c.in.size(); ++i) out.push_back(record.items[i].subtype);
    EXPECT_EQ(out, c.out) << "case of " << c.in.size();
    EXPECT_EQ(record.items[c.in.size()].subtype, 0);  // texts keep theirs
  }
}

std::vector<std::pair<int32_t, std::u16string>> SubsOf(const FbusPhonebookEntry& entry) {
  std::vector<std::pair<int32_t, std::u16string>> out;
  for (int32_t i = 0; i < entry.count; ++i) out.emplace_back(entry.entries[i].type, fbustest::GetText(entry.entries[i]));
  return out;
}

TEST(Dorsan07Record, WriteSendsWhatEachMemoryHolds) {
  PhonebookRecord record{};
  // Eight bytes are three UTF-16 units and the terminator; the copies into wtext below count the
  // same way.
  std::memcpy(record.name, u"Ann", 8);
  std::strcpy(record.number, "+111");
  record.location = 4;
  using Subs = std::vector<std::pair<int32_t, std::u16string>>;

  // The SIM: name and main number only.
  record.memory = MEM_SM;
  record.itemCount = 1;
  // This number must not show up in the SIM entry, which takes record.number and sends it as
  // general whatever the item says.
  record.items[0] = {PBI_NUMBER, PBN_WORK, {}};
  std::strcpy(record.items[0].text, "222");
  FbusPhonebookEntry entry{};
  Dorsan_Nokia::RecordToEntry(record, entry);
  EXPECT_EQ(entry.memory, kFbusMemorySim);
  EXPECT_EQ(entry.location, 4);
  EXPECT_EQ(SubsOf(entry), (Subs{{FBUS_NAME, u"Ann"}, {FBUS_NUMBER_GENERAL, u"+111"}}));

  // The phone memory without items keeps its number.
  record.memory = MEM_ME;
  record.itemCount = 0;
  // The entry is used again without clearing it. Two sub-entries are expected once more, so the
  // conversion has to start its count afresh and not append.
  Dorsan_Nokia::RecordToEntry(record, entry);
  EXPECT_EQ(entry.memory, kFbusMemoryPhone);
  EXPECT_EQ(SubsOf(entry), (Subs{{FBUS_NAME, u"Ann"}, {FBUS_NUMBER_GENERAL, u"+111"}}));

  // With items, the items (a count beyond the array is capped).
  record.itemCount = 1000;
  // 77 is no known subtype; its number, "5", is expected to go out as general.
  const int32_t subtypes[] = {PBN_HOME, PBN_MOBILE, PBN_FAX, PBN_WORK, PBN_GENERAL, 77};
  for (int i = 0; i < 6; ++i) {
    record.items[i] = {PBI_NUMBER, subtypes[i], {}};
    record.items[i].text[0] = char('0' + i);
  }
  record.items[6] = {PBI_EMAIL, 0, {}};
  std::memcpy(record.items[6].wtext, u"e@x", 8);
  record.items[7] = {PBI_TEXT9, 0, {}};
  std::memcpy(record.items[7].wtext, u"st", 6);
  record.group = 2;
  Dorsan_Nokia::RecordToEntry(record, entry);
  // Name first, then the items in their order, then the group, which is sent now that it isn't
  // zero. The main number "+111" is missing because the items replace it.
  Subs want = {{FBUS_NAME, u"Ann"},         {FBUS_NUMBER_HOME, u"0"},    {FBUS_NUMBER_MOBILE, u"1"},
               {FBUS_NUMBER_FAX, u"2"},     {FBUS_NUMBER_WORK, u"3"},    {FBUS_NUMBER_GENERAL, u"4"},
               {FBUS_NUMBER_GENERAL, u"5"}, {FBUS_TEXT_EMAIL, u"e@x"},   {FBUS_TEXT_POSTAL, u"st"},
               {FBUS_CALLER_GROUP, u"\x02"}};
  EXPECT_EQ(SubsOf(entry), want);

  // A deleted record is written as an entry without sub-entries, although its name and items are
  // still filled in.
  record.deleted = 1;
  Dorsan_Nokia::RecordToEntry(record, entry);
  EXPECT_EQ(entry.count, 0);
}

}  // namespace
