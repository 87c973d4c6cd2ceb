#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app/phonebook/CLocalPhonebook.h"
#include "app/common/COutlookSession.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/common/CPoomApp.h"
#include "app/phonebook/CVCardFieldSettings.h"
#include "app/phonebook/EncFile.h"
#include "app/phonebook/PhonebookDataFile.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "tests/app/phonebook/OlderContainer.h"
#include "tests/app/shell/FakePhone.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/core/Registry.h"
#include "platform/pim/ContactProperties.h"
#include "tests/support/TestSupport.h"

using platform::WString;
namespace prop = pim::prop;

namespace {

struct Spec {
  int32_t memory;
  int32_t location;
  const char16_t* name;  // null: none
  const char16_t* number = nullptr;
  int32_t group = 0;
};

// Entries are not copied by value: a holder that passes as one.
struct EntryHolder {
  std::unique_ptr<CPhonebookEntryEx> e = std::make_unique<CPhonebookEntryEx>();
  operator const CPhonebookEntry&() const { return *e; }
  CPhonebookEntryEx* operator->() const { return e.get(); }
};

EntryHolder Entry(const Spec& s) {
  EntryHolder h;
  h->SetMemory(s.memory);
  h->SetLocation(s.location);
  h->SetName(s.name);
  h->SetMobileNumber(s.number);
  h->m_nPreferredKind = NUMBER_MOBILE;
  h->m_nGroup = s.group;
  return h;
}

WString Text(const char16_t* s) { return s ? WString(s) : WString(u"-"); }

// The index as the locations of its items, in order.
std::string Locations(CPhonebookDoc& doc) {
  std::string out;
  for (int i = 0; i < doc.GetCount(); ++i) {
    if (!out.empty()) out += ',';
    out += std::to_string(doc.GetItem(i)->m_entry.GetLocation());
  }
  return out;
}

class PhonebookDocTest : public ::testing::Test {
 protected:
  void SetUp() override { g_nNameOrder = 0; }
  void TearDown() override { g_nNameOrder = 0; }
  void Fill(std::initializer_list<Spec> specs) {
    for (const Spec& s : specs) ASSERT_NE(doc_.AddEntry(Entry(s)), nullptr);
  }
  CPhonebookDoc doc_;
};

TEST_F(PhonebookDocTest, IndexFiltersAndSorts) {
  // Store order: locations 1..7.
  Fill({{MEMORY_SIM, 1, u"bob", u"30"},
        {MEMORY_SIM, 2, nullptr, u"10"},
        {MEMORY_SIM, 3, u"Anna", nullptr, 2},
        {MEMORY_PHONE, 4, u"Bob", u"20"},
        {MEMORY_SIM, 5, u"anton", u"10", 2},
        {MEMORY_CONTACT_LIST, 6, u"Carl", u"40"},
        {MEMORY_SIM, 7, nullptr, nullptr}});
  struct Case {
    int32_t media;
    int32_t sort;
    int32_t group;
    const char16_t* name;
    const char* expected;
  } cases[] = {
      {MEDIA_SIM, SORT_NONE, -1, nullptr, "7,5,3,2,1"},  // the start: SIM only, reverse store order
      {MEDIA_PHONE | MEDIA_SIM | MEDIA_CONTACT_LIST, SORT_NONE, -1, nullptr, "7,6,5,4,3,2,1"},
      {MEDIA_PHONE | MEDIA_CONTACT_LIST, SORT_LOCATION_UP, -1, nullptr, "4,6"},
      {MEDIA_SIM, SORT_LOCATION_DOWN, -1, nullptr, "7,5,3,2,1"},
      {MEDIA_SIM, SORT_LOCATION_UP, 2, nullptr, "3,5"},
      {7, SORT_LOCATION_UP, -1, u"AN", "3,5"},  // a prefix in any case; no name never passes
      {7, SORT_LOCATION_UP, -1, u"b", "1,4"},
      {7, SORT_LOCATION_UP, -1, u"bobby", ""},
      // Without names first; equal names keep store order.
      {7, SORT_NAME_UP, -1, nullptr, "2,7,3,5,1,4,6"},
      // Without names last; of equal names the later first.
      {7, SORT_NAME_DOWN, -1, nullptr, "6,4,1,5,3,7,2"},
      {7, SORT_NUMBER_UP, -1, nullptr, "3,7,2,5,4,1,6"},
      {7, SORT_NUMBER_DOWN, -1, nullptr, "6,1,4,5,2,7,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    doc_.SetFilterMedia(c.media);
    doc_.SetSortKind(c.sort);
    doc_.SetGroupFilter(c.group);
    doc_.SetNameFilter(c.name);
    int count = doc_.BuildIndex();
    EXPECT_EQ(Locations(doc_), c.expected);
    EXPECT_EQ(count, doc_.GetCount());
    // The chain follows the index.
    for (int i = 0; i + 1 < count; ++i) EXPECT_EQ(doc_.GetItem(i)->m_pNext, doc_.GetItem(i + 1));
  }
  EXPECT_EQ(doc_.GetItem(-1), nullptr);
  EXPECT_EQ(doc_.GetItem(doc_.GetCount()), nullptr);
}

// Typing narrows the filter one key at a time; each step must give what a
// whole build of the same filter gives, in every sort, also when entries
// change between two keys.
TEST_F(PhonebookDocTest, TypedKeysGiveWhatAWholeBuildGives) {
  const std::initializer_list<Spec> specs = {
      {MEMORY_SIM, 1, u"Anna", u"30"},      {MEMORY_SIM, 2, u"anna", u"10"},  {MEMORY_PHONE, 3, u"Annabel", u"30"},
      {MEMORY_SIM, 4, u"Anton", nullptr},   {MEMORY_SIM, 5, nullptr, u"20"},  {MEMORY_PHONE, 6, u"Bob", u"10"},
      {MEMORY_CONTACT_LIST, 7, u"Ann", u"40"}, {MEMORY_SIM, 8, u"ANNA", u"20"}, {MEMORY_PHONE, 9, u"an", u"50"},
  };
  // A change made to both phonebooks after a key, if any.
  struct Step {
    const char16_t* filter;
    std::function<void(CPhonebookDoc&)> change = {};
  };
  auto item = [](CPhonebookDoc& doc, int32_t memory, int32_t location) {
    for (CPhonebookItem* i : doc.AllItems())
      if (i->m_entry.GetMemory() == memory && i->m_entry.GetLocation() == location) return i;
    return static_cast<CPhonebookItem*>(nullptr);
  };
  auto rename = [](int32_t memory, int32_t location, const char16_t* name) {
    return [=](CPhonebookDoc& doc) {
      EntryHolder e = Entry({memory, location, name, u"99"});
      ASSERT_NE(doc.ReplaceEntry(e), nullptr);
    };
  };
  const std::vector<std::vector<Step>> sequences = {
      {{u"a"}, {u"an"}, {u"ann"}, {u"anna"}, {u"annab"}, {u"annabx"}},
      {{u"A"}, {u"AN"}, {u"Ant"}},
      {{u"b"}, {u"bo"}, {u"bob"}},
      {{u"a"}, {u"an"}, {u"ann"}, {u"an"}, {u"a"}, {u"an"}},
      // An entry renamed into and out of the filter between two keys.
      {{u"an", rename(MEMORY_PHONE, 6, u"Annette")}, {u"ann"}, {u"anne", rename(MEMORY_SIM, 1, u"Zoe")}, {u"annet"}},
      // A row's name changed in place: its place in the order moves.
      {{u"a", [item](CPhonebookDoc& doc) { item(doc, MEMORY_SIM, 4)->m_entry.SetName(u"Anaa"); }}, {u"an"}, {u"ana"}},
      // A contact's first name changed in place: its joined name leaves the
      // filter.
      {{u"a", [item](CPhonebookDoc& doc) { item(doc, MEMORY_CONTACT_LIST, 7)->m_entry.SetFirstName(u"Zed"); }},
       {u"an"}, {u"ann"}},
      // A row moved to another location in place: the order by location
      // changes.
      {{u"a", [item](CPhonebookDoc& doc) { item(doc, MEMORY_SIM, 1)->m_entry.SetLocation(12); }}, {u"an"}, {u"ann"}},
      // The shown number chosen anew between two keys: the order by number
      // changes without a change of the filter's rows.
      {{u"a",
        [item](CPhonebookDoc& doc) {
          item(doc, MEMORY_SIM, 1)->m_nShownKind = NUMBER_NONE;
          item(doc, MEMORY_PHONE, 9)->m_nShownKind = NUMBER_NONE;
        }},
       {u"an"}, {u"ann"}},
  };
  for (int32_t sort = SORT_NONE; sort <= SORT_NUMBER_DOWN; ++sort) {
    for (size_t q = 0; q < sequences.size(); ++q) {
      CPhonebookDoc typed;
      for (const Spec& s : specs) ASSERT_NE(typed.AddEntry(Entry(s)), nullptr);
      CPhonebookDoc fresh;
      for (const Spec& s : specs) ASSERT_NE(fresh.AddEntry(Entry(s)), nullptr);
      for (CPhonebookDoc* d : {&typed, &fresh}) {
        d->SetFilterMedia(MEDIA_PHONE | MEDIA_SIM | MEDIA_CONTACT_LIST);
        d->SetSortKind(sort);
        d->SetNameFilter(nullptr);
        d->BuildIndex();
      }
      for (const Step& step : sequences[q]) {
        SCOPED_TRACE(testing::Message() << "sort " << sort << ", sequence " << q << ", filter "
                                        << platform::Utf16ToUtf8(step.filter));
        typed.SetNameFilter(step.filter);
        typed.BuildIndex();
        // Another medium first: the next build is a whole one.
        fresh.SetFilterMedia(MEDIA_SIM);
        fresh.BuildIndex();
        fresh.SetFilterMedia(MEDIA_PHONE | MEDIA_SIM | MEDIA_CONTACT_LIST);
        fresh.SetNameFilter(step.filter);
        fresh.BuildIndex();
        EXPECT_EQ(Locations(typed), Locations(fresh));
        for (int i = 0; i + 1 < typed.GetCount(); ++i) EXPECT_EQ(typed.GetItem(i)->m_pNext, typed.GetItem(i + 1));
        if (step.change) {
          step.change(typed);
          step.change(fresh);
        }
      }
    }
  }
}

TEST_F(PhonebookDocTest, FindByInitial) {
  Fill({{MEMORY_SIM, 1, u"delta"}, {MEMORY_SIM, 2, u"Bravo"}, {MEMORY_SIM, 3, nullptr},
        {MEMORY_SIM, 4, u"foxtrot"}, {MEMORY_SIM, 5, u"Bill"}});
  doc_.SetSortKind(SORT_LOCATION_UP);
  doc_.BuildIndex();
  struct Case {
    char16_t c;
    int expected;  // index position
  } cases[] = {
      {u'b', 1}, {u'B', 1},  // either case, the first on ties
      {u'c', 0},             // the next higher initial
      {u'e', 3},
      {u'g', 3},             // none above: the last lower one
      {u'a', 1},
  };
  for (const Case& c : cases) EXPECT_EQ(doc_.FindByInitial(c.c), c.expected) << char(c.c);
  CPhonebookDoc empty;
  empty.BuildIndex();
  EXPECT_EQ(empty.FindByInitial(u'a'), -1);
}

TEST_F(PhonebookDocTest, FindByNumberAndTheCallersName) {
  // A contact deleted since the last sync shares a number with a live one.
  auto gone = Entry({MEMORY_PHONE, 3, u"Gone", u"0171 999"});
  doc_.AddEntry(gone)->AcceptChanges();
  doc_.DeleteEntry(gone);
  auto work = Entry({MEMORY_PHONE, 1, u"Work"});
  work->SetWorkNumber(u"089 1234567");
  doc_.AddEntry(work);
  Fill({{MEMORY_SIM, 1, u"Anna", u"030123456789"}, {MEMORY_SIM, 2, nullptr, u"0555"},
        {MEMORY_PHONE, 4, u"Deleted Only", u"0172 888"}, {MEMORY_SIM, 3, u"Alive", u"0171 999"}});
  CPhonebookItem* deletedOnly = doc_.FindByNumber(u"0172 888");
  ASSERT_TRUE(deletedOnly);
  deletedOnly->AcceptChanges();
  doc_.DeleteEntry(Entry({MEMORY_PHONE, 4, nullptr}));
  struct Case {
    const char16_t* number;
    const char16_t* name;  // null: not found
  } cases[] = {
      {u"+4930123456789", u"Anna"},  // country code against trunk prefix: the last 11 agree
      {u"+4930123456788", nullptr},
      {u"30123456789", u"Anna"},
      {u"089 1234567", u"Work"},
      {u"0555", nullptr},            // found, but without a name
      {u"0171 999", u"Alive"},       // never the deleted one
      {u"0172 888", nullptr},        // only a deleted one has it
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.number));
    char16_t name[CPhoneClient::kNameUnits] = u"x";
    EXPECT_EQ(doc_.GetNameForNumber(name, c.number), c.name != nullptr);
    EXPECT_EQ(WString(name), c.name ? WString(c.name) : WString());
  }
  EXPECT_EQ(doc_.FindByNumber(u"0555")->m_entry.GetLocation(), 2);
}

