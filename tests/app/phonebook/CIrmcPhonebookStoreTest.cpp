// The IrMC phone store against the simulated phone through both IrMC
// objects: full, index and LUID reads, writes by index and LUID, and what
// the phone's odd answers do to them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/phonebook/CIrmcPhonebookStore.h"
#include "app/phonebook/CPhonebookEntry.h"
#include "tests/app/phonebook/IrmcPhoneFixture.h"
#include "tests/support/ScaledTimeouts.h"

namespace {

using testsupport::IrmcEntry;
using testsupport::IrmcPhoneJson;

std::vector<DriverEvent> g_events;
int32_t Record(DriverEvent* e) {
  g_events.push_back(*e);
  return 0;
}

std::vector<CVCardItem*> Items(CIrmcPhonebookStore& store) {
  std::vector<CVCardItem*> items;
  for (store.BeginEnum(0); !store.AtEnd();) items.push_back(static_cast<CVCardItem*>(store.Next()));
  return items;
}

std::string Luid(CSyncItem* item) {
  const LuidKey* k = item->GetLuid();
  return k ? platform::Utf16ToUtf8(k->text) : std::string("<none>");
}

std::string Name(CSyncItem* item) {
  CPhonebookEntryEx e;
  item->ToEntry(&e);
  return e.GetName() ? platform::Utf16ToUtf8(e.GetName()) : std::string("<none>");
}

const std::string kFour = IrmcEntry(1, "Anna", "+491") + "," + IrmcEntry(2, "Bert", "+492") + "," +
                          IrmcEntry(3, "Cora", "+493") + "," + IrmcEntry(4, "Dirk", "+494");

class IrmcStore : public testsupport::IrmcPhoneFixture {
 protected:
  void SetUp() override {
    IrmcPhoneFixture::SetUp();
    g_events.clear();
  }
};

TEST_P(IrmcStore, AFullReadSkipsAndCountsCardsThatDoNotParse) {
  StartPhone(IrmcPhoneJson(kFour, R"(, "broken_cards": [3])"));
  auto store = OpenStore();
  store->SetProgressCallback(&Record);
  IrmcInfo info;
  ASSERT_TRUE(store->GetInfo(&info));
  EXPECT_EQ(info.IEL, 8);
  ASSERT_TRUE(store->ReadAll(STORE_LUID));
  auto items = Items(*store);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(store->GetSkippedCount(), 1);
  const int keys[] = {0, 1, 3};  // the broken card used up its key
  const char* names[] = {"Anna", "Bert", "Dirk"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i]->GetId(), keys[i]);
    EXPECT_EQ(Name(items[i]), names[i]);
    EXPECT_EQ(Luid(items[i]), State().irmc.luids.at(static_cast<int>(keys[i]) + 1));
  }
  ASSERT_GE(g_events.size(), 4u);
  EXPECT_EQ(g_events[0].code, EV_PB_STATUS);
  EXPECT_EQ(g_events[0].total, 4);
  EXPECT_EQ(g_events.back().code, EV_PB_RANGE);
  EXPECT_EQ(g_events.back().counter, 3);
}

TEST_P(IrmcStore, CardsWithoutLuidNeverMatchALuid) {
  StartPhone(IrmcPhoneJson(kFour, R"(, "luid_in_cards": false)"));
  auto store = OpenStore();
  ASSERT_TRUE(store->ReadAll(STORE_LUID));
  auto items = Items(*store);
  ASSERT_EQ(items.size(), 4u);
  for (auto* item : items) EXPECT_EQ(item->GetLuid(), nullptr);
  LuidKey marker{-1, u"????????????"}, real{-1, platform::Utf8ToUtf16(State().irmc.luids.at(1))};
  EXPECT_EQ(store->FindByLuid(&marker), nullptr);
  EXPECT_EQ(store->FindByLuid(&real), nullptr);
}

TEST_P(IrmcStore, AnIndexReadGoesOnPastAGapAndFailsOnABrokenFetch) {
  StartPhone(IrmcPhoneJson(kFour, R"(, "level": 2, "tells_level_3": true)", 8));
  auto store = OpenStore();
  IrmcInfo info;
  ASSERT_TRUE(store->GetInfo(&info));
  EXPECT_EQ(info.IEL, 4);
  // The second index object is missing: the read goes on and keys each card by its index.
  sim->AddFault({phonesim::FaultKind::Error, "OBEX:GET", 2, 1, 0, "\xC4"});
  ASSERT_TRUE(store->ReadAll(STORE_INDEXED));
  auto items = Items(*store);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->GetId(), 0);
  EXPECT_EQ(items[1]->GetId(), 2);
  EXPECT_EQ(items[2]->GetId(), 3);
  EXPECT_EQ(Name(items[2]), "Dirk");
  // A fetch that fails is a failed read, not the end of the phonebook.
  sim->ClearFaults();
  sim->AddFault({phonesim::FaultKind::Error, "OBEX:GET", 2, 1, 0, "\xD0"});
  store->Clear();
  EXPECT_FALSE(store->ReadAll(STORE_INDEXED));
}

