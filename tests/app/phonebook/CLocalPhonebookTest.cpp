// The handheld side of a synchronisation: enumeration by memory, free
// locations, range checks and the shared store operations.
#include <gtest/gtest.h>

#include <functional>
#include <random>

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
  far->m_entry.SetLocation(0x10005);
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
    item->m_entry.SetLocation(location);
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

// The lookups by id, LUID and free location are kept through every way an
// item's place, LUID or deleted flag changes; each answer is checked
// against a walk over the whole store after every step.
TEST(CLocalPhonebook, LookupsFollowEveryChangeOfAnItemsPlaceLuidAndDeletedFlag) {
  CLocalPhonebook book;
  book.SetRanges(1, 6, 1, 6);
  const int32_t memories[] = {MEMORY_PHONE, MEMORY_SIM, MEMORY_CONTACT_LIST};
  const char16_t* luids[] = {nullptr, u"a", u"b", u"c"};
  std::mt19937 random(71);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto anyId = [&] { return MakeLocationId(pick(8), memories[pick(3)]); };
  auto all = [&] {
    std::vector<CPhonebookItem*> items;
    CLocalPhonebook::Position pos;
    for (book.First(pos); !book.AtEndAll(pos);) items.push_back(book.NextAll(pos));
    return items;
  };
  auto anyItem = [&]() -> CPhonebookItem* {
    auto items = all();
    return items.empty() ? nullptr : items[static_cast<size_t>(pick(static_cast<int>(items.size())))];
  };
  using Step = std::function<void(CPhonebookItem*)>;
  const std::vector<std::pair<const char*, Step>> steps = {
      {"create", [&](CPhonebookItem*) { book.Create(anyId()); }},
      {"add", [&](CPhonebookItem*) {
         auto* item = new CPhonebookItem();
         item->SetId(anyId());
         item->m_entry.SetLuid(luids[pick(4)]);
         item->SetFlag(ITEM_DELETED, pick(3) == 0);
         book.Add(item);
       }},
      {"remove", [&](CPhonebookItem* item) { book.RemoveItem(item); }},
      {"remove by id", [&](CPhonebookItem*) { book.Remove(anyId()); }},
      {"set id", [&](CPhonebookItem* item) { item->SetId(anyId()); }},
      {"entry's location", [&](CPhonebookItem* item) { item->m_entry.SetLocation(pick(8)); }},
      {"entry's memory", [&](CPhonebookItem* item) { item->m_entry.SetMemory(memories[pick(3)]); }},
      {"item's LUID", [&](CPhonebookItem* item) {
         LuidKey key{-1, luids[pick(3) + 1]};
         item->SetLuid(pick(4) ? &key : nullptr);
       }},
      {"entry's LUID", [&](CPhonebookItem* item) { item->m_entry.SetLuid(luids[pick(4)]); }},
      {"deleted flag", [&](CPhonebookItem* item) { item->SetFlag(ITEM_DELETED, pick(2)); }},
      {"entry cleared", [&](CPhonebookItem* item) { item->m_entry.Clear(); }},
      {"entry copied over", [&](CPhonebookItem* item) {
         CPhonebookEntryEx other;
         other.SetMemory(memories[pick(3)]);
         other.SetLocation(pick(8));
         other.SetLuid(luids[pick(4)]);
         item->FromEntry(&other);
       }},
      {"phone's content taken", [&](CPhonebookItem* item) {
         testsupport::FakePhoneItem phone;
         phone.entry.SetLuid(luids[pick(4)]);
         item->CopyFrom(&phone);
       }},
      {"memory cleared", [&](CPhonebookItem*) {
         book.SetMemory(memories[pick(3)]);
         book.ClearMemory();
       }},
  };
  for (int round = 0; round < 3000; ++round) {
    // Now and then a whole memory goes, as a sync's reload does.
    const size_t last = steps.size() - 1;
    const auto& [what, step] = steps[round % 40 == 39 ? last : static_cast<size_t>(pick(static_cast<int>(last)))];
    CPhonebookItem* item = anyItem();
    if (!item && std::string(what) != "create" && std::string(what) != "add") continue;
    step(item);
    SCOPED_TRACE(std::string("after ") + what + " in round " + std::to_string(round));
    const auto items = all();
    for (int32_t memory : memories) {
      for (int32_t location = 0; location < 8; ++location) {
        const int32_t id = MakeLocationId(location, memory);
        CPhonebookItem *first = nullptr, *live = nullptr;
        for (CPhonebookItem* i : items) {
          if (i->GetId() != id) continue;
          if (!first) first = i;
          if (!live && !i->GetFlag(ITEM_DELETED)) live = i;
        }
        ASSERT_EQ(book.FindById(id), first) << id;
        ASSERT_EQ(book.FindAt(memory, location), live ? live : first) << id;
      }
      book.SetMemory(memory);
      int32_t first = 0, last = 0;
      book.GetRange(memory, first, last);
      auto holds = [&](int32_t location, bool liveOnly) {
        for (CPhonebookItem* i : items)
          if (i->m_entry.GetMemory() == memory && i->m_entry.GetLocation() == location &&
              !(liveOnly && i->GetFlag(ITEM_DELETED)))
            return true;
        return false;
      };
      int32_t free = first;
      while (free <= last && holds(free, true)) ++free;
      ASSERT_EQ(book.GetFreeId(), free <= last ? MakeLocationId(free, memory) : -1) << memory;
      int32_t unheld = first;
      while (unheld <= last && holds(unheld, false)) ++unheld;
      ASSERT_EQ(book.GetUnheldId({}), unheld <= last ? MakeLocationId(unheld, memory) : -1) << memory;
      if (memory != MEMORY_CONTACT_LIST) {
        int32_t parking = last + 1;
        while (holds(parking, false)) ++parking;
        ASSERT_EQ(book.GetParkingId(), MakeLocationId(parking, memory)) << memory;
      }
    }
    for (const char16_t* luid : luids) {
      if (!luid) continue;
      CPhonebookItem* first = nullptr;
      for (CPhonebookItem* i : items)
        if (!first && i->m_entry.GetLuid() && std::u16string(i->m_entry.GetLuid()) == luid) first = i;
      LuidKey key{-1, luid};
      ASSERT_EQ(book.FindByLuid(&key), first);
    }
  }
}

}  // namespace
