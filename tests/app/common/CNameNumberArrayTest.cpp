#include "app/common/CNameNumberArray.h"

#include <gtest/gtest.h>

TEST(NameNumber, DisplayTextShowsTheNumberBesideAName) {
  struct Case {
    const char16_t* name;
    const char16_t* number;
    const char16_t* shown;
  } cases[] = {
      {u"Anna", u"+491701234", u"Anna(+491701234)"},
      {u"", u"0815", u"0815"},
      {u"Bo", u"", u"Bo()"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ((NameNumber{c.name, c.number}.GetDisplayText()), c.shown);
}

TEST(CNameNumberArray, SettingPastTheEndGrowsAndEditsStayInRange) {
  CNameNumberArray list;
  EXPECT_EQ(list.Add({u"A", u"1"}), 0);
  list.SetAtGrow(3, {u"D", u"4"});
  ASSERT_EQ(list.GetSize(), 4);
  EXPECT_EQ(list[1], NameNumber{});
  EXPECT_EQ(list[3].number, u"4");
  list.SetAtGrow(1, {u"B", u"2"});
  list.SetAtGrow(-1, {u"X", u"9"});  // ignored
  EXPECT_EQ(list.GetSize(), 4);

  list.InsertAt(0, {u"Top", u"0"});
  list.InsertAt(99, {u"End", u"5"});  // clamped to the end
  list.RemoveAt(3);                   // the empty pair
  list.RemoveAt(-1);
  list.RemoveAt(99);
  std::vector<std::u16string> names;
  for (const NameNumber& n : list) names.push_back(n.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Top", u"A", u"B", u"D", u"End"}));

  CNameNumberArray more;
  more.Append(list);
  more.Append(list);
  EXPECT_EQ(more.GetSize(), 10);
  EXPECT_EQ(more[5], list[0]);
  more.RemoveAll();
  EXPECT_TRUE(more.IsEmpty());
}
