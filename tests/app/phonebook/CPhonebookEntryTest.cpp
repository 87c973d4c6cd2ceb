#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/CPhonebookItem.h"

using platform::WString;

namespace {

WString Str(const char16_t* s) { return s ? WString(s) : WString(u"<null>"); }

TEST(CPhonebookEntry, EmptyTextIsAbsentAndComparesEqual) {
  CPhonebookEntryEx a, b;
  a.SetNote(u"");
  a.SetName(u"");
  EXPECT_EQ(a.GetNote(), nullptr);
  EXPECT_EQ(a.GetName(), nullptr);
  EXPECT_EQ(a.Compare(b), 0);
  a.SetName(u"Ann");
  EXPECT_EQ(a.Compare(b), 1);
  EXPECT_EQ(b.Compare(a), -1);
  b.SetName(u"ANN");  // without case
  EXPECT_EQ(a.Compare(b), 0);
}

TEST(CPhonebookEntry, FieldsOutsideTheComparisonDoNotMakeADifference) {
  CPhonebookEntryEx a, b;
  a.SetName(u"X");
  b.SetName(u"X");
  a.SetLuid(u"luid-1");
  a.m_nOutlookOid = 42;
  a.m_nPreferredKind = NUMBER_MOBILE;
  a.m_phoneBlock[3] = 7;
  a.SetExtraText(u"extra");
  uint8_t block[kExtraBlockBytes] = {1};
  a.SetExtraBlock(block);
  a.m_nReservedFlag = 1;
  EXPECT_EQ(a.Compare(b), 0);
  a.m_nGroup = 2;
  EXPECT_NE(a.Compare(b), 0);
}

TEST(CPhonebookEntry, BlobsOfDifferentLengthCompareSafely) {
  CPhonebookEntryEx a, b;
  const uint8_t longer[] = {1, 2, 3, 4, 5, 6, 7, 8};
  a.SetBlob(longer, 8);
  b.SetBlob(longer, 2);  // a prefix of a's block
  EXPECT_EQ(a.Compare(b), 1);
  EXPECT_EQ(b.Compare(a), -1);
  b.SetBlob(longer, 8);
  EXPECT_EQ(a.Compare(b), 0);
  b.SetBlob(nullptr, 0);
  EXPECT_EQ(a.Compare(b), 1);
}

TEST(CPhonebookEntry, CopyCarriesEverythingButTheCacheAndClearKeepsKind) {
  CPhonebookEntryEx a;
  a.SetName(u"N");
  a.SetFirstName(u"F");
  a.SetMemory(MEMORY_CONTACT_LIST);
  a.SetGeneralNumber(u"1");
  a.SetMobileNumber(u"2");
  a.SetWorkNumber(u"3");
  a.SetFaxNumber(u"4");
  a.SetHomeNumber(u"5");
  a.SetNote(u"note");
  a.SetAddress(u"addr");
  a.SetEmail(u"e@x");
  a.SetExtraText(u"xt");
  a.SetCompany(u"Co");
  a.SetTitle(u"Dr");
  a.SetLuid(u"L");
  a.m_nGroup = 3;
  a.SetLocation(9);
  a.m_nOutlookOid = 77;
  a.m_nReservedNumber = 5;
  a.m_nReservedFlag = 1;
  a.m_nPreferredKind = NUMBER_FAX;
  a.m_phoneBlock[31] = 0xAB;
  uint8_t block[kExtraBlockBytes] = {9};
  a.SetExtraBlock(block);
  const uint8_t blob[] = {1, 2, 3};
  a.SetBlob(blob, 3);
  a.SetDisplayName(u"cache");
  a.SetLegacyNumber(u"legacy");

  CPhonebookEntryEx b;
  b.CopyFrom(a);
  EXPECT_EQ(b.Compare(a), 0);
  EXPECT_EQ(Str(b.GetLuid()), u"L");
  EXPECT_EQ(b.m_nOutlookOid, 77);
  EXPECT_EQ(b.m_nReservedFlag, 1);
  EXPECT_EQ(Str(b.GetExtraText()), u"xt");
  ASSERT_NE(b.GetExtraBlock(), nullptr);
  EXPECT_EQ(b.GetExtraBlock()[0], 9);
  EXPECT_EQ(b.m_phoneBlock[31], 0xAB);
  // The copy's texts are its own: the original's later edits stay out.
  a.SetName(u"Changed");
  a.SetNote(nullptr);
  EXPECT_EQ(Str(b.GetName()), u"N");
  EXPECT_EQ(Str(b.GetNote()), u"note");
  EXPECT_EQ(b.GetLegacyNumber(), nullptr);
  EXPECT_EQ(Str(b.GetPreferredNumber()), u"4");

  b.Clear();
  EXPECT_EQ(b.m_nPreferredKind, NUMBER_FAX);
  EXPECT_EQ(b.m_nReservedFlag, 1);
  EXPECT_EQ(b.GetLocation(), -1);
  EXPECT_EQ(b.m_nOutlookOid, -1);
  EXPECT_EQ(b.GetMemory(), MEMORY_SIM);
  EXPECT_EQ(b.GetName(), nullptr);
  EXPECT_EQ(b.GetBlob(), nullptr);
  EXPECT_EQ(b.m_phoneBlock[31], 0);
}

// Every text set from a text the entry holds itself (its own field or
// another) is kept whole, and a text read before another field is set
// stays readable.
TEST(CPhonebookEntry, TextsSetFromTheEntrysOwnTextsAreKept) {
  using Setter = void (CPhonebookEntry::*)(const char16_t*);
  using Getter = const char16_t* (CPhonebookEntry::*)() const;
  const std::pair<Setter, Getter> fields[] = {
      {&CPhonebookEntry::SetName, &CPhonebookEntry::GetName},
      {&CPhonebookEntry::SetFirstName, &CPhonebookEntry::GetFirstName},
      {&CPhonebookEntry::SetGeneralNumber, &CPhonebookEntry::GetGeneralNumber},
      {&CPhonebookEntry::SetMobileNumber, &CPhonebookEntry::GetMobileNumber},
      {&CPhonebookEntry::SetWorkNumber, &CPhonebookEntry::GetWorkNumber},
      {&CPhonebookEntry::SetFaxNumber, &CPhonebookEntry::GetFaxNumber},
      {&CPhonebookEntry::SetHomeNumber, &CPhonebookEntry::GetHomeNumber},
      {&CPhonebookEntry::SetNote, &CPhonebookEntry::GetNote},
      {&CPhonebookEntry::SetAddress, &CPhonebookEntry::GetAddress},
      {&CPhonebookEntry::SetEmail, &CPhonebookEntry::GetEmail},
      {&CPhonebookEntry::SetExtraText, &CPhonebookEntry::GetExtraText},
      {&CPhonebookEntry::SetLuid, &CPhonebookEntry::GetLuid},
      {&CPhonebookEntry::SetCompany, &CPhonebookEntry::GetCompany},
      {&CPhonebookEntry::SetTitle, &CPhonebookEntry::GetTitle},
  };
  const size_t n = std::size(fields);
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    CPhonebookEntryEx e;
    auto [set, get] = fields[i];
    auto [setNext, getNext] = fields[(i + 1) % n];
    (e.*set)(u"a text of its own");
    (e.*set)((e.*get)());
    EXPECT_EQ(Str((e.*get)()), u"a text of its own");
    (e.*setNext)((e.*get)());
    EXPECT_EQ(Str((e.*getNext)()), u"a text of its own");
    const char16_t* read = (e.*get)();
    for (size_t j = 0; j < n; ++j)
      if (j != i) (e.*fields[j].first)(u"another");
    EXPECT_EQ(Str(read), u"a text of its own");
  }
  CPhonebookEntryEx e;
  e.SetUnreadName(u"raw");
  e.SetUnreadName(e.GetUnreadName());
  EXPECT_EQ(Str(e.GetUnreadName()), u"raw");
  const uint8_t blob[] = {4, 5, 6};
  e.SetBlob(blob, 3);
  int32_t length = 0;
  e.SetBlob(e.GetBlob(&length), length);
  ASSERT_EQ(length, 3);
  EXPECT_EQ(e.GetBlob()[2], 6);
  uint8_t block[kExtraBlockBytes] = {7};
  e.SetExtraBlock(block);
  e.SetExtraBlock(e.GetExtraBlock());
  EXPECT_EQ(e.GetExtraBlock()[0], 7);
}

