// The engine by LUID over a phone side held in memory: every pairing of
// local and phone states under each conflict choice, a second run that
// writes nothing, the conflict limit, the one-way modes, a full handheld
// and cancel.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CSyncEngine.h"
#include "tests/app/phonebook/SyncFakes.h"

namespace {

using platform::WString;
using testsupport::FakePhoneItem;
using testsupport::FakePhoneStore;
using testsupport::FixedResolver;
using testsupport::RunSyncChain;

WString Str(const char16_t* s) { return s ? WString(s) : WString(); }

enum class Side { None, New, Same, Unchanged, Changed, Deleted };
enum class Outcome { Base, Local, Phone, Empty, Both, Kept, LocalOnly };

struct Pairing {
  Side local, phone;
  bool conflict;
  Outcome outcome, byPhone, bySkip;
};

// Phone "none": the card is not among those read; local "same": a new
// handheld entry equal to a new card.
const Pairing kPairings[] = {
    {Side::Unchanged, Side::Unchanged, false, Outcome::Base, {}, {}},
    {Side::None, Side::New, false, Outcome::Phone, {}, {}},
    {Side::Unchanged, Side::Changed, false, Outcome::Phone, {}, {}},
    {Side::Unchanged, Side::Deleted, false, Outcome::Empty, {}, {}},
    {Side::Unchanged, Side::None, false, Outcome::LocalOnly, {}, {}},  // not read is not deleted
    {Side::New, Side::None, false, Outcome::Local, {}, {}},
    {Side::Same, Side::New, false, Outcome::Phone, {}, {}},  // matched, not doubled
    {Side::New, Side::New, false, Outcome::Both, {}, {}},
    {Side::Changed, Side::Unchanged, false, Outcome::Local, {}, {}},
    {Side::Changed, Side::Changed, true, Outcome::Local, Outcome::Phone, Outcome::Kept},
    {Side::Changed, Side::Deleted, true, Outcome::Local, Outcome::Empty, Outcome::Kept},
    {Side::Changed, Side::None, false, Outcome::Local, {}, {}},
    {Side::Deleted, Side::Unchanged, false, Outcome::Empty, {}, {}},
    {Side::Deleted, Side::Changed, true, Outcome::Empty, Outcome::Phone, Outcome::Kept},
    {Side::Deleted, Side::Deleted, false, Outcome::Empty, {}, {}},
    {Side::Deleted, Side::None, false, Outcome::Empty, {}, {}},
};

class LuidEngine : public ::testing::Test {
 protected:
  void SetUp() override { local_.SetMemory(MEMORY_CONTACT_LIST); }

  CPhonebookItem* Local(const WString& name, const char16_t* luid) {
    int32_t id = local_.GetFreeId();
    auto* item = static_cast<CPhonebookItem*>(local_.Create(id));
    item->m_entry.SetName(name.c_str());
    item->m_entry.SetLuid(luid);
    item->m_entry.SetNote(u"only on the handheld");
    item->m_entry.m_nOutlookOid = 900 + id;
    return item;
  }
  // The live objects of the phone after the commit, by name.
  static std::multimap<WString, WString> PhoneLive(FakePhoneStore& phone) {
    std::multimap<WString, WString> out;  // name -> LUID
    for (auto& item : phone.items)
      if (!item->deleted) out.emplace(Str(item->entry.GetName()), Str(item->entry.GetLuid()));
    return out;
  }
  std::multimap<WString, CPhonebookItem*> LocalAll() {
    std::multimap<WString, CPhonebookItem*> out;
    CLocalPhonebook::Position pos;
    for (local_.First(pos); !local_.AtEndAll(pos);) {
      CPhonebookItem* item = local_.NextAll(pos);
      out.emplace(Str(item->m_entry.GetName()), item);
    }
    return out;
  }
  // A full read of what the phone holds now.
  static void Reread(FakePhoneStore& from, FakePhoneStore& to) {
    for (auto& item : from.items)
      if (!item->deleted) to.Put(-1, item->entry.GetName(), item->entry.GetLuid())->entry.CopyFrom(item->entry);
  }