// Flags of an item as "tamd" letters, "gone" when it is not in the store,
// and "b" when it has a backup; the items of one location joined by "+".
std::string State(CPhonebookDoc& doc, int32_t memory, int32_t location) {
  std::string all;
  for (CPhonebookItem* item : doc.AllItems()) {
    if (item->GetId() != MakeLocationId(location, memory)) continue;
    std::string s;
    const char* letters = "tamd";
    for (int f = ITEM_TOUCHED; f <= ITEM_DELETED; ++f)
      if (item->GetFlag(f)) s += letters[f];
    if (item->GetBackup()) s += 'b';
    all += (all.empty() ? "" : "+") + (s.empty() ? "-" : s);
  }
  return all.empty() ? "gone" : all;
}

TEST_F(PhonebookDocTest, AddReplaceAndDeleteRules) {
  enum Op { Add, Replace, Delete };
  enum Start { None, Synced, Added, Modified, Deleted };
  struct Case {
    Start start;
    Op op;
    bool returnsItem;
    const char* state;
    const char16_t* name;  // the name afterwards
  } cases[] = {
      {None, Add, true, "a", u"New"},
      {Synced, Add, false, "-", u"Old"},       // a live entry is not overwritten
      {Added, Add, false, "a", u"Old"},
      {Deleted, Add, true, "db+a", u"New"},    // beside the deleted one, whose deletion still waits
      {None, Replace, false, "gone", nullptr},
      {Synced, Replace, true, "mb", u"New"},
      {Added, Replace, true, "amb", u"New"},
      {Modified, Replace, true, "mb", u"New"},
      {Deleted, Replace, false, "db", u"Old"},
      {None, Delete, false, "gone", nullptr},
      {Synced, Delete, false, "db", u"Old"},
      {Added, Delete, false, "gone", nullptr},  // never reached the phone: gone at once
      {Modified, Delete, false, "mdb", u"Old2"},
      {Deleted, Delete, false, "gone", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.op));
    CPhonebookDoc doc;
    auto old = Entry({MEMORY_SIM, 5, u"Old", u"1"});
    if (c.start != None) {
      CPhonebookItem* item = doc.AddEntry(old);
      ASSERT_NE(item, nullptr);
      if (c.start != Added) item->AcceptChanges();  // as after a synchronisation
      if (c.start == Modified) {
        auto changed = Entry({MEMORY_SIM, 5, u"Old2", u"1"});
        doc.ReplaceEntry(changed);
      }
      if (c.start == Deleted) doc.DeleteEntry(old);
    }
    auto fresh = Entry({MEMORY_SIM, 5, u"New", u"2"});
    fresh->m_nPreferredKind = NUMBER_MOBILE;
    CPhonebookItem* result = nullptr;
    if (c.op == Add) result = doc.AddEntry(fresh);
    if (c.op == Replace) result = doc.ReplaceEntry(fresh);
    if (c.op == Delete) doc.DeleteEntry(fresh);
    EXPECT_EQ(result != nullptr, c.returnsItem);
    EXPECT_EQ(State(doc, MEMORY_SIM, 5), c.state);
    if (c.name) {
      CPhonebookItem* item = nullptr;
      for (CPhonebookItem* i : doc.AllItems())
        if (i->GetId() == MakeLocationId(5, MEMORY_SIM) && (!item || !i->GetFlag(ITEM_DELETED))) item = i;
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(Text(item->m_entry.GetName()), c.name);
      if (result) {
        EXPECT_EQ(item->m_nShownKind, NUMBER_MOBILE);
      }
    }
  }
}