TEST_P(IrmcStore, WritesByLuidAndByIndexChangeThePhone) {
  StartPhone(IrmcPhoneJson(kFour));
  auto store = OpenStore();
  store->SetProgressCallback(&Record);
  CPhonebookEntryEx e;
  e.SetName(u"Neu");
  e.SetFirstName(u"Nora");
  e.SetMobileNumber(u"+4917099");
  CSyncItem* fresh = store->CreateNew();
  fresh->FromEntry(&e);
  fresh->SetFlag(ITEM_TOUCHED, 1);
  uint32_t counter = 7;
  ASSERT_TRUE(store->WriteNew(nullptr, fresh, &counter));
  EXPECT_EQ(fresh->GetFlag(ITEM_TOUCHED), 0);
  EXPECT_EQ(Luid(fresh), State().irmc.luids.at(5));
  EXPECT_EQ(counter, State().irmc.changeCounter);
  EXPECT_EQ(State().phonebooks.at("ME").entries.at(5).name, u"Nora Neu");

  // Deleted by LUID.
  fresh->SetFlag(ITEM_DELETED, 1);
  platform::WString luid = fresh->GetLuid()->text;
  ASSERT_TRUE(store->WriteNew(luid.c_str(), fresh, &counter));
  EXPECT_EQ(State().phonebooks.at("ME").entries.count(5), 0u);
  EXPECT_EQ(counter, State().irmc.changeCounter);

  // By index: the LUID line stays behind; a deleted item erases the object.
  CSyncItem* byIndex = store->Create(1);
  e.SetLuid(u"000002");
  byIndex->FromEntry(&e);
  ASSERT_TRUE(store->Write(1, byIndex));
  EXPECT_EQ(State().phonebooks.at("ME").entries.at(2).number, "+4917099");
  byIndex->SetFlag(ITEM_DELETED, 1);
  ASSERT_TRUE(store->Write(0, byIndex));
  EXPECT_EQ(State().phonebooks.at("ME").entries.count(1), 0u);
  ASSERT_FALSE(g_events.empty());
  EXPECT_EQ(g_events.back().code, EV_PB_WRITE);
  EXPECT_EQ(g_events.back().counter, 4);

  // A refused put fails and leaves the item touched.
  sim->AddFault({phonesim::FaultKind::Error, "OBEX:PUT", 0, 1, 0, "\xC3"});
  CSyncItem* refused = store->CreateNew();
  refused->FromEntry(&e);
  refused->SetFlag(ITEM_TOUCHED, 1);
  EXPECT_FALSE(store->WriteNew(nullptr, refused, &counter));
  EXPECT_EQ(refused->GetFlag(ITEM_TOUCHED), 1);
}

TEST_P(IrmcStore, ReadByLuidTakesTheCardOrNotesTheDeletion) {
  testsupport::ScaledTimeouts scaled;
  StartPhone(IrmcPhoneJson(kFour));
  auto store = OpenStore();
  IrmcInfo info;
  ASSERT_TRUE(store->GetInfo(&info));  // the phone gives out its LUIDs at the first request
  std::string bert = State().irmc.luids.at(2);
  ASSERT_TRUE(store->ReadByLuid(platform::Utf8ToUtf16(bert).c_str()));
  ASSERT_TRUE(store->ReadByLuid(u"777777"));  // no longer on the phone
  auto items = Items(*store);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(Name(items[0]), "Bert");
  EXPECT_EQ(Luid(items[0]), bert);
  EXPECT_EQ(items[0]->GetFlag(ITEM_DELETED), 0);
  EXPECT_EQ(Luid(items[1]), "777777");
  EXPECT_EQ(items[1]->GetFlag(ITEM_DELETED), 1);
  // A transfer that breaks off is a failure, never a deletion.
  sim->AddFault({phonesim::FaultKind::LinkDrop, "OBEX:GET", 0, 1, 0, "", 20});
  EXPECT_FALSE(store->ReadByLuid(platform::Utf8ToUtf16(State().irmc.luids.at(3)).c_str()));
  EXPECT_EQ(Items(*store).size(), 2u);
}