TEST(CPhonebookEntry, MergeAndDisplayNames) {
  struct Case {
    int32_t memory;
    const char16_t* first;
    const char16_t* name;
    int32_t order;
    const char16_t* merged;  // the name after MergeNames
  } cases[] = {
      {MEMORY_PHONE, u"Ada", u"Lovelace", NAME_ORDER_NAME_FIRST, u"Lovelace Ada"},
      {MEMORY_PHONE, u"Ada", u"Lovelace", NAME_ORDER_FIRST_NAME_FIRST, u"Ada Lovelace"},
      {MEMORY_SIM, u"\u5C0F\u660E", u"Lovelace", NAME_ORDER_NAME_FIRST, u"Lovelace\u5C0F\u660E"},
      {MEMORY_SIM, u"\u5C0F\u660E", u"\u738B", 0, u"\u738B\u5C0F\u660E"},  // not simple: name first
      {MEMORY_SIM, u"Ada", u"Lovelace", 0, u"Ada Lovelace"},
      {MEMORY_SIM, u"Ada", nullptr, NAME_ORDER_NAME_FIRST, u"Ada"},
      {MEMORY_SIM, nullptr, u"Lovelace", NAME_ORDER_NAME_FIRST, u"Lovelace"},
  };
  for (const auto& c : cases) {
    CPhonebookEntryEx e;
    e.SetMemory(c.memory);
    e.SetFirstName(c.first);
    e.SetName(c.name);
    e.MergeNames(c.order);
    EXPECT_EQ(Str(e.GetName()), c.merged);
    EXPECT_EQ(e.GetFirstName(), nullptr);  // phone and SIM entries keep no first name
    EXPECT_EQ(Str(e.GetDisplayName(c.order)), c.merged);
  }

  CPhonebookEntryEx list;
  list.SetMemory(MEMORY_CONTACT_LIST);
  list.SetFirstName(u"Ada");
  list.SetName(u"Lovelace");
  list.MergeNames(NAME_ORDER_NAME_FIRST);  // contact-list entries keep both
  EXPECT_EQ(Str(list.GetFirstName()), u"Ada");
  EXPECT_EQ(Str(list.GetDisplayName(NAME_ORDER_NAME_FIRST)), u"Lovelace Ada");
  g_nNameOrder = NAME_ORDER_FIRST_NAME_FIRST;
  EXPECT_EQ(Str(list.GetDisplayName(NAME_ORDER_CURRENT)), u"Ada Lovelace");
  g_nNameOrder = 0;
  list.SetFirstName(nullptr);
  list.SetName(nullptr);
  EXPECT_EQ(Str(list.GetDisplayName(NAME_ORDER_NAME_FIRST)), u"Ada Lovelace");  // cache unchanged

  WString longName(300, u'a');
  EXPECT_EQ(JoinNames(longName, u"b", NAME_ORDER_FIRST_NAME_FIRST).size(), kJoinedNameChars);
}