TEST_F(PhonebookDocTest, TheBackupKeepsTheStateOfTheLastSynchronisation) {
  CPhonebookItem* item = doc_.AddEntry(Entry({MEMORY_SIM, 1, u"Synced"}));
  item->AcceptChanges();
  doc_.ReplaceEntry(Entry({MEMORY_SIM, 1, u"First change"}));
  doc_.ReplaceEntry(Entry({MEMORY_SIM, 1, u"Second change"}));
  doc_.DeleteEntry(Entry({MEMORY_SIM, 1, nullptr}));
  ASSERT_NE(item->GetBackup(), nullptr);
  EXPECT_EQ(Text(item->GetBackup()->GetName()), u"Synced");
}

TEST_F(PhonebookDocTest, DeletingAGroupClearsItFromEveryMemory) {
  Fill({{MEMORY_SIM, 1, u"a", nullptr, 3}, {MEMORY_PHONE, 1, u"b", nullptr, 3},
        {MEMORY_CONTACT_LIST, 1, u"c", nullptr, 4}, {MEMORY_SIM, 2, u"d", nullptr, 5}});
  doc_.SetFilterMedia(MEDIA_SIM);  // the page shows only the SIM
  doc_.BuildIndex();
  doc_.ClearDeletedGroups({3, 4});
  std::string groups;
  for (CPhonebookItem* item : doc_.AllItems()) groups += std::to_string(item->m_entry.m_nGroup) + " ";
  EXPECT_EQ(groups, "-1 -1 -1 5 ");
}

TEST_F(PhonebookDocTest, FreeLocationsFollowTheRanges) {
  doc_.SetMemoryRanges(1, 2, 1, 3);
  Fill({{MEMORY_SIM, 1, u"a"}, {MEMORY_SIM, 3, u"c"}, {MEMORY_PHONE, 1, u"p"}, {MEMORY_PHONE, 2, u"q"}});
  EXPECT_EQ(doc_.GetFreeLocation(MEMORY_SIM), 2);
  EXPECT_EQ(doc_.GetFreeLocation(MEMORY_PHONE), -1);
  doc_.DeleteEntry(Entry({MEMORY_PHONE, 2, nullptr}));
  EXPECT_EQ(doc_.GetFreeLocation(MEMORY_PHONE), 2);  // a deleted entry holds no location
}

// Copy/Move of every entry as the page runs it: each lookup after a move
// finds the entry where it is now, and the index drops the rows of the
// entries a move removed before anything reads them.
TEST_F(PhonebookDocTest, MovingEveryEntryKeepsLookupsAndTheIndex) {
  doc_.SetMemoryRanges(1, 10, 1, 10);
  Fill({{MEMORY_SIM, 1, u"a1"}, {MEMORY_SIM, 2, u"a2"}, {MEMORY_SIM, 3, u"a3"}, {MEMORY_SIM, 4, u"s4"},
        {MEMORY_SIM, 5, u"s5"}});
  for (int32_t location : {4, 5}) doc_.ReplaceEntry(Entry({MEMORY_SIM, location, u"s"}))->AcceptChanges();
  doc_.SetFilterMedia(MEDIA_SIM);
  ASSERT_EQ(doc_.BuildIndex(), 5);
  std::vector<EntryHolder> sources;
  for (int i = 0; i < doc_.GetCount(); ++i) {
    sources.emplace_back();
    doc_.GetItem(i)->CopyEntryTo(sources.back().e.get());
  }
  for (const EntryHolder& source : sources) {
    EntryHolder copy;
    copy->CopyFrom(source);
    copy->SetMemory(MEMORY_PHONE);
    copy->SetLocation(doc_.GetFreeLocation(MEMORY_PHONE));
    ASSERT_NE(doc_.AddEntry(copy), nullptr);
    doc_.DeleteEntry(source);
  }
  // The three added since the last sync are gone; the two synced wait,
  // deleted, for the phone.
  ASSERT_EQ(doc_.GetCount(), 2);
  for (int i = 0; i < doc_.GetCount(); ++i) EXPECT_TRUE(doc_.GetItem(i)->GetFlag(ITEM_DELETED));
  EXPECT_EQ(State(doc_, MEMORY_SIM, 1), "gone");
  EXPECT_EQ(State(doc_, MEMORY_SIM, 4), "db");
  for (int32_t location = 1; location <= 5; ++location) EXPECT_EQ(State(doc_, MEMORY_PHONE, location), "a");
  EXPECT_EQ(doc_.GetFreeLocation(MEMORY_PHONE), 6);
  EXPECT_EQ(doc_.GetFreeLocation(MEMORY_SIM), 1);

  // A new entry beside the deleted one at SIM 4 is the one that edits and
  // deletes reach, and then the deleted one.
  ASSERT_NE(doc_.AddEntry(Entry({MEMORY_SIM, 4, u"new"})), nullptr);
  ASSERT_NE(doc_.ReplaceEntry(Entry({MEMORY_SIM, 4, u"newer"})), nullptr);
  EXPECT_EQ(State(doc_, MEMORY_SIM, 4), "db+amb");
  doc_.DeleteEntry(Entry({MEMORY_SIM, 4, nullptr}));
  EXPECT_EQ(State(doc_, MEMORY_SIM, 4), "db");
  doc_.DeleteEntry(Entry({MEMORY_SIM, 4, nullptr}));
  EXPECT_EQ(State(doc_, MEMORY_SIM, 4), "gone");
  doc_.SetFilterMedia(MEDIA_PHONE | MEDIA_SIM);
  EXPECT_EQ(doc_.BuildIndex(), 6);
}

