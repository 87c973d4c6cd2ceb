// The dialer's small stores: speed dial, prefix, options and a contact's
// numbers, against the registry they live in.
#include <gtest/gtest.h>

#include <vector>

#include "app/dialer/CContactNumbers.h"
#include "app/dialer/CDialPrefix.h"
#include "app/dialer/CDialerFlagSetting.h"
#include "app/dialer/CSpeedDialList.h"
#include "app/dialer/DialerRegistry.h"
#include "app/common/COutlookContact.h"
#include "drivers/core/dRegKey.h"

using platform::WString;

namespace {

TEST(SpeedDial, RoundTripThroughTheRegistryAndEdits) {
  dRegKey::deleteKey(kSpeedDialKey);
  {
    CSpeedDialList list;
    EXPECT_EQ(list.GetCount(), 0);
    list.Add(u"Home", u"0301234");
    list.Add(u"Office", u"0407777");
    list.Add(u"Gone", u"1");
    EXPECT_TRUE(list.Remove(2));
    EXPECT_FALSE(list.Remove(5));
    EXPECT_TRUE(list.Replace(1, u"Work", u"0408888"));
  }
  CSpeedDialList list;
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(1)->name, u"Work");
  EXPECT_EQ(list.GetAt(1)->number, u"0408888");
  list.SetCurrent(0);
  EXPECT_EQ(list.GetCurrent()->number, u"0301234");
  list.SetCurrent(7);
  EXPECT_EQ(list.GetCurrent(), nullptr);
}

TEST(SpeedDial, CountBeyondTheStoredPairsGivesEmptyEntries) {
  dRegKey::deleteKey(kSpeedDialKey);
  {
    dRegKey key(kSpeedDialKey);
    key.setDword(u"sdcount", 2);
    key.setString(u"LastUsed00Name", u"A");
    key.setString(u"LastUsed00Number", u"1");
  }
  CSpeedDialList list;
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(1)->name, u"");
  EXPECT_EQ(list.GetAt(1)->number, u"");
}

TEST(DialPrefix, InUseRulesAndRegistry) {
  dRegKey::deleteKey(kPrefixKey);
  {
    CDialPrefix p;
    EXPECT_FALSE(p.IsUsed());
    EXPECT_EQ(p.Apply(u"123"), u"123");
    p.SetPrefix(u"0");
    EXPECT_TRUE(p.IsUsed());
    EXPECT_EQ(p.Apply(u"301234"), u"0301234");
  }
  {
    CDialPrefix p;
    EXPECT_TRUE(p.IsUsed());
    EXPECT_EQ(p.GetPrefix(), u"0");
    p.SetPrefix(u"");
    EXPECT_EQ(p.Apply(u"5"), u"5");
  }
  // Not in use: "Used" 0 and the old text kept in the registry, not read.
  dRegKey key(kPrefixKey);
  uint32_t used = 9;
  key.getDword(u"Used", &used);
  EXPECT_EQ(used, 0u);
  WString text;
  EXPECT_TRUE(ReadRegString(key, u"PrefixNumber", text));
  EXPECT_EQ(text, u"0");
  CDialPrefix p;
  EXPECT_FALSE(p.IsUsed());
  EXPECT_EQ(p.GetPrefix(), u"");
}

TEST(DialerOptions, FlagsReadNonZeroAsOnAndWriteOneOrZero) {
  WriteRegDword(kHeadsetKey, u"handset", 7);
  {
    CHeadsetSetting headset;
    CKeyToneSetting tone;  // missing: off
    EXPECT_TRUE(headset.Get());
    EXPECT_FALSE(tone.Get());
    tone.Set(true);
  }
  EXPECT_EQ(ReadRegDword(kHeadsetKey, u"handset"), 1u);
  EXPECT_EQ(ReadRegDword(kKeyToneKey, u"tone"), 1u);
}

COutlookContact Contact(const char16_t* first, const char16_t* last, std::vector<std::pair<int, const char16_t*>> numbers) {
  COutlookContact c;
  c.Set(COutlookContact::FIRST_NAME, first);
  c.Set(COutlookContact::LAST_NAME, last);
  for (auto& [pos, n] : numbers) c.Set(pos, n);
  return c;
}

TEST(ContactNumbers, NumbersInOrderWithLabels) {
  CContactNumbers n;
  n.LoadFromContact(Contact(u"Ann", u"Lee",
                            {{COutlookContact::PAGER, u"5"}, {COutlookContact::MOBILE, u"1"}, {COutlookContact::BUSINESS, u"3"}}));
  ASSERT_EQ(n.GetCount(), 3);
  EXPECT_EQ(n.Entries()[0].labelledNumber, u"M:1");
  EXPECT_EQ(n.Entries()[1].labelledNumber, u"O:3");
  EXPECT_EQ(n.Entries()[2].kind, u"Pager");
  EXPECT_EQ(n.GetDisplayName(0), u"Ann Lee");
  EXPECT_EQ(n.GetDisplayName(1), u"Lee Ann");

  CContactNumbers fax;
  COutlookContact c = Contact(u"", u"", {{COutlookContact::BUSINESS_FAX, u"9"}});
  c.Set(COutlookContact::COMPANY, u"Acme");
  fax.LoadFromContact(c);
  ASSERT_EQ(fax.GetCount(), 1);
  EXPECT_EQ(fax.GetCurrent()->labelledNumber, u"F:9");
  EXPECT_EQ(fax.GetPosition(), 1);
  EXPECT_EQ(fax.GetDisplayName(0), u"Acme");
}

TEST(ContactNumbers, CycleMovesChoiceAndHighlightRow) {
  struct Step {
    bool forward;
    int chosen, position;
  };
  struct Case {
    int count;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {3, {{true, 1, 2}, {true, 2, 3}, {true, 0, 3}, {false, 2, 2}, {false, 1, 1}, {false, 0, 1}}},
      {2, {{true, 1, 2}, {false, 0, 1}, {false, 1, 2}}},
      {1, {{true, 0, 1}, {false, 0, 1}}},
  };
  const int kPositions[] = {COutlookContact::MOBILE, COutlookContact::HOME, COutlookContact::BUSINESS};
  for (const auto& c : cases) {
    std::vector<std::pair<int, const char16_t*>> numbers;
    for (int i = 0; i < c.count; ++i) numbers.push_back({kPositions[i], u"1"});
    CContactNumbers n;
    n.LoadFromContact(Contact(u"A", u"", numbers));
    for (const auto& s : c.steps) {
      n.Cycle(s.forward);
      EXPECT_EQ(n.GetChosen(), s.chosen) << c.count;
      EXPECT_EQ(n.GetPosition(), s.position) << c.count;
    }
  }
}

}  // namespace
