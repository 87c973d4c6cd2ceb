// The handheld side of a synchronisation: enumeration by memory, free
// locations, range checks and the shared store operations.
#include <gtest/gtest.h>

#include "app/phonebook/CLocalPhonebook.h"
#include "tests/app/phonebook/SyncFakes.h"

namespace {

CPhonebookItem* Put(CLocalPhonebook& book, int32_t id, const char16_t* name, bool deleted = false) {
  auto* item = static_cast<CPhonebookItem*>(book.Create(id));
  item->m_entry.SetName(name);
  if (deleted) item->SetFlag(ITEM_DELETED, 1);
  return item;
}

std::vector<std::u16string> Names(CLocalPhonebook& book) {
  std::vector<std::u16string> out;
  book.BeginEnum();
  while (!book.AtEnd()) out.emplace_back(static_cast<CPhonebookItem*>(book.Next())->m_entry.GetName());
  return out;
}

TEST(CLocalPhonebook, EnumeratesTheCurrentMemoryAndSurvivesRemovingTheLastReturned) {
  CLocalPhonebook book;
  Put(book, 0x20001, u"sim1");
  Put(book, 0x10001, u"phone1");
  Put(book, 0x20002, u"sim2");
  Put(book, 7, u"contact7");
  EXPECT_EQ(Names(book), (std::vector<std::u16string>{u"sim1", u"sim2"}));  // SIM at construction
  book.SetMemory(MEMORY_PHONE);
  EXPECT_EQ(Names(book), (std::vector<std::u16string>{u"phone1"}));

  book.SetMemory(MEMORY_SIM);
  book.BeginEnum();
  CLocalItem* first = book.Next();
  book.RemoveItem(first);
  ASSERT_FALSE(book.AtEnd());
  EXPECT_EQ(book.Next()->GetId(), 0x20002);
  EXPECT_TRUE(book.AtEnd());

  book.ClearMemory();
  EXPECT_TRUE(Names(book).empty());
  EXPECT_EQ(book.Count(), 2u);  // other memories untouched
  EXPECT_NE(book.FindById(7), nullptr);
  book.Remove(7);
  EXPECT_EQ(book.FindById(7), nullptr);
}

TEST(CLocalPhonebook, FreeIdsByMemory) {
  struct Case {
    const char* what;
    int32_t memory;
    std::vector<std::pair<int32_t, bool>> items;  // location, deleted
    int32_t phoneLast;
    int32_t expected;
  } cases[] = {
      {"deleted items free their location", MEMORY_SIM, {{1, false}, {2, false}, {4, false}, {3, true}}, 1000, 0x20003},
      {"the last location counts", MEMORY_PHONE, {{1, false}, {2, false}}, 3, 0x10003},
      {"a full range", MEMORY_PHONE, {{1, false}, {2, false}, {3, false}}, 3, -1},
      {"the contact list starts at 0", MEMORY_CONTACT_LIST, {{1, false}}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLocalPhonebook book;
    book.SetRanges(1, c.phoneLast, 1, 200);
    book.SetMemory(c.memory);
    for (auto [location, deleted] : c.items) Put(book, MakeLocationId(location, c.memory), u"x", deleted);
    EXPECT_EQ(book.GetFreeId(), c.expected);
  }
}

TEST(CLocalPhonebook, TheContactListHasRoomBeyondAThousandAndNeverTakesAnotherMemorysIds) {
  CLocalPhonebook book;
  book.SetMemory(MEMORY_CONTACT_LIST);
  for (int32_t i = 0; i <= 1001; ++i) Put(book, i, u"c");
  EXPECT_EQ(book.GetFreeId(), 1002);

  // A data-file item at plain location 0x10005 would read as phone
  // memory location 5: it moves to a free location instead.
  auto* far = new CPhonebookItem;
  far->m_entry.SetMemory(MEMORY_CONTACT_LIST);
  far->m_entry.m_nLocation = 0x10005;
  ASSERT_TRUE(book.AddChecked(far));
  EXPECT_EQ(far->GetId(), 1002);
  EXPECT_EQ(far->m_entry.GetMemory(), MEMORY_CONTACT_LIST);
}

TEST(CLocalPhonebook, AddCheckedKeepsEntriesOutsideTheRangesButNoUnusableLocation) {
  CLocalPhonebook book;
  book.SetRanges(1, 1000, 1, 200);
  auto make = [](int32_t memory, int32_t location) {
    auto* item = new CPhonebookItem;
    item->m_entry.SetMemory(memory);
    item->m_entry.m_nLocation = location;
    return item;
  };
  // The ranges may be another phone's: a stored entry beyond them stays.
  for (auto [memory, location, ok] : {std::tuple{MEMORY_PHONE, 1200, true}, {MEMORY_PHONE, 0x10000, false},
                                      {MEMORY_PHONE, -1, false}, {MEMORY_SIM, 250, true},
                                      {MEMORY_SIM, 200, true}, {MEMORY_CONTACT_LIST, 5000, true}}) {
    CPhonebookItem* item = make(memory, location);
    bool added = book.AddChecked(item);
    EXPECT_EQ(added, ok) << memory << "/" << location;
    if (!added) delete item;
  }
  EXPECT_EQ(book.Count(), 4u);
}

TEST(CLocalPhonebook, FindByLuidAndMergeByLuid) {
  CLocalPhonebook book;
  book.SetMemory(MEMORY_CONTACT_LIST);
  CPhonebookItem* a = Put(book, 0, u"a");
  a->m_entry.SetLuid(u"L1");
  Put(book, 1, u"no luid");
  LuidKey key{-1, u"L1"}, other{-1, u"l1"}, empty{-1, u""};
  EXPECT_EQ(book.FindByLuid(&key), a);
  EXPECT_EQ(book.FindByLuid(&other), nullptr);  // case counts
  EXPECT_EQ(book.FindByLuid(&empty), nullptr);  // items without LUID never match

  testsupport::FakePhoneItem phone;
  phone.entry.SetName(u"from phone");
  phone.entry.SetLuid(u"L2");
  CLocalItem* made = book.MergeByLuid(&phone);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetId(), 2);
  EXPECT_EQ(made->GetFlag(ITEM_TOUCHED), 0);
  EXPECT_EQ(std::u16string(made->GetLuid()->text), u"L2");
  phone.entry.SetName(u"renamed");
  EXPECT_EQ(book.MergeByLuid(&phone), made);
  EXPECT_EQ(std::u16string(static_cast<CPhonebookItem*>(made)->m_entry.GetName()), u"renamed");

  // A full memory makes no item and says so with null.
  CLocalPhonebook full;
  full.SetRanges(1, 1, 1, 1);
  full.SetMemory(MEMORY_SIM);
  Put(full, 0x20001, u"only");
  phone.entry.SetLuid(u"L3");
  EXPECT_EQ(full.MergeByLuid(&phone), nullptr);
  EXPECT_EQ(full.Count(), 1u);
}

TEST(CLocalPhonebook, UpdateFromTakesTheLocationOrMakesIt) {
  CLocalPhonebook book;
  CPhonebookItem* old = Put(book, 0x20003, u"old");
  testsupport::FakePhoneItem phone;
  phone.SetId(0x20003);
  phone.entry.SetName(u"new");
  EXPECT_EQ(book.UpdateFrom(&phone), old);
  EXPECT_EQ(std::u16string(old->m_entry.GetName()), u"new");
  EXPECT_EQ(old->GetFlag(ITEM_TOUCHED), 1);
  phone.SetId(0x20009);
  CLocalItem* made = book.UpdateFrom(&phone);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetId(), 0x20009);
}

}  // namespace