  CLocalPhonebook local_;
};

TEST_F(LuidEngine, EveryPairingUnderEveryChoiceAndThenNothingToWrite) {
  for (int32_t choice : {CONFLICT_KEEP_HANDHELD, CONFLICT_KEEP_PHONE, CONFLICT_SKIP}) {
    SCOPED_TRACE(choice);
    local_.DeleteAll();
    FakePhoneStore phone;
    struct Planned {
      const Pairing* p;
      WString base, mine, theirs, luid;
    };
    std::vector<Planned> plan;
    for (const Pairing& p : kPairings) {
      auto tag = platform::FormatText(u"%d", int(&p - kPairings));
      Planned pl{&p, u"Base" + tag, u"Mine" + tag, u"Theirs" + tag, u"L" + tag};
      bool synced = p.local == Side::Unchanged || p.local == Side::Changed || p.local == Side::Deleted;
      if (synced) {
        CPhonebookItem* item = Local(pl.base, pl.luid.c_str());
        if (p.local == Side::Changed) {
          item->SaveBackup();
          item->m_entry.SetName(pl.mine.c_str());
          item->SetFlag(ITEM_MODIFIED, 1);
        }
        if (p.local == Side::Deleted) {
          item->SaveBackup();
          item->SetFlag(ITEM_DELETED, 1);
        }
      }
      if (p.local == Side::New) Local(pl.mine, nullptr)->SetFlag(ITEM_ADDED, 1);
      if (p.local == Side::Same) Local(pl.theirs, nullptr)->SetFlag(ITEM_ADDED, 1);
      if (p.phone == Side::Unchanged) phone.Put(-1, pl.base.c_str(), pl.luid.c_str());
      if (p.phone == Side::Changed || p.phone == Side::New) phone.Put(-1, pl.theirs.c_str(), pl.luid.c_str());
      if (p.phone == Side::Deleted) phone.Put(-1, nullptr, pl.luid.c_str())->deleted = 1;
      plan.push_back(pl);
    }

    CSyncEngine engine;
    FixedResolver resolver(choice);
    auto result = RunSyncChain(engine, local_, phone, STORE_LUID, SYNC_MODE_TWO_WAY, MEMORY_CONTACT_LIST, resolver);
    ASSERT_TRUE(result.ok) << result.failed;

    auto onPhone = PhoneLive(phone);
    auto local = LocalAll();
    int conflicts = 0;
    for (const Planned& pl : plan) {
      const Pairing& p = *pl.p;
      SCOPED_TRACE(platform::Utf16ToUtf8(pl.base));
      conflicts += p.conflict;
      Outcome want = !p.conflict ? p.outcome
                     : choice == CONFLICT_KEEP_HANDHELD ? p.outcome
                     : choice == CONFLICT_KEEP_PHONE    ? p.byPhone
                                                        : p.bySkip;
      auto one = [&](const WString& name) -> CPhonebookItem* {
        EXPECT_EQ(onPhone.count(name), 1u) << "on the phone";
        EXPECT_EQ(local.count(name), 1u) << "on the handheld";
        if (local.count(name) != 1 || onPhone.count(name) != 1) return nullptr;
        CPhonebookItem* item = local.find(name)->second;
        EXPECT_EQ(Str(item->m_entry.GetLuid()), onPhone.find(name)->second);  // linked to the phone's object
        EXPECT_FALSE(item->GetFlag(ITEM_ADDED) || item->GetFlag(ITEM_MODIFIED) || item->GetFlag(ITEM_DELETED));
        EXPECT_EQ(item->GetBackup(), nullptr);
        return item;
      };
      size_t everywhere = onPhone.count(pl.base) + onPhone.count(pl.mine) + onPhone.count(pl.theirs) +
                          local.count(pl.base) + local.count(pl.mine) + local.count(pl.theirs);
      switch (want) {
        case Outcome::Base:
          one(pl.base);
          EXPECT_EQ(everywhere, 2u);
          break;
        case Outcome::Local:
          one(pl.mine);
          EXPECT_EQ(everywhere, 2u);
          break;
        case Outcome::Phone: {
          CPhonebookItem* item = one(pl.theirs);
          EXPECT_EQ(everywhere, 2u);
          // What the card does not carry stays on an entry the handheld had.
          if (item && p.local != Side::None) {
            EXPECT_EQ(Str(item->m_entry.GetNote()), u"only on the handheld");
          }
          break;
        }
        case Outcome::Empty:
          EXPECT_EQ(everywhere, 0u);
          break;
        case Outcome::Both:
          one(pl.mine);
          one(pl.theirs);
          break;
        case Outcome::Kept: {
          auto it = local.find(p.local == Side::Deleted ? pl.base : pl.mine);
          ASSERT_NE(it, local.end());
          EXPECT_TRUE(it->second->GetFlag(ITEM_MODIFIED) || it->second->GetFlag(ITEM_DELETED));
          EXPECT_EQ(onPhone.count(pl.theirs), p.phone == Side::Changed ? 1u : 0u);
          break;
        }
        case Outcome::LocalOnly:
          EXPECT_EQ(local.count(pl.base), 1u);
          EXPECT_EQ(onPhone.count(pl.base), 0u);
          break;
      }
    }
    EXPECT_EQ(resolver.asked, conflicts);

    // Straight after: a full read of the phone finds nothing to write, and
    // only skipped conflicts come back.
    FakePhoneStore again;
    Reread(phone, again);
    CSyncEngine second;
    FixedResolver skip(CONFLICT_SKIP);
    auto before = LocalAll().size();
    auto r2 = RunSyncChain(second, local_, again, STORE_LUID, SYNC_MODE_TWO_WAY, MEMORY_CONTACT_LIST, skip);
    ASSERT_TRUE(r2.ok);
    if (choice == CONFLICT_SKIP) {
      EXPECT_EQ(skip.asked, 2);  // the deleted phone cards are gone from a full read
    } else {
      EXPECT_EQ(r2.written, 0);
      EXPECT_EQ(skip.asked, 0);
    }
    EXPECT_EQ(LocalAll().size(), before);
  }
}

TEST_F(LuidEngine, BeyondAHundredConflictsTheHandheldWinsAndTheResultSaysSo) {
  for (int total : {101, 120}) {
    SCOPED_TRACE(total);
    local_.DeleteAll();
    FakePhoneStore phone;
    for (int i = 0; i < total; ++i) {
      auto luid = platform::FormatText(u"C%d", i);
      CPhonebookItem* item = Local(u"Base" + luid, luid.c_str());
      item->SaveBackup();
      item->m_entry.SetName((u"Mine" + luid).c_str());
      item->SetFlag(ITEM_MODIFIED, 1);
      phone.Put(-1, (u"Theirs" + luid).c_str(), luid.c_str());
    }
    CSyncEngine engine;
    FixedResolver resolver(CONFLICT_KEEP_PHONE);
    auto result = RunSyncChain(engine, local_, phone, STORE_LUID, SYNC_MODE_TWO_WAY, MEMORY_CONTACT_LIST, resolver);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(resolver.asked, 100);
    EXPECT_EQ(engine.GetReport().unlistedConflicts, total - 100);
    auto onPhone = PhoneLive(phone);
    int mine = 0, theirs = 0;
    for (auto& [name, luid] : onPhone) (name.rfind(u"Mine", 0) == 0 ? mine : theirs)++;
    EXPECT_EQ(theirs, 100);
    EXPECT_EQ(mine, total - 100);  // pushed, as the report says
    EXPECT_EQ(LocalAll().size(), size_t(total));
  }
}

// Cards come in any order, and a damaged book may hold a LUID twice: each
// card goes to the first entry that holds its LUID, wherever the card
// before it went.
TEST_F(LuidEngine, ACardFindsTheFirstEntryOfItsLuidInAnyOrder) {
  Local(u"Anna", u"L1");
  Local(u"Bert", u"L2");
  Local(u"Dora", u"L1");
  Local(u"Carl", u"L3");
  FakePhoneStore phone;
  phone.Put(-1, u"Bert phone", u"L2");
  phone.Put(-1, u"Anna phone", u"L1");
  phone.Put(-1, u"Carl phone", u"L3");
  CSyncEngine engine;
  FixedResolver resolver;
  ASSERT_TRUE(RunSyncChain(engine, local_, phone, STORE_LUID, SYNC_MODE_TWO_WAY, MEMORY_CONTACT_LIST, resolver).ok);
  std::multimap<WString, WString> after;  // name -> LUID
  for (auto& [name, item] : LocalAll()) after.emplace(name, Str(item->m_entry.GetLuid()));
  EXPECT_EQ(after, (std::multimap<WString, WString>{
                       {u"Anna phone", u"L1"}, {u"Bert phone", u"L2"}, {u"Carl phone", u"L3"}, {u"Dora", u"L1"}}));
}

TEST_F(LuidEngine, OneWayModes) {
  struct Case {
    int32_t mode;
    std::set<WString> phoneAfter, localAfter;
  } cases[] = {
      // Download: the phone's cards replace the handheld's, pending changes too.
      {SYNC_MODE_DOWNLOAD, {u"P1", u"P2"}, {u"P1", u"P2"}},
      // Upload all: every live entry, by its LUID where it has one (no
      // second copy), never a deleted one.
      {SYNC_MODE_UPLOAD_ALL, {u"P2", u"Kept", u"Mine", u"New"}, {u"Kept", u"Mine", u"New"}},
      // Upload changes: only what changed, the deletion by LUID.
      {SYNC_MODE_UPLOAD_CHANGES, {u"Mine", u"New"}, {u"Kept", u"Mine", u"New"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    local_.DeleteAll();
    FakePhoneStore phone;
    phone.Put(-1, u"P1", u"L1");
    phone.Put(-1, u"P2", u"L2");
    Local(u"Kept", u"K1");
    CPhonebookItem* mine = Local(u"Base", u"L1");
    mine->SaveBackup();
    mine->m_entry.SetName(u"Mine");
    mine->SetFlag(ITEM_MODIFIED, 1);
    Local(u"New", nullptr)->SetFlag(ITEM_ADDED, 1);
    CPhonebookItem* gone = Local(u"Gone", u"L2");
    gone->SaveBackup();
    gone->SetFlag(ITEM_DELETED, 1);
    // Uploads read nothing: their store holds only the pushes, which the
    // phone applies to the cards it has.
    FakePhoneStore pushes;
    FakePhoneStore& target = c.mode == SYNC_MODE_DOWNLOAD ? phone : pushes;
    CSyncEngine engine;
    FixedResolver resolver;
    auto result = RunSyncChain(engine, local_, target, STORE_LUID, c.mode, MEMORY_CONTACT_LIST, resolver);
    ASSERT_TRUE(result.ok);
    std::map<WString, WString> cards{{u"L1", u"P1"}, {u"L2", u"P2"}};  // LUID -> name
    if (c.mode != SYNC_MODE_DOWNLOAD) {
      for (auto& item : pushes.items) {
        WString luid = Str(item->entry.GetLuid());
        if (item->deleted)
          cards.erase(luid);
        else
          cards[luid] = Str(item->entry.GetName());
      }
    }
    std::set<WString> phoneAfter;
    for (auto& [luid, name] : cards) phoneAfter.insert(name);
    EXPECT_EQ(phoneAfter, c.phoneAfter);
    std::set<WString> localAfter;
    for (auto& [name, item] : LocalAll()) localAfter.insert(name);
    EXPECT_EQ(localAfter, c.localAfter);
  }
}

TEST_F(LuidEngine, AFullHandheldIsReportedAndCancelStopsEverything) {
  CLocalPhonebook small;
  small.SetRanges(1, 2, 1, 2);
  small.SetMemory(MEMORY_SIM);
  FakePhoneStore phone;
  phone.Put(-1, u"A", u"LA");
  phone.Put(-1, u"B", u"LB");
  phone.Put(-1, u"C", u"LC");
  CSyncEngine engine;
  FixedResolver resolver;
  ASSERT_TRUE(RunSyncChain(engine, small, phone, STORE_LUID, SYNC_MODE_TWO_WAY, MEMORY_SIM, resolver).ok);
  EXPECT_EQ(small.Count(), 2u);
  EXPECT_EQ(engine.GetReport().notPlaced, 1);

  // Cancelled before it starts: nothing is read, compared or accepted, and
  // the cancel holds for the whole life of the engine.
  CSyncEngine cancelled;
  cancelled.Cancel();
  CPhonebookItem* mine = Local(u"Mine", u"LA");
  mine->SetFlag(ITEM_MODIFIED, 1);
  EXPECT_FALSE(cancelled.Start(STORE_LUID, SYNC_MODE_TWO_WAY, &local_, &phone));
  cancelled.PushPending();
  cancelled.PurgeLocal();
  EXPECT_EQ(mine->GetFlag(ITEM_MODIFIED), 1);
  EXPECT_EQ(mine->GetFlag(ITEM_TOUCHED), 0);
  EXPECT_FALSE(cancelled.Start(STORE_LUID, SYNC_MODE_TWO_WAY, &local_, &phone));
}

}  // namespace