// The user changes the name order on the user-interface thread while the
// sync worker merges names in the current order (a data race on a plain
// global, which ThreadSanitizer names).
TEST(CPhonebookEntry, TheCurrentOrderIsReadOnTheWorkerWhileTheUserChangesIt) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    while (!done) {
      CPhonebookEntryEx e;
      e.SetMemory(MEMORY_PHONE);
      e.SetFirstName(u"Ada");
      e.SetName(u"Lovelace");
      e.MergeNames(NAME_ORDER_CURRENT);
      const std::u16string merged = e.GetName();
      EXPECT_TRUE(merged == u"Ada Lovelace" || merged == u"Lovelace Ada") << platform::Utf16ToUtf8(merged);
    }
  });
  for (int i = 0; i < 2000; ++i) g_nNameOrder = i % 2 ? NAME_ORDER_NAME_FIRST : NAME_ORDER_FIRST_NAME_FIRST;
  done = true;
  worker.join();
  g_nNameOrder = 0;
}

TEST(CPhonebookItem, LocationIds) {
  struct Case {
    int32_t id;
    int32_t location;
    int32_t memory;
  } cases[] = {
      {0x20000 + 5, 5, MEMORY_SIM},
      {0x10000 + 5, 5, MEMORY_PHONE},
      {7, 7, MEMORY_CONTACT_LIST},
      {0x30005, 5, MEMORY_CONTACT_LIST},
  };
  for (const auto& c : cases) {
    CPhonebookItem item;
    item.SetId(c.id);
    EXPECT_EQ(item.m_entry.GetLocation(), c.location);
    EXPECT_EQ(item.m_entry.GetMemory(), c.memory);
  }
  CPhonebookItem sim;
  sim.m_entry.SetMemory(MEMORY_SIM);
  sim.m_entry.SetLocation(5);
  EXPECT_EQ(sim.GetId(), 0x20005);
}

