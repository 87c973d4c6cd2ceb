// The last-used numbers against the registry they live in.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "app/common/CLastUsedNumbers.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/DevicePath.h"

using platform::WString;

namespace {

constexpr const char16_t* kKey = u"Software\\Test\\LastUsed";

struct Pair {
  const char16_t* name;
  const char16_t* number;
};

std::vector<WString> Items(CLastUsedNumbers& l) {
  std::vector<WString> out;
  l.FillStringArray(out);
  return out;
}

class LastUsed : public ::testing::Test {
 protected:
  void SetUp() override { dRegKey::deleteKey(kKey); }
};

TEST_F(LastUsed, AddRules) {
  struct Case {
    const char* what;
    std::vector<Pair> adds;
    std::vector<WString> expected;
  };
  const Case cases[] = {
      {"most recent first", {{u"A", u"1"}, {u"B", u"2"}, {nullptr, u"3"}}, {u"3", u"B(2)", u"A(1)"}},
      {"third moves to the front with its name",
       {{u"A", u"1"}, {u"B", u"2"}, {u"C", u"3"}, {nullptr, u"1"}},
       {u"A(1)", u"C(3)", u"B(2)"}},
      {"a stored name that is the number takes the new one", {{u"5", u"5"}, {u"Eve", u"5"}}, {u"Eve(5)"}},
      {"name equal to the number shows the number", {{u"77", u"77"}}, {u"77"}},
      {"nothing to add", {{nullptr, u""}, {u"", u""}}, {}},
  };
  for (const auto& c : cases) {
    dRegKey::deleteKey(kKey);
    CLastUsedNumbers l(kKey);
    for (const auto& a : c.adds) l.Add(a.name, a.number);
    EXPECT_EQ(Items(l), c.expected) << c.what;
    // A send's recipients all at once, as written once.
    dRegKey::deleteKey(kKey);
    CNameNumberArray recipients;
    for (const auto& a : c.adds) recipients.Add(NameNumber{a.name ? a.name : u"", a.number});
    CLastUsedNumbers batch(kKey);
    batch.AddAll(recipients);
    CLastUsedNumbers stored(kKey);
    EXPECT_EQ(Items(stored), c.expected) << c.what << ", all at once";
  }
}

// A send to ten recipients writes the list once: the registry's log grows
// by far less than ten adds one after another make it grow.
TEST_F(LastUsed, ASendsRecipientsAreWrittenInOneGo) {
  const std::string log = platform::KalumoHome() + "/registry.db-wal";
  CNameNumberArray first, second;
  for (int i = 0; i < 10; ++i) {
    first.Add(NameNumber{u"", platform::FormatText(u"+4917%d", i)});
    second.Add(NameNumber{u"", platform::FormatText(u"+4917%d0", i)});
  }
  CLastUsedNumbers one(kKey);
  one.Add(u"Warm", u"1");  // the key and its first values exist
  auto grown = [&](const std::function<void()>& write) {
    const auto before = std::filesystem::file_size(log);
    write();
    return std::filesystem::file_size(log) - before;
  };
  const auto apart = grown([&] {
    for (const NameNumber& r : first) one.Add(nullptr, r.number.c_str());
  });
  const auto together = grown([&] { one.AddAll(second); });
  EXPECT_LT(together * 3, apart);
  EXPECT_EQ(one.GetNumber(0), u"+491790");
  EXPECT_EQ(one.GetCount(), 20);
}

TEST_F(LastUsed, FullListDropsTheOldestAndKeepsTwenty) {
  CLastUsedNumbers l(kKey);
  for (int i = 0; i < 25; ++i) l.Add(nullptr, platform::FormatText(u"%d", i).c_str());
  EXPECT_EQ(l.GetCount(), 20);
  EXPECT_EQ(l.GetNumber(0), u"24");
  EXPECT_EQ(l.GetNumber(19), u"5");
  CLastUsedNumbers again(kKey);
  again.Load();
  EXPECT_EQ(again.GetCount(), 20);
  EXPECT_EQ(again.GetNumber(19), u"5");
}

// Two windows hold instances at once: neither loses the other's numbers,
// whichever closes last.
TEST_F(LastUsed, InstancesDoNotOverwriteEachOther) {
  auto* dialer = new CLastUsedNumbers(kKey);
  auto* sms = new CLastUsedNumbers(kKey);
  dialer->Add(u"A", u"1");
  sms->Add(u"B", u"2");
  dialer->Add(u"C", u"3");
  delete sms;
  delete dialer;
  CLastUsedNumbers l(kKey);
  EXPECT_EQ(Items(l), (std::vector<WString>{u"C(3)", u"B(2)", u"A(1)"}));
}

TEST_F(LastUsed, ReadStopsAtTheFirstMissingValue) {
  {
    dRegKey key(kKey);
    key.setString(u"LastUsed00Name", u"A");
    key.setString(u"LastUsed00Number", u"1");
    key.setString(u"LastUsed01Number", u"2");  // no name: the list ends here
    key.setString(u"LastUsed02Name", u"C");
    key.setString(u"LastUsed02Number", u"3");
  }
  CLastUsedNumbers l(kKey);
  EXPECT_EQ(Items(l), std::vector<WString>{u"A(1)"});
}

}  // namespace