TEST_F(PhonebookDocTest, LocationsInsideTheMemorysRange) {
  doc_.SetMemoryRanges(1, 250, 1, 10);
  struct Case {
    int32_t memory, location;
    bool inside;
  } cases[] = {
      {MEMORY_SIM, 1, true},       {MEMORY_SIM, 10, true},         {MEMORY_SIM, 0, false},
      {MEMORY_SIM, 11, false},     {MEMORY_SIM, 131077, false},    // 0x20005 would alias SIM 5
      {MEMORY_SIM, -1, false},     {MEMORY_PHONE, 250, true},      {MEMORY_PHONE, 251, false},
      {MEMORY_CONTACT_LIST, 0, true}, {MEMORY_CONTACT_LIST, 0xFFFF, true}, {MEMORY_CONTACT_LIST, 0x10000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(doc_.IsLocationInRange(c.memory, c.location), c.inside) << c.memory << "/" << c.location;
  int32_t first = 0, last = 0;
  doc_.GetLocationRange(MEMORY_SIM, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 10);
}

TEST_F(PhonebookDocTest, TakesRangesNameOrderAndModelFromTheProfile) {
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo");
  AttachedProfile attached;
  PhoneProfile& profile = attached.profile;
  profile.PhoneMemoryFirst = 1;
  profile.PhoneMemoryLast = 2;
  profile.SimMemoryFirst = 5;
  profile.SimMemoryLast = 9;
  profile.ProfileID = 125;
  struct Case {
    uint32_t nameOrder;
    int32_t order;
  } cases[] = {{1, NAME_ORDER_NAME_FIRST}, {0, NAME_ORDER_FIRST_NAME_FIRST}};
  for (const Case& c : cases) {
    EXPECT_EQ(reg.SetDword(*key, u"NameOrder", c.nameOrder), platform::RegResult::Ok);
    doc_.OnProfileChanged();
    EXPECT_EQ(g_nNameOrder.load(), c.order);
  }
  EXPECT_EQ(doc_.GetFreeLocation(MEMORY_SIM), 5);
  Fill({{MEMORY_PHONE, 1, u"a"}, {MEMORY_PHONE, 2, u"b"}});
  EXPECT_EQ(doc_.GetFreeLocation(MEMORY_PHONE), -1);
  EXPECT_STREQ(VCardFieldSettings().m_groups[CVCardFieldSettings::GROUP_ADDRESS].propertyName, "LABEL");
  EXPECT_EQ(g_bModel50x.load(), 0);
  profile.ProfileID = 501;
  doc_.OnProfileChanged();
  EXPECT_EQ(g_bModel50x.load(), 1);
  EXPECT_STREQ(VCardFieldSettings().m_groups[CVCardFieldSettings::GROUP_ADDRESS].propertyName, "");
  g_bModel50x = 0;
}

// ---------------------------------------------------------------------------
// The data file through the document

std::vector<uint8_t> FileBytes(const char16_t* path) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(platform::ReadWholeFile(*platform::ResolveDevicePath(path), out));
  return out;
}

TEST_F(PhonebookDocTest, LoadAndSave) {
  Fill({{MEMORY_SIM, 1, u"a", u"1"}, {MEMORY_PHONE, 2, u"b", u"2"}, {MEMORY_CONTACT_LIST, 9, u"c"}});
  ASSERT_TRUE(doc_.SaveFile(u"\\My Documents.klf", true, u"pw"));
  EXPECT_EQ(doc_.GetCurrentPath(), u"\\My Documents.klf");  // saving to a new path makes it current
  EXPECT_TRUE(CPhonebookDoc::IsPasswordProtected(u"\\My Documents.klf", 0));

  CPhonebookDoc other;
  other.AddEntry(Entry({MEMORY_SIM, 7, u"kept"}));
  // Wrong or empty password, or none: refused, the open phonebook stays.
  for (const char16_t* password : {u"wrong", u""}) {
    EXPECT_FALSE(other.LoadFile(u"\\My Documents.klf", true, password));
    EXPECT_EQ(other.LastFileError(), DataFileError::WrongPassword);
  }
  EXPECT_FALSE(other.LoadFile(u"\\My Documents.klf", false, u""));
  EXPECT_FALSE(other.ProbeFile(u"\\My Documents.klf", true, u"wrong"));
  EXPECT_EQ(other.AllItems().size(), 1u);
  EXPECT_TRUE(other.GetCurrentPath().empty());

  ASSERT_TRUE(other.ProbeFile(u"\\My Documents.klf", true, u"pw"));
  EXPECT_TRUE(other.IsProtected());
  EXPECT_TRUE(other.HasMarker());
  EXPECT_EQ(other.GetFileVersion(), 6);
  ASSERT_TRUE(other.LoadFile(u"\\My Documents.klf", true, u"pw"));
  ASSERT_EQ(other.AllItems().size(), 3u);
  EXPECT_EQ(State(other, MEMORY_CONTACT_LIST, 9), "a");

  // A save that cannot be written says so and keeps the current path.
  EXPECT_FALSE(other.SaveFile(u"\\No folder\\x.klf", false, u""));
  EXPECT_EQ(other.LastFileError(), DataFileError::CannotWrite);
  EXPECT_EQ(other.GetCurrentPath(), u"\\My Documents.klf");
  ASSERT_TRUE(other.SaveFile(u"", false, u""));  // the current path, now clear
  EXPECT_FALSE(CPhonebookDoc::IsPasswordProtected(u"\\My Documents.klf", 0));
}

// The start reads the book ahead: its open takes that read only while the
// file is still the one read. The books are of one size, so that only the
// file's identity and time tell them apart.
TEST_F(PhonebookDocTest, AReadAheadIsTakenOnlyWhileTheFileIsTheOneRead) {
  auto book = [](const char16_t* name) {
    CPhonebookDoc doc;
    doc.AddEntry(Entry({MEMORY_SIM, 1, name, u"1"}));
    EXPECT_TRUE(doc.SaveFile(u"\\Written.klf", false, u""));
    return testsupport::ReadFileBytes(*platform::ResolveDevicePath(u"\\Written.klf"));
  };
  const std::vector<uint8_t> anna = book(u"Anna"), bert = book(u"Bert");
  ASSERT_EQ(anna.size(), bert.size());
  const std::string host = *platform::ResolveDevicePath(u"\\Book.klf");
  const std::string other = *platform::ResolveDevicePath(u"\\Other.klf");
  testsupport::WriteFileBytes(other, bert);
  struct Case {
    const char* what;
    std::function<void()> change;
    const char16_t* opened;
    const char16_t* name;  // null: the open fails
  } cases[] = {
      {"unchanged", [] {}, u"\\Book.klf", u"Anna"},
      {"another file put in its place",
       [&] {
         testsupport::WriteFileBytes(host + ".new", bert);
         std::filesystem::rename(host + ".new", host);
       },
       u"\\Book.klf", u"Bert"},
      {"written over in place", [&] { testsupport::WriteFileBytes(host, bert); }, u"\\Book.klf", u"Bert"},
      {"removed", [&] { std::filesystem::remove(host); }, u"\\Book.klf", nullptr},
      {"another file opened", [] {}, u"\\Other.klf", u"Bert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFileBytes(host, anna);
    // Written long before the start, as a book is.
    const timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), old, 0), 0);
    CPhonebookDoc doc;
    doc.AddEntry(Entry({MEMORY_SIM, 9, u"open before"}));
    doc.BeginReadAhead(u"\\Book.klf");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !doc.IsReadingAhead(); }));
    c.change();
    ASSERT_EQ(doc.OpenDataFile(c.opened, u""), c.name != nullptr);
    if (!c.name) {
      EXPECT_EQ(doc.LastFileError(), DataFileError::CannotRead);
      EXPECT_EQ(State(doc, MEMORY_SIM, 9), "a");
      continue;
    }
    ASSERT_EQ(doc.AllItems().size(), 1u);
    EXPECT_EQ(Text(doc.AllItems()[0]->m_entry.GetName()), c.name);
  }
}