// A phone-side item that hands out a fixed entry.
class FakeSyncItem : public CSyncItem {
 public:
  CPhonebookEntryEx entry;
  int32_t id = 0;
  int32_t GetId() override { return id; }
  void SetId(int32_t i) override { id = i; }
  CSyncItem* GetObject() override { return this; }
  void CopyFrom(CLocalItem* l) override { l->ToEntry(&entry); }
  int Compare(CSyncItem*) override { return 0; }
  void FromEntry(const CPhonebookEntry* e) override { entry.CopyFrom(*e); }
  void ToEntry(CPhonebookEntry* e) override { e->CopyFrom(entry); }
  void SetFlag(int32_t, ItemFlagValue) override {}
  ItemFlagValue GetFlag(int32_t) override { return 0; }
  const LuidKey* GetLuid() override { return nullptr; }
  void SetLuid(const LuidKey*) override {}
};

TEST(CPhonebookItem, FlagsBackupAndCopies) {
  CPhonebookItem item;
  item.m_entry.SetMemory(MEMORY_PHONE);
  item.m_entry.SetLocation(4);
  item.m_entry.SetName(u"Old");

  FakeSyncItem phone;
  phone.id = 0x10004;
  EXPECT_EQ(item.CompareWithBackup(&phone), -1);  // no backup

  item.SetFlag(ITEM_MODIFIED, 5);
  item.SetFlag(ITEM_CONFLICT_CHOICE, CONFLICT_UNDECIDED);
  item.SetFlag(9, 1);
  EXPECT_EQ(item.GetFlag(ITEM_MODIFIED), 1);
  EXPECT_EQ(item.GetFlag(ITEM_CONFLICT_CHOICE), CONFLICT_UNDECIDED);
  EXPECT_EQ(item.GetFlag(9), 0);

  item.SaveBackup();
  phone.entry.SetMemory(MEMORY_SIM);  // the phone's entry in another memory and place
  phone.entry.SetLocation(99);
  phone.entry.SetName(u"Old");
  EXPECT_EQ(item.CompareWithBackup(&phone), 0);
  phone.entry.SetName(u"New");
  phone.entry.SetMobileNumber(u"+4912345");
  phone.entry.m_nPreferredKind = NUMBER_MOBILE;
  EXPECT_NE(item.CompareWithBackup(&phone), 0);
  EXPECT_NE(item.Compare(&phone), 0);

  item.CopyFrom(&phone);
  EXPECT_EQ(Str(item.m_entry.GetName()), u"New");
  EXPECT_EQ(item.m_entry.GetLocation(), 4);  // own location and memory kept
  EXPECT_EQ(item.m_entry.GetMemory(), MEMORY_PHONE);
  EXPECT_EQ(item.m_nShownKind, NUMBER_MOBILE);
  EXPECT_EQ(Str(item.GetShownNumber()), u"+4912345");

  item.SetFlag(ITEM_TOUCHED, 1);
  item.AcceptChanges();
  EXPECT_EQ(item.GetFlag(ITEM_MODIFIED), 0);
  EXPECT_EQ(item.GetFlag(ITEM_TOUCHED), 1);
  EXPECT_EQ(item.GetBackup(), nullptr);

  EXPECT_EQ(item.GetLuid(), nullptr);
  LuidKey key{-1, u"abc"};
  item.SetLuid(&key);
  ASSERT_NE(item.GetLuid(), nullptr);
  EXPECT_TRUE(item.GetLuid()->SameAs(key));
  EXPECT_FALSE(LuidKey{}.SameAs(LuidKey{}));
}

}  // namespace