TEST_P(IrmcStore, ACancelBeforeTheReadHolds) {
  StartPhone(IrmcPhoneJson(kFour));
  auto store = OpenStore();
  EXPECT_EQ(store->Cancel(), 1);
  EXPECT_FALSE(store->ReadAll(STORE_LUID));
  EXPECT_FALSE(store->Open());
  CIrmcPhonebookStore bare;
  EXPECT_EQ(bare.Cancel(), 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, IrmcStore,
                         ::testing::Values(testsupport::IrmcVariant::Driver, testsupport::IrmcVariant::Library),
                         testsupport::IrmcVariantName);

TEST(IrmcStoreCards, EmptyTemplatesAndBrokenCardsAreNotTaken) {
  CIrmcPhonebookStore store;
  const char* cards[] = {
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A\r\nTEL:1\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nFN:\r\nTEL:\r\nEND:VCARD\r\n",
      "",
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nTEL:\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:B=\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:C\r\nTEL:3\r\nEND:VCARD\r\n",
  };
  int taken = 0;
  for (const char* c : cards) taken += store.AddCard(c);
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(store.GetSkippedCount(), 1);
  auto items = Items(store);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->GetId(), 0);
  EXPECT_EQ(items[1]->GetId(), 5);
}

TEST(IrmcStoreCards, TheReplyOfAPutByLuid) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    const char* luid;
    uint32_t counter;
  } cases[] = {
      {"LUID and counter", {0x4C, 0x00, 0x0C, 0x01, 0x03, '1', 'A', '2', 0x02, 0x02, '5', '7'}, true, "1A2", 57},
      {"counter first", {0x4C, 0x00, 0x0C, 0x02, 0x02, '5', '7', 0x01, 0x03, '1', 'A', '2'}, true, "1A2", 57},
      {"counter alone", {0x4C, 0x00, 0x07, 0x02, 0x02, '5', '7'}, true, "", 57},
      {"counter above 31 bits", {0x4C, 0x00, 0x0F, 0x02, 0x0A, '4', '2', '9', '4', '9', '6', '7', '2', '4', '3'}, true, "",
       4294967243u},
      {"not the header", {0x48, 0x00, 0x05, 0x01, 0x00}, false, "", 0},
      {"LUID past the end", {0x4C, 0x00, 0x08, 0x01, 0x09, '1', '2', '3'}, false, "", 0},
      {"header longer than the bytes", {0x4C, 0x00, 0x40, 0x01, 0x02, '1'}, false, "", 0},
      {"counter not a number", {0x4C, 0x00, 0x0A, 0x01, 0x01, '9', 0x02, 0x02, 'x', '7'}, true, "9", 0},
      {"too short", {0x4C, 0x00}, false, "", 0},
  };
  for (const auto& c : cases) {
    platform::WString luid = u"old";
    uint32_t counter = 0;
    bool ok = CIrmcPhonebookStore::ParsePutReply(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &luid, &counter);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (!ok) continue;
    EXPECT_EQ(platform::Utf16ToUtf8(luid), c.luid) << c.what;
    EXPECT_EQ(counter, c.counter) << c.what;
  }
}

}  // namespace

namespace {

TEST(IrmcPhonebookStoreRules, SiemensPauseBeforeThe55Series) {
  const struct {
    const char* manufacturer;
    const char* model;
    bool pause;
  } cases[] = {
      {"SIEMENS", "S45", true},   {"SIEMENS", "ME45", true},  {"SIEMENS", "SL45i", true}, {"SIEMENS", "C35i", true},
      {"SIEMENS", "M50", true},   {"SIEMENS", "", true},      {"SIEMENS", "6618", true},  {"SIEMENS", "S55", false},
      {"SIEMENS", "SL55", false}, {"SIEMENS", "S65", false},  {"SIEMENS", "CX65", false}, {"SIEMENS", "S75", false},
      {"SIEMENS", "C55", false},  {"Nokia", "6230", false},
  };
  for (const auto& c : cases) {
    IrmcDeviceInfo info;
    std::snprintf(info.MANU, sizeof info.MANU, "%s", c.manufacturer);
    std::snprintf(info.MOD, sizeof info.MOD, "%s", c.model);
    EXPECT_EQ(CIrmcPhonebookStore::NeedsPauseAfterIndexWrite(info), c.pause) << c.manufacturer << " " << c.model;
  }
}

}  // namespace