TEST_F(PhonebookDocTest, ThePasswordAndTheProtectedFlagFollowTheOpenFile) {
  Fill({{MEMORY_SIM, 1, u"secret", u"1"}});
  ASSERT_TRUE(doc_.SaveFile(u"\\P.klf", true, u"pw"));
  doc_.Clear();
  Fill({{MEMORY_SIM, 2, u"open", u"2"}});
  ASSERT_TRUE(doc_.SaveFile(u"\\U.klf", false, u""));

  CPhonebookDoc doc;
  ASSERT_TRUE(doc.OpenDataFile(u"\\P.klf", u"pw"));
  EXPECT_TRUE(doc.IsProtected());
  EXPECT_TRUE(doc.HasPassword());
  // A file without the container after a protected one: read without the
  // old password, and saved without it.
  ASSERT_TRUE(doc.OpenDataFile(u"\\U.klf", u"pw"));
  EXPECT_FALSE(doc.IsProtected());
  EXPECT_FALSE(doc.HasPassword());
  ASSERT_TRUE(doc.SaveDataFile(u""));
  EXPECT_FALSE(CPhonebookDoc::IsPasswordProtected(u"\\U.klf", 0));

  // A protected file without or with a wrong password: refused, and the
  // open file keeps its state.
  EXPECT_FALSE(doc.OpenDataFile(u"\\P.klf", u""));
  EXPECT_EQ(doc.LastFileError(), DataFileError::NeedsPassword);
  EXPECT_FALSE(doc.OpenDataFile(u"\\P.klf", u"wrong"));
  EXPECT_EQ(doc.LastFileError(), DataFileError::WrongPassword);
  EXPECT_FALSE(doc.IsProtected());
  EXPECT_EQ(doc.GetCurrentPath(), u"\\U.klf");
  EXPECT_EQ(State(doc, MEMORY_SIM, 2), "a");

  // New after a protected file: protected exactly when the new password is
  // not empty.
  ASSERT_TRUE(doc.OpenDataFile(u"\\P.klf", u"pw"));
  struct Case {
    const char16_t* path;
    const char16_t* password;
    bool isProtected;
  } cases[] = {{u"\\N1.klf", u"", false}, {u"\\N2.klf", u"new", true}, {u"\\N3.klf", u"", false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(doc.NewDataFile(c.path, c.password));
    EXPECT_EQ(doc.IsProtected(), c.isProtected);
    EXPECT_EQ(doc.HasPassword(), c.isProtected);
    EXPECT_EQ(CPhonebookDoc::IsPasswordProtected(c.path, 0), c.isProtected);
    EXPECT_TRUE(doc.AllItems().empty());
    EXPECT_EQ(doc.GetCurrentPath(), c.path);
    CPhonebookDoc reader;
    EXPECT_TRUE(reader.OpenDataFile(c.path, c.password));
  }

  // A new file that cannot be written: false, and nothing of the open one goes.
  ASSERT_TRUE(doc.OpenDataFile(u"\\P.klf", u"pw"));
  EXPECT_FALSE(doc.NewDataFile(u"\\No folder\\x.klf", u""));
  EXPECT_EQ(doc.LastFileError(), DataFileError::CannotWrite);
  EXPECT_EQ(doc.AllItems().size(), 1u);
  EXPECT_EQ(doc.GetCurrentPath(), u"\\P.klf");
  EXPECT_TRUE(doc.IsProtected());
  ASSERT_TRUE(doc.SaveDataFile(u""));
  EXPECT_TRUE(CPhonebookDoc::IsPasswordProtected(u"\\P.klf", 0));
}

// A file protected before every bit of the password counted: it opens as
// it did (so its Latin-1 twin opens it too), the document says so when
// the password had letters beyond Latin-1, and a save protects it with the
// whole password, after which the twin is refused. Core dumps are off while
// a protected file is open.
TEST_F(PhonebookDocTest, AnOlderProtectedFileOpensAndItsSaveTakesTheWholePassword) {
  const std::u16string cyrillic = u"\u043f\u0430\u0440\u043e\u043b\u044c", twin = u"?0@>;L";
  Fill({{MEMORY_SIM, 1, u"secret", u"1"}});
  const auto stream = BuildDataFile(doc_.AllItems(), true);
  for (const char16_t* name : {u"\\Old.klf", u"\\Ascii.klf"}) {
    const auto container = OlderContainer(stream, name[1] == u'O' ? std::u16string_view(cyrillic) : u"pw");
    ASSERT_TRUE(platform::WriteFileAtomically(*platform::ResolveDevicePath(name), container.data(), container.size()));
  }
  CPhonebookDoc doc;
  ASSERT_TRUE(doc.OpenDataFile(u"\\Ascii.klf", u"pw"));
  EXPECT_FALSE(doc.OpenedWithWeakerKey()) << "an ASCII password lost nothing";
  EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0);
  ASSERT_TRUE(doc.OpenDataFile(u"\\Old.klf", twin));
  EXPECT_FALSE(doc.OpenedWithWeakerKey()) << "the twin is ASCII: its older key lost nothing of it";
  ASSERT_TRUE(doc.OpenDataFile(u"\\Old.klf", cyrillic));
  EXPECT_TRUE(doc.OpenedWithWeakerKey());
  ASSERT_TRUE(doc.SaveDataFile(u""));
  EXPECT_FALSE(doc.OpenedWithWeakerKey());
  const auto saved = testsupport::ReadFileBytes(*platform::ResolveDevicePath(u"\\Old.klf"));
  ASSERT_GE(saved.size(), 8u);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 8), "dEncFil2");
  CPhonebookDoc reader;
  EXPECT_FALSE(reader.OpenDataFile(u"\\Old.klf", twin));
  EXPECT_EQ(reader.LastFileError(), DataFileError::WrongPassword);
  ASSERT_TRUE(reader.OpenDataFile(u"\\Old.klf", cyrillic));
  EXPECT_FALSE(reader.OpenedWithWeakerKey());
  EXPECT_EQ(State(reader, MEMORY_SIM, 1), "a");
  // The saved file keeps the same key without the password being kept.
  ASSERT_TRUE(reader.SaveDataFile(u""));
  EXPECT_TRUE(CPhonebookDoc().OpenDataFile(u"\\Old.klf", cyrillic));
  // An unprotected file open again: core dumps are back.
  ASSERT_TRUE(reader.NewDataFile(u"\\Clear.klf", u""));
  ASSERT_TRUE(doc.NewDataFile(u"\\Clear2.klf", u""));
  EXPECT_EQ(prctl(PR_GET_DUMPABLE), 1);
}

TEST_F(PhonebookDocTest, ADamagedFileOrOneWithEntriesBeyondAnIdsReachIsRefusedAndNotOverwritten) {
  Fill({{MEMORY_SIM, 1, u"a", u"1"}, {MEMORY_SIM, 2, u"b", u"2"}});
  ASSERT_TRUE(doc_.SaveFile(u"\\Good.klf", false, u""));
  std::vector<uint8_t> damaged = FileBytes(u"\\Good.klf");
  damaged.resize(damaged.size() - 4);
  ASSERT_TRUE(platform::WriteFileAtomically(*platform::ResolveDevicePath(u"\\Bad.klf"), damaged.data(), damaged.size()));
  // Locations 1 and 65537 of one memory would share an id and one of them
  // would go at the next save.
  auto item = [](int32_t location, const char16_t* name) {
    auto made = std::make_unique<CPhonebookItem>();
    made->m_entry.SetMemory(MEMORY_PHONE);
    made->m_entry.SetLocation(location);
    made->m_entry.SetName(name);
    return made;
  };
  auto near = item(1, u"near"), beyond = item(65537, u"far"), edge = item(65535, u"edge");
  ASSERT_EQ(WriteDataFile(u"\\Far.klf", {near.get(), beyond.get()}, false, u""), DataFileError::None);
  std::vector<uint8_t> far = FileBytes(u"\\Far.klf");

  struct Case {
    const char16_t* path;
    DataFileError error;
    const std::vector<uint8_t>* bytes;
  } cases[] = {{u"\\Bad.klf", DataFileError::Damaged, &damaged},
               {u"\\Far.klf", DataFileError::LocationTooLarge, &far}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.error));
    EXPECT_FALSE(doc_.LoadFile(c.path, false, u""));
    EXPECT_EQ(doc_.LastFileError(), c.error);
    EXPECT_EQ(doc_.AllItems().size(), 2u);
    // The next save goes where the good file is, not over the refused one.
    ASSERT_TRUE(doc_.SaveFile(u"", false, u""));
    EXPECT_EQ(FileBytes(c.path), *c.bytes);
  }
  // The last location an id keeps apart still opens.
  ASSERT_EQ(WriteDataFile(u"\\Edge.klf", {edge.get()}, false, u""), DataFileError::None);
  ASSERT_TRUE(doc_.LoadFile(u"\\Edge.klf", false, u""));
  ASSERT_EQ(doc_.AllItems().size(), 1u);
  EXPECT_EQ(doc_.AllItems()[0]->m_entry.GetLocation(), 65535);
}

TEST_F(PhonebookDocTest, LoadingKeepsItemsOutsideTheRanges) {
  CPhonebookDoc writer;
  writer.SetMemoryRanges(1, 1000, 1, 500);
  writer.AddEntry(Entry({MEMORY_SIM, 300, u"far"}));
  writer.AddEntry(Entry({MEMORY_SIM, 3, u"near"}));
  ASSERT_TRUE(writer.SaveFile(u"\\Ranges.klf", false, u""));
  ASSERT_TRUE(doc_.LoadFile(u"\\Ranges.klf", false, u""));  // SIM 1..200
  ASSERT_EQ(doc_.AllItems().size(), 2u);
  EXPECT_EQ(Text(doc_.AllItems()[0]->m_entry.GetName()), u"far");
}

TEST_F(PhonebookDocTest, ImportsAnotherDataFileAsNewEntries) {
  CPhonebookDoc other;
  CPhonebookItem* modified = other.AddEntry(Entry({MEMORY_SIM, 1, u"one", u"1"}));
  modified->AcceptChanges();
  other.ReplaceEntry(Entry({MEMORY_SIM, 1, u"one'", u"1"}));
  other.AddEntry(Entry({MEMORY_PHONE, 4, u"two", u"2"}));
  CPhonebookItem* gone = other.AddEntry(Entry({MEMORY_SIM, 2, u"gone"}));
  gone->AcceptChanges();
  other.DeleteEntry(Entry({MEMORY_SIM, 2, nullptr}));
  ASSERT_TRUE(other.SaveFile(u"\\Other.klf", true, u"pw"));

  doc_.SetMemoryRanges(1, 1000, 1, 2);
  Fill({{MEMORY_SIM, 1, u"mine"}});
  EXPECT_FALSE(doc_.ImportDataFile(u"\\Other.klf", true, u"bad"));
  ASSERT_TRUE(doc_.ImportDataFile(u"\\Other.klf", true, u"pw"));
  doc_.SetFilterMedia(7);
  doc_.SetSortKind(SORT_NAME_UP);
  doc_.BuildIndex();
  ASSERT_EQ(doc_.GetCount(), 3);  // the deleted entry stays out
  EXPECT_EQ(Text(doc_.GetItem(0)->m_entry.GetName()), u"mine");
  EXPECT_EQ(Text(doc_.GetItem(1)->m_entry.GetName()), u"one'");
  EXPECT_EQ(State(doc_, MEMORY_SIM, 2), "a");   // the next free SIM location, as a new entry
  EXPECT_EQ(State(doc_, MEMORY_PHONE, 1), "a");
}

TEST_F(PhonebookDocTest, ImportsTheOldTextFormat) {
  const char16_t text[] = u"[Caption]\r\n1,x,Sim One,+491701\r\n0,x,Phone One,030 1\r\n1,x,Sim Two,2\r\n1,x,Sim Three,3\r\n";
  std::vector<uint8_t> bytes;
  for (const char16_t* p = text; *p; ++p) bytes.push_back(static_cast<uint8_t>(*p)), bytes.push_back(static_cast<uint8_t>(*p >> 8));
  std::vector<uint8_t> container;
  ASSERT_TRUE(EncFileEncryptBytes(bytes.data(), bytes.size(), u"pw", false, container));
  ASSERT_TRUE(platform::WriteFileAtomically(*platform::ResolveDevicePath(u"\\Old.pbf"), container.data(), container.size()));
  EXPECT_TRUE(CPhonebookDoc::IsPasswordProtected(u"\\Old.pbf", 1));
  EXPECT_FALSE(doc_.ImportTextFile(u"\\Old.pbf", false, u""));  // never read as clear text
  EXPECT_TRUE(doc_.AllItems().empty());

  doc_.SetMemoryRanges(1, 1000, 1, 2);
  ASSERT_TRUE(doc_.ImportTextFile(u"\\Old.pbf", true, u"pw"));
  // The SIM fills up after two: the import ends there.
  ASSERT_EQ(doc_.AllItems().size(), 3u);
  CPhonebookItem* first = doc_.AllItems()[0];
  EXPECT_EQ(Text(first->m_entry.GetName()), u"Sim One");
  EXPECT_EQ(Text(first->GetShownNumber()), u"+491701");
  EXPECT_EQ(State(doc_, MEMORY_PHONE, 1), "a");
  EXPECT_EQ(State(doc_, MEMORY_SIM, 2), "a");
}

// ---------------------------------------------------------------------------
// The contact store

class PhonebookDocOutlookTest : public PhonebookDocTest {
 protected:
  void SetUp() override {
    PhonebookDocTest::SetUp();
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    std::filesystem::remove(pim::ContactStore::DefaultPath());
    ASSERT_TRUE(store_.Open());
  }
  void TearDown() override {
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    g_pProfile = nullptr;
    PhonebookDocTest::TearDown();
  }
  pim::Oid Add(std::initializer_list<std::pair<uint32_t, const char16_t*>> values, std::vector<WString> categories) {
    pim::ContactItem c;
    for (const auto& [id, text] : values) c.SetById(id, text);
    c.categories = std::move(categories);
    return store_.CreateContact(c);
  }
  pim::ContactItem Contact(pim::Oid oid) {
    pim::ContactItem c;
    EXPECT_TRUE(store_.GetContact(oid, c));
    return c;
  }
  pim::ContactStore store_;
};

TEST_F(PhonebookDocOutlookTest, ImportsContactsOfACategoryAndWritesThemBack) {
  g_nNameOrder = NAME_ORDER_FIRST_NAME_FIRST;
  pim::Oid ada = Add({{prop::LastName, u"Lovelace"}, {prop::FirstName, u"Ada"},
                      {prop::MobileTelephoneNumber, u"+44 (0)7700 900123"}, {prop::Email1Address, u"ada@example.org"},
                      {prop::Body, WString(300, u'n').c_str()}},
                     {u"Friends"});
  pim::Oid firm = Add({{prop::CompanyName, u"Engine Ltd"}, {prop::BusinessTelephoneNumber, u"020-7946"}},
                      {u"Friends", u"Work"});
  Add({{prop::LastName, u"Stranger"}}, {u"Work"});

  // The page lists one category and imports what the user picks.
  COutlookSession* session = COutlookSession::GetInstance();
  ASSERT_NE(session, nullptr);
  int count = 0;
  ASSERT_TRUE(session->OpenCategory(u"Friends", &count));
  ASSERT_EQ(count, 2);
  std::vector<int32_t> oids;
  for (int i = 1; i <= count; ++i) oids.push_back(session->GetContact(i)->m_nOid);
  CPhonebookItem* a = doc_.ImportFromOutlook(oids[0], SAVE_TO_MOBILE, MEMORY_SIM);
  CPhonebookItem* f = doc_.ImportFromOutlook(oids[1], SAVE_TO_MOBILE, MEMORY_PHONE);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Text(a->m_entry.GetName()), u"Ada Lovelace");  // joined, first name first
  EXPECT_EQ(Text(a->GetShownNumber()), u"+4407700900123");
  EXPECT_EQ(a->GetOutlookOid(), ada);
  EXPECT_EQ(State(doc_, MEMORY_SIM, 1), "a");
  EXPECT_EQ(Text(f->m_entry.GetName()), u"Engine Ltd");   // the company when there is no name
  EXPECT_EQ(Text(f->GetShownNumber()), u"0207946");       // no mobile: the first number there is
  EXPECT_EQ(f->m_entry.m_nPreferredKind, NUMBER_WORK);
  EXPECT_EQ(doc_.ImportFromOutlook(9999, SAVE_TO_MOBILE, MEMORY_SIM), nullptr);

  // The phonebook into the contact store: split by the same order, a
  // cleared field cleared, the long note left whole, categories kept.
  CPhonebookEntryEx changed;
  changed.CopyFrom(a->m_entry);
  changed.SetName(u"Ada King");
  changed.SetEmail(nullptr);
  doc_.ReplaceEntry(changed);
  ASSERT_EQ(WString(a->m_entry.GetNote()).size(), 300u);
  ASSERT_TRUE(doc_.SaveFile(u"\\Book.klf", false, u""));
  CPhonebookDoc reloaded;
  ASSERT_TRUE(reloaded.LoadFile(u"\\Book.klf", false, u""));  // the file keeps 255 characters
  reloaded.SyncOutlook(1);
  EXPECT_EQ(reloaded.LastOutlookFailures(), 0);
  pim::ContactItem c = Contact(ada);
  EXPECT_EQ(c.GetById(prop::FirstName), u"Ada");
  EXPECT_EQ(c.GetById(prop::LastName), u"King");
  EXPECT_EQ(c.GetById(prop::Email1Address), u"");
  EXPECT_EQ(c.GetById(prop::Body), WString(300, u'n'));
  EXPECT_EQ(c.categories, std::vector<WString>{u"Friends"});
  EXPECT_EQ(Contact(firm).categories, (std::vector<WString>{u"Friends", u"Work"}));

  // The contact store into the phonebook: the entry keeps its own name.
  pim::ContactItem edit = Contact(ada);
  edit.SetById(prop::MobileTelephoneNumber, u"+44 7000");
  edit.SetById(prop::HomeAddressStreet, u"St James's Square");
  ASSERT_TRUE(store_.UpdateContact(edit));
  COutlookSession::ReleaseInstance();  // a fresh view of the store
  CPhonebookItem* item = reloaded.AllItems()[0];
  item->AcceptChanges();
  item->m_entry.SetLuid(u"luid-7");
  reloaded.SyncOutlook(0);
  EXPECT_EQ(Text(item->m_entry.GetName()), u"Ada King");
  EXPECT_EQ(Text(item->GetShownNumber()), u"+44 7000");
  EXPECT_EQ(Text(item->m_entry.GetAddress()), u"St James's Square");
  EXPECT_EQ(Text(item->m_entry.GetLuid()), u"luid-7");
  EXPECT_EQ(State(reloaded, MEMORY_SIM, 1), "mb");
}

TEST_F(PhonebookDocOutlookTest, ExportCreatesAContactOnceAndAFailureLinksNothing) {
  g_nNameOrder = NAME_ORDER_NAME_FIRST;
  auto e = Entry({MEMORY_SIM, 1, u"Berg Anna", u"0171 2"});
  CPhonebookItem* item = doc_.AddEntry(e);
  item->m_nSaveToKind = SAVE_TO_HOME;
  ASSERT_TRUE(doc_.ExportToOutlook(e));
  int32_t oid = item->GetOutlookOid();
  ASSERT_GT(oid, 0);
  pim::ContactItem c = Contact(oid);
  EXPECT_EQ(c.GetById(prop::LastName), u"Berg");
  EXPECT_EQ(c.GetById(prop::FirstName), u"Anna");
  EXPECT_EQ(c.GetById(prop::HomeTelephoneNumber), u"0171 2");
  EXPECT_EQ(store_.Items().size(), 1u);

  // With the store gone the export fails and the link stays.
  COutlookSession::ReleaseInstance();
  CPoomApp::ResetInstance();
  store_.Close();
  std::filesystem::remove(pim::ContactStore::DefaultPath());
  std::filesystem::create_directory(pim::ContactStore::DefaultPath());  // cannot be opened
  EXPECT_FALSE(doc_.ExportToOutlook(e));
  EXPECT_EQ(item->GetOutlookOid(), oid);
  EXPECT_FALSE(doc_.ExportToOutlook(Entry({MEMORY_SIM, 9, u"none"})));
  std::filesystem::remove(pim::ContactStore::DefaultPath());
}

// A process killed while it writes the store, in an export or in Update
// Outlook: the next run brings the store level with the entries, each
// contact once and every entry linked, and the run after changes nothing.
TEST_F(PhonebookDocOutlookTest, AKillWhileTheStoreIsWrittenIsMendedByTheNextRun) {
  constexpr int kCount = 200;
  const char16_t* kBook = u"\\Kill.klf";
  auto email = [](int i, int round) { return platform::FormatText(u"person%d.%d@example.org", i, round); };
  auto contents = [&] {
    std::vector<pim::ContactItem> items;
    EXPECT_TRUE(store_.GetContacts(store_.Items(), items));
    std::map<pim::Oid, std::map<uint32_t, WString>> out;
    for (const auto& c : items) out[c.oid] = c.Values();
    return out;
  };
  // Killed inside the store's transaction, or once it was committed and
  // before the links and the record of the exchange were saved.
  const struct {
    bool update;
    bool committed;
  } kCuts[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& cut : kCuts) {
    const bool update = cut.update;
    SCOPED_TRACE(std::string(update ? "Update Outlook" : "export") + (cut.committed ? ", committed" : ""));
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    store_.Close();
    for (const char* f : {"/contacts.db", "/contacts.db-wal", "/contacts.db-shm", "/contacts-exchange.dat"})
      std::filesystem::remove(platform::KalumoHome() + f);
    // The schema exists: the child's first write is its exchange's.
    ASSERT_TRUE(store_.Open());
    {
      CPhonebookDoc book;
      book.SetMemoryRanges(1, kCount, 1, 250);
      for (int i = 0; i < kCount; ++i) {
        EntryHolder e = Entry({MEMORY_PHONE, i + 1, platform::FormatText(u"First%d Last%d", i, i).c_str(),
                               platform::FormatText(u"+49 170 %07d", i).c_str()});
        e->SetEmail(email(i, 0).c_str());
        ASSERT_NE(book.AddEntry(e), nullptr);
      }
      if (update) {
        ASSERT_EQ(book.ExportToOutlook(book.AllItems()), kCount);
      }
      ASSERT_TRUE(book.SaveFile(kBook, false, u""));
      COutlookSession::ReleaseInstance();
      CPoomApp::ResetInstance();
    }
    // Inside the child's write transaction while its write lock is taken.
    sqlite3* probe = nullptr;
    ASSERT_EQ(sqlite3_open(pim::ContactStore::DefaultPath().c_str(), &probe), SQLITE_OK);
    auto writing = [&] {
      const int rc = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
      return rc == SQLITE_BUSY;
    };
    // What the child's first write leaves once committed.
    const int64_t written = update ? 2 * kCount : kCount;
    store_.Close();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Round after round until killed, each as the page runs it: the
      // user's edits saved, the exchange, the links saved.
      CPhonebookDoc book;
      if (!book.LoadFile(kBook, false, u"")) _exit(1);
      for (int round = 1;; ++round) {
        if (update) {
          for (CPhonebookItem* item : book.AllItems()) {
            CPhonebookEntryEx e;
            e.CopyFrom(item->m_entry);
            e.SetEmail(email(e.GetLocation() - 1, round).c_str());
            book.ReplaceEntry(e);
          }
          book.SaveFile(kBook, false, u"");
          book.SyncOutlook(1);
        } else {
          book.ExportToOutlook(book.AllItems());
        }
        book.SaveFile(kBook, false, u"");
      }
    }
    pim::ContactStore watcher;
    ASSERT_TRUE(watcher.Open());
    bool reached = testsupport::WaitUntil(
        [&] {
          return cut.committed ? watcher.LastChangeSeq() >= written : writing();
        },
        std::chrono::minutes(5));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    watcher.Close();
    sqlite3_close(probe);
    ASSERT_TRUE(reached);
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_TRUE(store_.Open());
    auto level = [&](CPhonebookDoc& book) {
      std::vector<CPhonebookItem*> items = book.AllItems();
      ASSERT_EQ(items.size(), static_cast<size_t>(kCount));
      auto now = contents();
      EXPECT_EQ(now.size(), static_cast<size_t>(kCount));
      std::set<pim::Oid> linked;
      for (CPhonebookItem* item : items) {
        pim::Oid oid = item->GetOutlookOid();
        ASSERT_TRUE(now.count(oid)) << item->m_entry.GetLocation();
        EXPECT_TRUE(linked.insert(oid).second);
        EXPECT_EQ(now[oid][prop::Email1Address], WString(item->m_entry.GetEmail()));
      }
    };
    {
      CPhonebookDoc book;
      ASSERT_TRUE(book.LoadFile(kBook, false, u""));
      if (update) {
        book.SyncOutlook(1);
        EXPECT_EQ(book.LastOutlookFailures(), 0);
      } else {
        EXPECT_EQ(book.ExportToOutlook(book.AllItems()), kCount);
      }
      ASSERT_TRUE(book.SaveFile(kBook, false, u""));
      level(book);
    }
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    auto before = contents();
    int64_t seq = store_.LastChangeSeq();
    CPhonebookDoc book;
    ASSERT_TRUE(book.LoadFile(kBook, false, u""));
    if (!update) {
      EXPECT_EQ(book.ExportToOutlook(book.AllItems()), kCount);
    }
    EXPECT_EQ(contents(), before);
    seq = update ? seq : store_.LastChangeSeq();
    book.SyncOutlook(1);
    EXPECT_EQ(store_.LastChangeSeq(), seq);
    level(book);
  }
}

// Update Phonebook takes another program's edit into an entry, and the
// process is killed before the data file is saved: the record of the
// exchange claims nothing the saved file lacks, so the next Update Outlook
// leaves the other program's edit on the contact and a later Update
// Phonebook brings it into the entry.
TEST_F(PhonebookDocOutlookTest, AKillBeforeTheDataFileIsSavedKeepsTheOtherProgramsEdit) {
  const char16_t* kBook = u"\\Cut.klf";
  pim::Oid oid = 0;
  {
    CPhonebookDoc book;
    book.SetMemoryRanges(1, 10, 1, 10);
    EntryHolder e = Entry({MEMORY_PHONE, 1, u"Ada Lovelace", u"+44 7700 900123"});
    e->SetEmail(u"ada@old.example");
    ASSERT_NE(book.AddEntry(e), nullptr);
    ASSERT_EQ(book.ExportToOutlook(book.AllItems()), 1);
    ASSERT_TRUE(book.SaveFile(kBook, false, u""));
    oid = book.AllItems()[0]->GetOutlookOid();
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
  }
  pim::ContactItem edited = Contact(oid);
  edited.SetById(prop::Email1Address, u"ada@new.example");
  ASSERT_TRUE(store_.UpdateContact(edited));
  store_.Close();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CPhonebookDoc book;
    if (!book.LoadFile(kBook, false, u"")) _exit(1);
    book.SyncOutlook(0);
    // Killed before the page saves the data file.
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(store_.Open());
  {
    CPhonebookDoc book;
    ASSERT_TRUE(book.LoadFile(kBook, false, u""));
    EXPECT_EQ(WString(book.AllItems()[0]->m_entry.GetEmail()), u"ada@old.example");
    book.SyncOutlook(1);
    EXPECT_EQ(book.LastOutlookFailures(), 0);
    EXPECT_EQ(Contact(oid).Values().at(prop::Email1Address), u"ada@new.example");
    book.SyncOutlook(0);
    EXPECT_EQ(WString(book.AllItems()[0]->m_entry.GetEmail()), u"ada@new.example");
    ASSERT_TRUE(book.SaveFile(kBook, false, u""));
  }
  COutlookSession::ReleaseInstance();
  CPoomApp::ResetInstance();
  CPhonebookDoc book;
  ASSERT_TRUE(book.LoadFile(kBook, false, u""));
  book.SyncOutlook(1);
  EXPECT_EQ(Contact(oid).Values().at(prop::Email1Address), u"ada@new.example");
  EXPECT_EQ(WString(book.AllItems()[0]->m_entry.GetEmail()), u"ada@new.example");
}

// Another program (a process of its own) writes the store while Update
// Outlook runs round after round in a second process, each killed at random
// moments and started again: the store stays whole, and neither side's last
// write is lost or undone by the other: its e-mail addresses and contacts,
// the entries' numbers.
TEST_F(PhonebookDocOutlookTest, TwoProgramsWritingTheStoreKeepEachOthersLastWrites) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
  constexpr int kCount = 60;
  constexpr int kKills = 8;
  const char16_t* kBook = u"\\Two.klf";
  {
    CPhonebookDoc book;
    book.SetMemoryRanges(1, kCount, 1, 250);
    for (int i = 0; i < kCount; ++i) {
      EntryHolder e = Entry({MEMORY_PHONE, i + 1, platform::FormatText(u"First%d Last%d", i, i).c_str(),
                             platform::FormatText(u"+49 170 %07d", i).c_str()});
      e->SetEmail(platform::FormatText(u"person%d@example.org", i).c_str());
      ASSERT_NE(book.AddEntry(e), nullptr);
    }
    ASSERT_EQ(book.ExportToOutlook(book.AllItems()), kCount);
    ASSERT_TRUE(book.SaveFile(kBook, false, u""));
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
  }
  std::string given;
  for (pim::Oid oid : store_.Items()) given += (given.empty() ? "" : ",") + std::to_string(oid);
  const std::string log = (testsupport::MakeTempDir("writer") / "writes.log").string();
  const std::string script = (testsupport::SourceDir() / "tests/app/phonebook/contact_writer.py").string();
  const std::string path = pim::ContactStore::DefaultPath();
  auto startWriter = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      execl("/usr/bin/python3", "python3", script.c_str(), path.c_str(), log.c_str(), given.c_str(), nullptr);
      _exit(127);
    }
    return pid;
  };
  // Each round of the exchange is told through the pipe.
  int rounds[2];
  ASSERT_EQ(pipe2(rounds, O_CLOEXEC), 0);
  fcntl(rounds[0], F_SETFL, O_NONBLOCK);
  auto startExchange = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      // As the page runs it: the user's edits saved, the exchange, the
      // links saved.
      CPhonebookDoc book;
      if (!book.LoadFile(kBook, false, u"")) _exit(1);
      for (int round = 1;; ++round) {
        for (CPhonebookItem* item : book.AllItems()) {
          CPhonebookEntryEx e;
          e.CopyFrom(item->m_entry);
          e.SetMobileNumber(platform::FormatText(u"+49 %d %d %d", getpid(), round, e.GetLocation()).c_str());
          book.ReplaceEntry(e);
        }
        book.SaveFile(kBook, false, u"");
        book.SyncOutlook(1);
        book.SaveFile(kBook, false, u"");
        if (write(rounds[1], "r", 1) != 1) _exit(1);
      }
    }
    return pid;
  };
  auto lines = [&] {
    std::ifstream in(log);
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
  };
  auto roundsSince = [&, seen = 0]() mutable {
    char buf[64];
    for (ssize_t n; (n = read(rounds[0], buf, sizeof buf)) > 0;) seen += static_cast<int>(n);
    return seen;
  };
  std::mt19937 rng(std::random_device{}());
  store_.Close();  // no connection of ours crosses a fork
  pid_t writer = startWriter(), exchange = startExchange();
  ASSERT_GT(writer, 0);
  ASSERT_GT(exchange, 0);
  for (int kill = 0; kill < kKills; ++kill) {
    // Both have written since they were last started, the writer a chance
    // number of times more: the kill falls within a round or a transaction.
    const int wrote = lines(), exchanged = roundsSince(), more = static_cast<int>(rng() % 8);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return lines() > wrote + 2 + more && roundsSince() > exchanged; },
                                       std::chrono::minutes(2)));
    const unsigned which = rng() % 3;  // the writer, the exchange or both
    if (which != 1) {
      ::kill(writer, SIGKILL);
      waitpid(writer, nullptr, 0);
      writer = startWriter();
    }
    if (which != 0) {
      ::kill(exchange, SIGKILL);
      waitpid(exchange, nullptr, 0);
      exchange = startExchange();
    }
  }
  for (pid_t pid : {writer, exchange}) {
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(rounds[0]);
  close(rounds[1]);

  sqlite3* check = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &check), SQLITE_OK);
  std::string verdict;
  sqlite3_exec(
      check, "PRAGMA integrity_check",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += values[0] ? values[0] : "";
        return 0;
      },
      &verdict, nullptr);
  sqlite3_close(check);
  EXPECT_EQ(verdict, "ok");
  ASSERT_TRUE(store_.Open());

  // The other program's last writes: the newest address of each contact
  // (one committed after its line is newer still) and its own contacts.
  std::map<pim::Oid, unsigned long long> newest;
  std::set<pim::Oid> own, deleting;
  {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string kind;
      pim::Oid oid = 0;
      unsigned long long stamp = 0;
      fields >> kind >> oid >> stamp;
      if (kind == "U") newest[oid] = stamp;
      if (kind == "I") own.insert(oid);
      if (kind == "D") deleting.insert(oid);
    }
  }
  ASSERT_FALSE(newest.empty());
  auto stampOf = [](const WString& email) {
    unsigned long long stamp = 0;
    return std::sscanf(platform::Utf16ToUtf8(email).c_str(), "w%llu@", &stamp) == 1 ? stamp : 0;
  };
  auto othersKept = [&] {
    std::vector<pim::ContactItem> now;
    ASSERT_TRUE(store_.GetContacts(store_.Items(), now));
    std::map<pim::Oid, const pim::ContactItem*> byOid;
    for (const auto& c : now) byOid[c.oid] = &c;
    int older = 0;
    for (const auto& [oid, stamp] : newest) {
      ASSERT_TRUE(byOid.count(oid)) << oid;
      if (stampOf(byOid[oid]->GetById(prop::Email1Address)) < stamp) ++older;
    }
    EXPECT_EQ(older, 0) << "of " << newest.size() << " addresses another program wrote";
    for (pim::Oid oid : own)
      if (!deleting.count(oid)) EXPECT_TRUE(byOid.count(oid)) << oid;
  };
  othersKept();

  // The exchange's last writes: the next run brings every contact level
  // with its entry, keeps the other program's, and the one after changes
  // nothing.
  COutlookSession::ReleaseInstance();
  CPoomApp::ResetInstance();
  CPhonebookDoc book;
  ASSERT_TRUE(book.LoadFile(kBook, false, u""));
  book.SyncOutlook(1);
  EXPECT_EQ(book.LastOutlookFailures(), 0);
  for (CPhonebookItem* item : book.AllItems())
    EXPECT_EQ(Contact(item->GetOutlookOid()).GetById(prop::MobileTelephoneNumber),
              WString(item->m_entry.GetMobileNumber()));
  othersKept();
  const int64_t seq = store_.LastChangeSeq();
  book.SyncOutlook(1);
  EXPECT_EQ(store_.LastChangeSeq(), seq);
}

}  // namespace
