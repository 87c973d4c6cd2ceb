// The phone session over the IrMC store on the simulated phone, both IrMC
// objects, with the real local phonebook and engine: the anchor across
// runs, what the phone's odd cards do, and faults at every step, after which
// the next run repairs without losing or doubling an entry on either side.
#include <gtest/gtest.h>

#include <cstring>

#include <csignal>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/phonebook/CIrmcPhonebookStore.h"
#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CPhoneSyncSession.h"
#include "driverapi/PhoneProfile.h"
#include "tests/app/phonebook/ForwardingIrmcSync.h"
#include "tests/app/phonebook/IrmcPhoneFixture.h"
#include "tests/app/phonebook/SyncFakes.h"
#include "tests/support/ScaledTimeouts.h"

namespace {

using testsupport::IrmcEntry;
using testsupport::IrmcPhoneJson;
using Book = std::multiset<std::string>;  // "name|number" of every live entry

std::string Text(const char16_t* t) { return t ? platform::Utf16ToUtf8(t) : std::string(); }

const std::string kPhone = IrmcEntry(1, "Anna Meier", "+491") + "," + IrmcEntry(2, "Bert Kunz", "+492") + "," +
                           IrmcEntry(3, "Cora Lenz", "+493") + "," + IrmcEntry(4, "Dirk Mohr", "+494");

// Keeps the cards the store sends.
class RecordingIrmcSync : public testsupport::ForwardingIrmcSync {
 public:
  RecordingIrmcSync(CIrmcSync* inner, std::function<void(bool)> hook, std::vector<std::string>* sent, int* cardReads)
      : ForwardingIrmcSync(inner, std::move(hook)), sent_(sent), cardReads_(cardReads) {}
  int ReadAll(int32_t kind, IrmcCardCallback callback) override {
    ++*cardReads_;
    return ForwardingIrmcSync::ReadAll(kind, callback);
  }
  int GetByLuid(int32_t kind, const char16_t* luid, char** data, int32_t* length) override {
    ++*cardReads_;
    return ForwardingIrmcSync::GetByLuid(kind, luid, data, length);
  }
  int PutByIndex(int32_t kind, int32_t index, const char* data, int32_t length) override {
    if (data) sent_->emplace_back(data, static_cast<size_t>(length));
    return ForwardingIrmcSync::PutByIndex(kind, index, data, length);
  }
  int PutByLuid(int32_t kind, const char16_t* luid, const char* data, int32_t length, uint8_t** reply,
                int32_t* replyLength) override {
    if (data) sent_->emplace_back(data, static_cast<size_t>(length));
    return ForwardingIrmcSync::PutByLuid(kind, luid, data, length, reply, replyLength);
  }

 private:
  std::vector<std::string>* sent_;
  int* cardReads_;
};

// One run of the chain as the document drives it, and what each step gave.
struct Outcome {
  bool open = false, run = false, commit = true, close = false, readCut = false;
  int32_t pending = 0, skipped = 0;
  int cardReads = 0;  // whole-phonebook reads and cards read by LUID
  SyncReport report;
};

class PhoneSyncSession : public testsupport::IrmcPhoneFixture {
 protected:
  void StartWith(const std::string& irmc = "") {
    StartPhone(IrmcPhoneJson(kPhone, R"(, "split_names": true)" + irmc));
    local.SetMemory(MEMORY_CONTACT_LIST);
  }
  // A fresh handheld and a fresh phone, for the next case of a table.
  void StartAfresh(const std::string& irmc = "") {
    local.DeleteAll();
    anchor = PhoneProfile{};
    StopPhone();
    StartWith(irmc);
  }

  Outcome Sync(int32_t mode = SYNC_MODE_TWO_WAY, const std::function<void(CPhoneSyncSession&)>& before = {}) {
    Outcome out;
    auto store = std::make_unique<CIrmcPhonebookStore>();
    std::function<void()> tell = onRequest;
    store->SetIrmcSync(new RecordingIrmcSync(
        NewSync(),
        [tell](bool before) {
          if (before && tell) tell();
        },
        &sentCards, &out.cardReads));
    CPhoneSyncSession session;
    session.SetLocalStore(&local);
    session.SetPhoneStore(store.get());
    session.SetConflictResolver(&resolver);
    session.SetCommittedHandler([&] { ++committedCalls; });
    session.LoadAnchor(&anchor);
    if (before) before(session);
    out.open = session.Open();
    if (out.open) out.run = session.Run(mode);
    out.pending = session.GetPendingCount();
    if (out.run && out.pending > 0) out.commit = session.Commit(MEMORY_CONTACT_LIST);
    out.readCut = session.GetReport().readCut;
    out.report = session.GetReport();
    out.close = session.Close();
    out.skipped = store->GetSkippedCount();
    return out;
  }

  CPhonebookItem* AddLocal(const char16_t* name, const char16_t* first, const char16_t* mobile) {
    auto* item = new CPhonebookItem();
    item->m_entry.SetMemory(MEMORY_CONTACT_LIST);
    item->m_entry.SetLocation(local.GetFreeId());
    item->m_entry.SetName(name);
    item->m_entry.SetFirstName(first);
    item->m_entry.SetMobileNumber(mobile);
    item->m_entry.m_nPreferredKind = NUMBER_MOBILE;
    item->SetFlag(ITEM_ADDED, 1);
    EXPECT_TRUE(local.AddChecked(item));
    return item;
  }
  CPhonebookItem* FindLocal(const char* first) {
    for (local.BeginEnum(); !local.AtEnd();) {
      auto* item = static_cast<CPhonebookItem*>(local.Next());
      if (Text(item->m_entry.GetFirstName()) == first) return item;
    }
    return nullptr;
  }
  // A local change as the entry dialog makes it.
  void Modify(CPhonebookItem* item, const char16_t* mobile) {
    if (!item->GetFlag(ITEM_ADDED) && !item->GetFlag(ITEM_MODIFIED)) item->SaveBackup();
    // The number the entry has: the phone's came in as a general number.
    if (item->m_entry.GetGeneralNumber()) item->m_entry.SetGeneralNumber(mobile);
    else item->m_entry.SetMobileNumber(mobile);
    item->SetFlag(ITEM_MODIFIED, 1);
  }
  void Delete(CPhonebookItem* item) {
    if (!item->GetFlag(ITEM_ADDED) && !item->GetFlag(ITEM_MODIFIED)) item->SaveBackup();
    item->SetFlag(ITEM_DELETED, 1);
  }

  Book LocalBook() {
    Book book;
    for (local.BeginEnum(); !local.AtEnd();) {
      auto* item = static_cast<CPhonebookItem*>(local.Next());
      if (item->GetFlag(ITEM_DELETED)) continue;
      const CPhonebookEntryEx& e = item->m_entry;
      const char16_t* number = e.GetMobileNumber() ? e.GetMobileNumber() : e.GetGeneralNumber();
      book.insert(Text(e.GetFirstName()) + " " + Text(e.GetName()) + "|" + Text(number));
    }
    return book;
  }
  Book PhoneBook() {
    Book book;
    phonesim::PhoneState state = State();
    for (const auto& [location, e] : state.phonebooks.at("ME").entries)
      book.insert(platform::Utf16ToUtf8(e.name) + "|" + e.number);
    return book;
  }
  // Every local entry carries the LUID the phone gives its object.
  void ExpectLinked() {
    auto state = State();
    std::map<std::string, int> byLuid;
    for (const auto& [location, luid] : state.irmc.luids) byLuid[luid] = location;
    for (local.BeginEnum(); !local.AtEnd();) {
      auto* item = static_cast<CPhonebookItem*>(local.Next());
      std::string luid = Text(item->m_entry.GetLuid());
      ASSERT_TRUE(byLuid.count(luid)) << Text(item->m_entry.GetFirstName()) << " has LUID '" << luid << "'";
      const auto& e = state.phonebooks.at("ME").entries.at(byLuid[luid]);
      EXPECT_EQ(platform::Utf16ToUtf8(e.name), Text(item->m_entry.GetFirstName()) + " " + Text(item->m_entry.GetName()));
    }
  }
  uint32_t PhoneCounter() { return State().irmc.changeCounter; }

  // What the data file keeps of the local phonebook: entries, flags, backups.
  std::vector<std::unique_ptr<CPhonebookItem>> SaveLocal() {
    std::vector<std::unique_ptr<CPhonebookItem>> copy;
    for (local.BeginEnum(); !local.AtEnd();) {
      auto* item = static_cast<CPhonebookItem*>(local.Next());
      auto c = std::make_unique<CPhonebookItem>();
      if (CPhonebookEntryEx* backup = item->GetBackup()) {
        c->FromEntry(backup);
        c->SaveBackup();
      }
      c->FromEntry(&item->m_entry);
      for (int32_t flag : {ITEM_ADDED, ITEM_MODIFIED, ITEM_DELETED}) c->SetFlag(flag, item->GetFlag(flag));
      copy.push_back(std::move(c));
    }
    return copy;
  }
  void RestoreLocal(std::vector<std::unique_ptr<CPhonebookItem>>& saved) {
    local.DeleteAll();
    for (auto& item : saved) local.Add(item.release());
    saved.clear();
  }

  void ExpectEditKeepsThePhonesOwnProperties(const std::string& level) {
    // Bert's card has a picture and a pager beside his number.
    StartWith(R"(, "photo_cards": [2], "pager_cards": [2])" + level);
    ASSERT_TRUE(Sync().run);
    Modify(FindLocal("Bert"), u"+4999");
    sentCards.clear();
    Outcome edit = Sync();
    ASSERT_TRUE(edit.run && edit.commit);
    EXPECT_EQ(edit.pending, 1);
    ASSERT_EQ(sentCards.size(), 1u);
    EXPECT_NE(sentCards[0].find("FN:Bert Kunz\r\n"), std::string::npos) << sentCards[0];
    EXPECT_NE(sentCards[0].find("TEL:+4999\r\n"), std::string::npos);
    EXPECT_NE(sentCards[0].find("PHOTO;ENCODING=BASE64"), std::string::npos);
    EXPECT_NE(sentCards[0].find("TEL;PAGER:+495552\r\n"), std::string::npos);
    EXPECT_EQ(State().irmc.photoCards, std::vector<int>{2});
    EXPECT_EQ(State().irmc.pagerCards, std::vector<int>{2});
    EXPECT_EQ(PhoneBook(), (Book{"Anna Meier|+491", "Bert Kunz|+4999", "Cora Lenz|+493", "Dirk Mohr|+494"}));
    Outcome quiet = Sync();
    EXPECT_EQ(quiet.pending, 0);
    EXPECT_EQ(State().irmc.photoCards, std::vector<int>{2});
    EXPECT_EQ(State().irmc.pagerCards, std::vector<int>{2});
  }

  std::function<void()> onRequest;
  int32_t anchorAfterFirstRun = 0;
  std::vector<std::string> sentCards;

  CLocalPhonebook local;
  PhoneProfile anchor{};
  testsupport::FixedResolver resolver{CONFLICT_KEEP_HANDHELD};
  int committedCalls = 0;
};

const Book kFirstBook = {"Anna Meier|+491", "Bert Kunz|+492", "Cora Lenz|+493", "Dirk Mohr|+494"};

TEST_P(PhoneSyncSession, TheFirstRunTakesThePhoneAndKeepsTheAnchorAndASecondRunWritesNothing) {
  StartWith();
  Outcome first = Sync();
  ASSERT_TRUE(first.run && first.close);
  EXPECT_EQ(LocalBook(), kFirstBook);
  ExpectLinked();
  EXPECT_EQ(std::string(anchor.IrmcAnchorSerial), "356938035643809");
  EXPECT_EQ(std::string(anchor.IrmcAnchorDatabaseId), "DB-1");
  EXPECT_EQ(anchor.IrmcAnchorChangeCounter, static_cast<int32_t>(PhoneCounter()));

  uint32_t counter = PhoneCounter();
  sim->ClearTranscript();
  Outcome second = Sync();
  EXPECT_TRUE(second.run);
  EXPECT_EQ(second.pending, 0);
  EXPECT_EQ(PhoneCounter(), counter);
  EXPECT_EQ(LocalBook(), kFirstBook);
  for (local.BeginEnum(); !local.AtEnd();) {
    CLocalItem* item = local.Next();
    EXPECT_EQ(item->GetFlag(ITEM_ADDED) + item->GetFlag(ITEM_MODIFIED) + item->GetFlag(ITEM_DELETED), 0);
  }
}

TEST_P(PhoneSyncSession, ChangesOnBothSidesMeetAndTheNextRunIsQuiet) {
  StartWith();
  ASSERT_TRUE(Sync().run);
  // The phone: Bert's number changed, Cora deleted, Emil added.
  Change([](phonesim::PhoneState& s) {
    auto& book = s.phonebooks.at("ME");
    book.entries.at(2).number = "+4920";
    book.entries.erase(3);
    book.entries[9] = {9, "+499", 145, u"Emil Graf"};
    phonesim::IrmcStore(s).Refresh();
    // The edit of Bert: the phone notes it as a change of his LUID.
    s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(2)});
  });
  // The handheld: Anna's number changed, Dirk deleted, Fritz added.
  Modify(FindLocal("Anna"), u"+4910");
  Delete(FindLocal("Dirk"));
  AddLocal(u"Ott", u"Fritz", u"+4966");
  Outcome run = Sync();
  ASSERT_TRUE(run.run && run.commit && run.close);
  EXPECT_EQ(run.pending, 3);
  const Book expected = {"Anna Meier|+4910", "Bert Kunz|+4920", "Emil Graf|+499", "Fritz Ott|+4966"};
  EXPECT_EQ(LocalBook(), expected);
  EXPECT_EQ(PhoneBook(), expected);
  ExpectLinked();
  EXPECT_EQ(committedCalls, 1);

  uint32_t counter = PhoneCounter();
  Outcome quiet = Sync();
  EXPECT_TRUE(quiet.run);
  EXPECT_EQ(quiet.pending, 0);
  EXPECT_EQ(PhoneCounter(), counter);
  EXPECT_EQ(LocalBook(), expected);
}

// A mode that is neither two-way nor a download or upload is refused before
// anything is read: no success, no anchor moved past the phone's changes,
// and the next two-way run still brings both sides level.
TEST_P(PhoneSyncSession, ModesThatNoRunKnowsAreRefusedAndLoseNothing) {
  StartWith();
  ASSERT_TRUE(Sync().run);
  Change([](phonesim::PhoneState& s) {
    s.phonebooks.at("ME").entries.at(2).number = "+4920";
    phonesim::IrmcStore(s).Refresh();
    s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(2)});
  });
  Modify(FindLocal("Anna"), u"+4910");
  const int32_t counter = anchor.IrmcAnchorChangeCounter;
  for (int32_t mode : {-1, 3, 15, 18, 33}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(Sync(mode).run);
    EXPECT_EQ(anchor.IrmcAnchorChangeCounter, counter);
    EXPECT_EQ(FindLocal("Anna")->GetFlag(ITEM_MODIFIED), 1);
  }
  ASSERT_TRUE(Sync().run);
  const Book expected = {"Anna Meier|+4910", "Bert Kunz|+4920", "Cora Lenz|+493", "Dirk Mohr|+494"};
  EXPECT_EQ(LocalBook(), expected);
  EXPECT_EQ(PhoneBook(), expected);
}

TEST_P(PhoneSyncSession, AnchorsThatNoLongerFitLeadToAFullReadWithoutDoubles) {
  struct Case {
    const char* what;
    std::function<void(phonesim::PhoneState&)> change;
    const char* serial;
    const char* databaseId;
  } cases[] = {
      {"another serial number", [](phonesim::PhoneState& s) { s.irmc.serial = "OTHER-1"; }, "OTHER-1", "DB-1"},
      {"another database id", [](phonesim::PhoneState& s) { s.irmc.databaseId = "DB-2"; }, "356938035643809", "DB-2"},
      {"a log that overflowed",
       [](phonesim::PhoneState& s) {
         s.irmc.logLimit = 1;
         s.phonebooks.at("ME").entries.at(1).number = "+4911";
         s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(1)});
         s.phonebooks.at("ME").entries.at(2).number = "+4922";
         s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(2)});
         s.irmc.logStart = s.irmc.changeCounter - 1;
         s.irmc.log.erase(s.irmc.log.begin(), s.irmc.log.end() - 1);
       },
       "356938035643809", "DB-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    ASSERT_TRUE(Sync().run);
    Change(c.change);
    Book phoneNow = PhoneBook();
    Outcome run = Sync();
    ASSERT_TRUE(run.run && run.close);
    EXPECT_EQ(LocalBook(), phoneNow);
    EXPECT_EQ(PhoneBook(), phoneNow);
    ExpectLinked();
    EXPECT_EQ(std::string(anchor.IrmcAnchorSerial), c.serial);
    EXPECT_EQ(std::string(anchor.IrmcAnchorDatabaseId), c.databaseId);
    EXPECT_EQ(anchor.IrmcAnchorChangeCounter, static_cast<int32_t>(PhoneCounter()));
  }
}

TEST_P(PhoneSyncSession, ALogOfDeletionsOnlyRemovesAndMovesTheAnchor) {
  StartWith();
  ASSERT_TRUE(Sync().run);
  Change([](phonesim::PhoneState& s) {
    s.phonebooks.at("ME").entries.erase(2);
    s.phonebooks.at("ME").entries.erase(4);
  });
  ASSERT_TRUE(Sync().run);
  EXPECT_EQ(LocalBook(), (Book{"Anna Meier|+491", "Cora Lenz|+493"}));
  EXPECT_EQ(anchor.IrmcAnchorChangeCounter, static_cast<int32_t>(PhoneCounter()));
}

// The phone's change log no longer reaches back to the anchor (it has
// dropped changes the handheld has not seen): the next run reads the whole
// phonebook.
void OverflowLog(phonesim::PhoneState& s) {
  ++s.irmc.changeCounter;
  s.irmc.log.clear();
  s.irmc.logStart = s.irmc.changeCounter;
}

// A phonebook object that ends before its announced Length, or inside a
// card, is no phonebook: the run fails as a cut read, nothing is deleted
// or written on either side, and the next whole read brings both level.
TEST_P(PhoneSyncSession, APhonebookObjectCutShortIsAFailedRead) {
  StartWith();
  ASSERT_TRUE(Sync().run);
  const struct {
    const char* what;
    int32_t mode;
    bool cutsCard;
  } cases[] = {{"two-way, ends after a card", SYNC_MODE_TWO_WAY, false},
               {"two-way, ends inside a card", SYNC_MODE_TWO_WAY, true},
               {"download, ends after a card", SYNC_MODE_DOWNLOAD, false},
               {"download, ends inside a card", SYNC_MODE_DOWNLOAD, true}};
  const int32_t counter = anchor.IrmcAnchorChangeCounter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Change([&](phonesim::PhoneState& s) {
      OverflowLog(s);
      s.irmc.shortObjectCards = 2;
      s.irmc.shortObjectCutsCard = c.cutsCard;
    });
    Outcome cut = Sync(c.mode);
    EXPECT_FALSE(cut.run);
    EXPECT_TRUE(cut.readCut);
    EXPECT_EQ(cut.pending, 0);
    EXPECT_EQ(LocalBook(), kFirstBook);
    EXPECT_EQ(PhoneBook(), kFirstBook);
    EXPECT_EQ(anchor.IrmcAnchorChangeCounter, counter);
  }
  Change([](phonesim::PhoneState& s) { s.irmc.shortObjectCards = -1; });
  Outcome whole = Sync();
  ASSERT_TRUE(whole.run);
  EXPECT_FALSE(whole.readCut);
  EXPECT_EQ(LocalBook(), kFirstBook);
  ExpectLinked();
}

// A phone whose Length counts more than its phonebook object holds: taken
// whole when the object ends at a card's end with every card the
// information log counts; one that also stops early stays a cut read.
TEST_P(PhoneSyncSession, ALengthLargerThanTheObjectIsWholeWhenEveryCardCame) {
  StartWith(R"(, "length_header": true, "length_excess": 100)");
  Outcome whole = Sync();
  ASSERT_TRUE(whole.run);
  EXPECT_FALSE(whole.readCut);
  EXPECT_EQ(LocalBook(), kFirstBook);
  ExpectLinked();
  Change([](phonesim::PhoneState& s) {
    OverflowLog(s);
    s.irmc.shortObjectCards = 3;
  });
  Outcome cut = Sync();
  EXPECT_FALSE(cut.run);
  EXPECT_TRUE(cut.readCut);
  EXPECT_EQ(LocalBook(), kFirstBook);
  EXPECT_EQ(PhoneBook(), kFirstBook);
}

// IrMC's change counters are unsigned 32-bit, and a phone with 16-bit
// counters goes on from 0: the anchor keeps the counter as the phone gives
// it and follows its log across the wrap, so every later run reads only
// what changed.
TEST_P(PhoneSyncSession, TheAnchorFollowsCountersAbove31BitsAndA16BitWrap) {
  const struct {
    const char* what;
    std::string irmc;
    uint32_t afterFirst;  // the counter once the phone gave its four LUIDs
  } cases[] = {{"32-bit counter above 2^31", R"(, "change_counter": 4294967239)", 4294967243u},
               {"16-bit counter", R"(, "change_counter": 65529, "counter_modulus": 65536)", 65533u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh(c.irmc);
    ASSERT_TRUE(Sync().run);
    EXPECT_EQ(static_cast<uint32_t>(anchor.IrmcAnchorChangeCounter), c.afterFirst);
    // Eight edits of Anna's card on the phone (a 16-bit counter passes 0),
    // then a deletion of Bert's.
    Change([](phonesim::PhoneState& s) {
      for (int i = 0; i < 8; ++i) {
        s.phonebooks.at("ME").entries.at(1).number = "+491" + std::to_string(i);
        s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(1)});
      }
      s.phonebooks.at("ME").entries.erase(2);
    });
    Outcome changes = Sync();
    ASSERT_TRUE(changes.run);
    EXPECT_EQ(changes.cardReads, 1);  // the changed card by LUID, once, no whole read
    const Book expected = {"Anna Meier|+4917", "Cora Lenz|+493", "Dirk Mohr|+494"};
    EXPECT_EQ(LocalBook(), expected);
    uint32_t shown = c.afterFirst + 9;
    if (c.irmc.find("counter_modulus") != std::string::npos) shown %= 65536;
    EXPECT_EQ(static_cast<uint32_t>(anchor.IrmcAnchorChangeCounter), shown);
    // One more change on the phone: one card read, nothing else.
    Change([](phonesim::PhoneState& s) {
      s.phonebooks.at("ME").entries.at(3).number = "+4933";
      s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(3)});
    });
    Outcome one = Sync();
    ASSERT_TRUE(one.run);
    EXPECT_EQ(one.cardReads, 1);
    EXPECT_EQ(LocalBook(), (Book{"Anna Meier|+4917", "Cora Lenz|+4933", "Dirk Mohr|+494"}));
    Outcome quiet = Sync();
    EXPECT_EQ(quiet.cardReads, 0);
    EXPECT_EQ(quiet.pending, 0);
  }
}

// A card deleted on the phone that only a full read shows (the log has
// overflowed) goes here too where the handheld left the entry as it was;
// an entry changed here meanwhile is a conflict, settled by the policy.
TEST_P(PhoneSyncSession, DeletionsThatOnlyAFullReadShowsConverge) {
  StartWith();
  ASSERT_TRUE(Sync().run);
  Change([](phonesim::PhoneState& s) {
    s.phonebooks.at("ME").entries.erase(2);
    s.phonebooks.at("ME").entries.erase(4);
    phonesim::IrmcStore(s).Refresh();
    OverflowLog(s);
  });
  Modify(FindLocal("Dirk"), u"+4944");
  Outcome full = Sync();
  ASSERT_TRUE(full.run && full.commit && full.close);
  // Bert was not changed here: deleted. Dirk was: the handheld's version
  // stays and goes back to the phone.
  const Book expected = {"Anna Meier|+491", "Cora Lenz|+493", "Dirk Mohr|+4944"};
  EXPECT_EQ(LocalBook(), expected);
  EXPECT_EQ(PhoneBook(), expected);
  ExpectLinked();
  Outcome quiet = Sync();
  EXPECT_TRUE(quiet.run);
  EXPECT_EQ(quiet.pending, 0);
  EXPECT_EQ(LocalBook(), expected);
  EXPECT_EQ(PhoneBook(), expected);
}

TEST_P(PhoneSyncSession, CardsWithoutLuidAreMatchedAndUnparsableCardsSkipped) {
  StartWith(R"(, "luid_in_cards": false, "broken_cards": [3])");
  Outcome first = Sync();
  ASSERT_TRUE(first.run);
  EXPECT_EQ(first.skipped, 1);
  EXPECT_EQ(LocalBook(), (Book{"Anna Meier|+491", "Bert Kunz|+492", "Dirk Mohr|+494"}));
  // A full read again (the phonebook was replaced): the same cards, still
  // without LUIDs, meet their entries instead of doubling them.
  Change([](phonesim::PhoneState& s) { s.irmc.databaseId = "DB-9"; });
  Outcome again = Sync();
  ASSERT_TRUE(again.run);
  EXPECT_EQ(again.pending, 0);
  EXPECT_EQ(LocalBook(), (Book{"Anna Meier|+491", "Bert Kunz|+492", "Dirk Mohr|+494"}));
  EXPECT_EQ(PhoneBook(), kFirstBook);
}

TEST_P(PhoneSyncSession, UploadAllOverwritesInsteadOfDoubling) {
  StartWith();
  ASSERT_TRUE(Sync().run);
  Modify(FindLocal("Anna"), u"+4910");
  ASSERT_TRUE(Sync(SYNC_MODE_UPLOAD_ALL).commit);
  EXPECT_EQ(PhoneBook(), (Book{"Anna Meier|+4910", "Bert Kunz|+492", "Cora Lenz|+493", "Dirk Mohr|+494"}));
  ExpectLinked();
}

TEST_P(PhoneSyncSession, APhoneWithoutChangeLogIsSynchronisedByIndex) {
  StartWith(R"(, "level": 2, "tells_level_3": true)");
  Outcome first = Sync();
  ASSERT_TRUE(first.run);
  EXPECT_EQ(LocalBook(), kFirstBook);
  Modify(FindLocal("Cora"), u"+4930");
  sim->ClearTranscript();
  Outcome second = Sync();
  ASSERT_TRUE(second.run && second.commit);
  EXPECT_EQ(second.pending, 1);
  EXPECT_EQ(PhoneBook(), (Book{"Anna Meier|+491", "Bert Kunz|+492", "Cora Lenz|+4930", "Dirk Mohr|+494"}));
  EXPECT_EQ(sim->GetTranscript().Bytes(phonesim::Direction::ToPhone).find("X-IRMC-LUID"), std::string::npos);
  EXPECT_EQ(anchor.IrmcAnchorSerial[0], 0);                    // nothing to anchor at this level
  Outcome quiet = Sync();
  EXPECT_EQ(quiet.pending, 0);
  EXPECT_EQ(LocalBook(), PhoneBook());
}

// By LUID the edited card is not read again in the run that writes it (also
// after a restart); by index every run reads it.
TEST_P(PhoneSyncSession, ALocalEditKeepsThePhonesPicturePagerAndFormattedNameByLuid) {
  ExpectEditKeepsThePhonesOwnProperties("");
}
TEST_P(PhoneSyncSession, ALocalEditKeepsThePhonesPicturePagerAndFormattedNameByIndex) {
  ExpectEditKeepsThePhonesOwnProperties(R"(, "level": 2, "tells_level_3": true)");
}

TEST_P(PhoneSyncSession, ACancelBeforeTheRunHoldsAndOneAfterTheSessionIsHarmless) {
  StartWith();
  CSyncCancelHandle handle;
  Outcome cancelled = Sync(SYNC_MODE_TWO_WAY, [&](CPhoneSyncSession& s) {
    s.Cancel();
    handle = s.GetCancelHandle();
  });
  EXPECT_FALSE(cancelled.run);
  EXPECT_TRUE(LocalBook().empty());
  EXPECT_EQ(anchor.IrmcAnchorSerial[0], 0);  // nothing ended: no anchor
  handle.Cancel();                           // the session is gone
  ASSERT_TRUE(Sync().run);
  EXPECT_EQ(LocalBook(), kFirstBook);
}

// The changes of the second run above, then a fault at one request of the
// phone: afterwards one clean run gives both sides the same complete
// phonebook, nothing lost or doubled.
// Every live entry here and every card of the phone, linked one to one:
// no LUID on two entries, no card without its entry.
void ExpectOneToOne(const Book& local, const Book& phone) {
  EXPECT_EQ(local, phone);
  for (const auto& e : local) EXPECT_EQ(local.count(e), 1u) << e << " twice";
}

// A phone whose phonebook went back (a factory reset, a new database id, an
// older backup restored): nothing it lacks is taken as deleted here, no
// entry is linked by a LUID the phone gave again to another person, the
// user is asked before the handheld loses anything, and both sides level.
TEST_P(PhoneSyncSession, APhonebookThatWentBackOrWasReplacedIsNoDeletion) {
  struct Case {
    const char* what;
    std::function<void(phonesim::PhoneState&)> change;
    int32_t why;
    bool answerYes;
    Book local;  // after the run
    Book phone;
    int32_t asNew;
  } cases[] = {
      {"a factory reset, kept here", [](phonesim::PhoneState& s) { phonesim::IrmcStore(s).FactoryReset(); },
       SyncReport::kWentBack, false, kFirstBook, kFirstBook, 4},
      {"a factory reset, deleted here after a yes",
       [](phonesim::PhoneState& s) { phonesim::IrmcStore(s).FactoryReset(); }, SyncReport::kWentBack, true, {}, {},
       0},
      {"a reset whose new cards take the old LUIDs",
       [](phonesim::PhoneState& s) {
         phonesim::IrmcStore store(s);
         store.FactoryReset();
         s.phonebooks.at("ME").entries[1] = {1, "+497", 145, u"Xena Alt"};
         s.phonebooks.at("ME").entries[2] = {2, "+498", 145, u"Yuri Bos"};
         store.Refresh();
       },
       SyncReport::kWentBack, false,
       {"Anna Meier|+491", "Bert Kunz|+492", "Cora Lenz|+493", "Dirk Mohr|+494", "Xena Alt|+497", "Yuri Bos|+498"},
       {"Anna Meier|+491", "Bert Kunz|+492", "Cora Lenz|+493", "Dirk Mohr|+494", "Xena Alt|+497", "Yuri Bos|+498"},
       4},
      {"a new database id, empty",
       [](phonesim::PhoneState& s) { phonesim::IrmcStore(s).FactoryReset("DB-2"); }, SyncReport::kNewDatabase, false,
       kFirstBook, kFirstBook, 4},
      {"a new database id holding two of the entries",
       [](phonesim::PhoneState& s) {
         phonesim::IrmcStore store(s);
         store.FactoryReset("DB-2");
         s.phonebooks.at("ME").entries[5] = {5, "+493", 145, u"Cora Lenz"};
         s.phonebooks.at("ME").entries[6] = {6, "+491", 145, u"Anna Meier"};
         store.Refresh();
       },
       SyncReport::kNewDatabase, false, kFirstBook, kFirstBook, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    ASSERT_TRUE(Sync().run);
    // The phone moves on before it goes back: its counter was 50, say.
    Change([](phonesim::PhoneState& s) {
      for (int i = 0; i < 6; ++i) s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(4)});
    });
    ASSERT_TRUE(Sync().run);
    Change(c.change);
    resolver.deleteLacking = c.answerYes;
    resolver.deletionQuestions.clear();
    Outcome run = Sync();
    ASSERT_TRUE(run.run && run.commit && run.close);
    EXPECT_EQ(run.report.foreign, c.why);
    ASSERT_EQ(resolver.deletionQuestions.size(), 1u);
    EXPECT_EQ(run.report.writtenAsNew, c.asNew);
    EXPECT_EQ(run.report.deletedAfterAsking, c.answerYes ? 4 : 0);
    EXPECT_EQ(LocalBook(), c.local);
    ExpectOneToOne(LocalBook(), PhoneBook());
    EXPECT_EQ(PhoneBook(), c.phone);
    ExpectLinked();
    EXPECT_EQ(anchor.IrmcAnchorChangeCounter, static_cast<int32_t>(PhoneCounter()));
    resolver.deletionQuestions.clear();
    uint32_t counter = PhoneCounter();
    Outcome quiet = Sync();
    EXPECT_TRUE(quiet.run);
    EXPECT_EQ(quiet.pending, 0);
    EXPECT_EQ(quiet.report.foreign, SyncReport::kSamePhonebook);
    EXPECT_TRUE(resolver.deletionQuestions.empty());
    EXPECT_EQ(PhoneCounter(), counter);
  }
}

// An older backup restored on the phone: the entry added since and an edit
// made since stay; the edit the backup undid is a conflict, not a change of
// the phone's.
TEST_P(PhoneSyncSession, AnOlderBackupRestoredKeepsWhatCameSince) {
  StartWith();
  ASSERT_TRUE(Sync().run);
  phonesim::PhoneState backup = State();
  Modify(FindLocal("Bert"), u"+4920");
  AddLocal(u"Ott", u"Fritz", u"+4966");
  ASSERT_TRUE(Sync().commit);
  Change([&](phonesim::PhoneState& s) { phonesim::IrmcStore(s).RestoreBackup(backup); });
  ASSERT_EQ(PhoneBook(), kFirstBook);
  resolver.deletionQuestions.clear();
  Outcome run = Sync();
  ASSERT_TRUE(run.run && run.commit);
  EXPECT_EQ(run.report.foreign, SyncReport::kWentBack);
  ASSERT_EQ(resolver.deletionQuestions.size(), 1u);
  EXPECT_EQ(resolver.deletionQuestions[0], std::vector<platform::WString>{u"Fritz Ott"});
  const Book expected = {"Anna Meier|+491", "Bert Kunz|+4920", "Cora Lenz|+493", "Dirk Mohr|+494", "Fritz Ott|+4966"};
  EXPECT_EQ(LocalBook(), expected);
  ExpectOneToOne(LocalBook(), PhoneBook());
  ExpectLinked();
  Outcome quiet = Sync();
  EXPECT_EQ(quiet.pending, 0);
}

// A phone that synchronises by index after a run by LUID, and back: no
// entry is matched by the other level's locations or LUIDs, so none takes
// a neighbour's name or number, and both sides stay one to one.
TEST_P(PhoneSyncSession, ALevelChangeMatchesNothingByTheOtherLevelsKeys) {
  StartWith();
  ASSERT_TRUE(Sync().run);
  EXPECT_EQ(anchor.IrmcAnchorLevel, STORE_LUID);
  // Emil comes here, then Anna goes on the phone: the phone's indexes no
  // longer follow the locations the handheld gave its entries.
  AddLocal(u"Graf", u"Emil", u"+499");
  ASSERT_TRUE(Sync().commit);
  Change([](phonesim::PhoneState& s) { s.phonebooks.at("ME").entries.erase(1); });
  ASSERT_TRUE(Sync().run);
  const Book level4 = {"Bert Kunz|+492", "Cora Lenz|+493", "Dirk Mohr|+494", "Emil Graf|+499"};
  ASSERT_EQ(LocalBook(), level4);
  Change([](phonesim::PhoneState& s) {
    s.irmc.level = 2;
    s.irmc.tellsLevel3 = true;
  });
  Modify(FindLocal("Cora"), u"+4930");
  Outcome index = Sync();
  ASSERT_TRUE(index.run && index.commit);
  EXPECT_EQ(index.report.level, 3);
  const Book level3 = {"Bert Kunz|+492", "Cora Lenz|+4930", "Dirk Mohr|+494", "Emil Graf|+499"};
  EXPECT_EQ(LocalBook(), level3);
  ExpectOneToOne(LocalBook(), PhoneBook());
  EXPECT_EQ(anchor.IrmcAnchorLevel, STORE_INDEXED);
  EXPECT_EQ(Sync().pending, 0);
  // Back to LUIDs, with one change on each side meanwhile.
  Change([](phonesim::PhoneState& s) {
    s.irmc.level = 4;
    s.irmc.tellsLevel3 = false;
    s.phonebooks.at("ME").entries.begin()->second.number = "+4921";
  });
  AddLocal(u"Ott", u"Fritz", u"+4966");
  resolver.asked = 0;
  Outcome luid = Sync();
  ASSERT_TRUE(luid.run && luid.commit);
  EXPECT_EQ(luid.report.foreign, SyncReport::kOtherLevel);
  // Bert's two versions meet by name: which is newer the index level could
  // not tell, so it is a conflict (the policy keeps the handheld's).
  EXPECT_EQ(resolver.asked, 1);
  const Book back = {"Bert Kunz|+492", "Cora Lenz|+4930", "Dirk Mohr|+494", "Emil Graf|+499", "Fritz Ott|+4966"};
  EXPECT_EQ(LocalBook(), back);
  ExpectOneToOne(LocalBook(), PhoneBook());
  ExpectLinked();
  EXPECT_EQ(Sync().pending, 0);
}

// A "*" after entries: the phone lost older changes, the log cannot serve
// the anchor, and the whole phonebook is read, so no change is passed over.
TEST_P(PhoneSyncSession, AStarAfterLogEntriesReadsThePhoneWhole) {
  StartWith(R"(, "log_star_after_entries": true, "log_limit": 2)");
  ASSERT_TRUE(Sync().run);
  Change([](phonesim::PhoneState& s) {
    phonesim::IrmcStore store(s);
    for (int location : {1, 2, 3}) {
      s.phonebooks.at("ME").entries.at(location).number += "0";
      s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(location)});
    }
    s.irmc.logStart = s.irmc.changeCounter - 2;
    s.irmc.log.erase(s.irmc.log.begin(), s.irmc.log.end() - 2);
  });
  Outcome run = Sync();
  ASSERT_TRUE(run.run);
  const Book expected = {"Anna Meier|+4910", "Bert Kunz|+4920", "Cora Lenz|+4930", "Dirk Mohr|+494"};
  EXPECT_EQ(LocalBook(), expected);
  EXPECT_EQ(anchor.IrmcAnchorChangeCounter, static_cast<int32_t>(PhoneCounter()));
  EXPECT_EQ(Sync().pending, 0);
}

// Cards whose LUID cannot name them (two cards carry one, none at all):
// every person reaches the handheld once, nothing is doubled on the next
// run, and the user hears how many cards carry no usable LUID.
TEST_P(PhoneSyncSession, CardsWithoutUsableLuidAreKeptAndTold) {
  struct Case {
    const char* what;
    std::string irmc;
    int32_t without;
  } cases[] = {{"two cards with one LUID", R"(, "shared_luid_cards": [2, 3])", 2},
               {"cards without LUID", R"(, "luid_in_cards": false)", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh(c.irmc);
    Outcome first = Sync();
    ASSERT_TRUE(first.run);
    EXPECT_EQ(first.report.cardsWithoutLuid, c.without);
    EXPECT_EQ(LocalBook(), kFirstBook);
    Change(OverflowLog);
    Outcome full = Sync();
    ASSERT_TRUE(full.run);
    EXPECT_EQ(full.pending, 0);
    EXPECT_EQ(full.report.cardsWithoutLuid, c.without);
    EXPECT_EQ(LocalBook(), kFirstBook);
    EXPECT_EQ(PhoneBook(), kFirstBook);
  }
}

// LUIDs of 90 characters are carried whole by both clients: edits on
// either side meet, nothing is deleted. One too long to name any object is
// no LUID: the card is kept and told, never deleted.
TEST_P(PhoneSyncSession, LongLuidsAreCarriedWholeAndTooLongOnesRefusedWithAWord) {
  StartWith(R"(, "luid_length": 90)");
  ASSERT_TRUE(Sync().run);
  ExpectLinked();
  EXPECT_EQ(Text(FindLocal("Anna")->m_entry.GetLuid()).size(), 90u);
  Change([](phonesim::PhoneState& s) {
    s.phonebooks.at("ME").entries.at(2).number = "+4920";
    s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(2)});
  });
  Modify(FindLocal("Anna"), u"+4910");
  Outcome edits = Sync();
  ASSERT_TRUE(edits.run && edits.commit);
  const Book expected = {"Anna Meier|+4910", "Bert Kunz|+4920", "Cora Lenz|+493", "Dirk Mohr|+494"};
  EXPECT_EQ(LocalBook(), expected);
  EXPECT_EQ(PhoneBook(), expected);
  ExpectLinked();

  StartAfresh(R"(, "luid_length": 236)");
  Outcome tooLong = Sync();
  ASSERT_TRUE(tooLong.run);
  EXPECT_EQ(tooLong.report.cardsWithoutLuid, 4);
  EXPECT_EQ(LocalBook(), kFirstBook);
  // An edit of such a card stays here, told: a new object would double it.
  Modify(FindLocal("Anna"), u"+4910");
  Outcome again = Sync();
  EXPECT_TRUE(again.run);
  EXPECT_EQ(again.report.heldWithoutLuid, 1);
  EXPECT_EQ(PhoneBook(), kFirstBook);
  EXPECT_EQ(LocalBook(), (Book{"Anna Meier|+4910", "Bert Kunz|+492", "Cora Lenz|+493", "Dirk Mohr|+494"}));
  EXPECT_EQ(FindLocal("Anna")->GetFlag(ITEM_MODIFIED), 1);
}

// A phone that offers only its whole phonebook (IrMC level 2) answered:
// the run says why it cannot synchronise it, and touches nothing.
TEST_P(PhoneSyncSession, ALevel2PhoneIsToldWhyItCannotBeSynchronised) {
  StartWith(R"(, "level": 2)");
  Outcome run = Sync();
  EXPECT_TRUE(run.open);
  EXPECT_FALSE(run.run);
  EXPECT_EQ(run.report.unsupportedLevel, 2);
  EXPECT_FALSE(run.readCut);
  EXPECT_TRUE(LocalBook().empty());
  EXPECT_EQ(PhoneBook(), kFirstBook);
}

// A phone synchronised by LUID that now offers only its whole phonebook,
// with a change on each side waiting: every run at level 2 reads no card,
// writes nothing and keeps the anchor, the handheld's change stays pending,
// and once the phone synchronises by LUID again both changes meet.
TEST_P(PhoneSyncSession, RunsAtLevel2ChangeNothingAndTheNextRunByLuidLevelsBothSides) {
  StartWith();
  ASSERT_TRUE(Sync().run);
  Modify(FindLocal("Anna"), u"+4910");
  Change([](phonesim::PhoneState& s) {
    s.phonebooks.at("ME").entries.at(2).number = "+4920";
    s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(2)});
    s.irmc.level = 2;
  });
  const PhoneProfile anchorBefore = anchor;
  const Book phoneBefore = PhoneBook();
  const Book localBefore = {"Anna Meier|+4910", "Bert Kunz|+492", "Cora Lenz|+493", "Dirk Mohr|+494"};
  const uint32_t counter = PhoneCounter();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    sentCards.clear();
    Outcome run = Sync();
    EXPECT_TRUE(run.open);
    EXPECT_FALSE(run.run);
    EXPECT_EQ(run.report.unsupportedLevel, 2);
    EXPECT_EQ(run.cardReads, 0);
    EXPECT_TRUE(sentCards.empty());
    EXPECT_EQ(LocalBook(), localBefore);
    EXPECT_EQ(FindLocal("Anna")->GetFlag(ITEM_MODIFIED), 1);
    EXPECT_EQ(PhoneBook(), phoneBefore);
    EXPECT_EQ(PhoneCounter(), counter);
    EXPECT_EQ(anchor.IrmcAnchorChangeCounter, anchorBefore.IrmcAnchorChangeCounter);
    EXPECT_EQ(anchor.IrmcAnchorLevel, anchorBefore.IrmcAnchorLevel);
    EXPECT_EQ(std::memcmp(anchor.IrmcAnchorSerial, anchorBefore.IrmcAnchorSerial, sizeof anchor.IrmcAnchorSerial), 0);
    EXPECT_EQ(std::memcmp(anchor.IrmcAnchorDatabaseId, anchorBefore.IrmcAnchorDatabaseId,
                          sizeof anchor.IrmcAnchorDatabaseId),
              0);
  }
  Change([](phonesim::PhoneState& s) { s.irmc.level = 4; });
  Outcome back = Sync();
  ASSERT_TRUE(back.run && back.commit);
  const Book level = {"Anna Meier|+4910", "Bert Kunz|+4920", "Cora Lenz|+493", "Dirk Mohr|+494"};
  EXPECT_EQ(LocalBook(), level);
  EXPECT_EQ(PhoneBook(), level);
  ExpectLinked();
  EXPECT_EQ(Sync().pending, 0);
}

// Random edits on both sides with a run after each, among them resets,
// restores of an older backup, a replaced phone and level flips: whatever
// neither side deleted is on both sides once, both sides are level after
// every run, the run after writes nothing, and the handheld loses what the
// phone merely lacks only after the user's yes.
TEST_P(PhoneSyncSession, RandomEditsResetsRestoresReplacementsAndLevelFlipsLoseAndDoubleNothing) {
  // KALUMO_PROPERTY_SEED repeats a run.
  const char* given = std::getenv("KALUMO_PROPERTY_SEED");
  const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::string story;  // what each step did, told with a failure
  std::mt19937 rng(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  // By index the phone keeps IrMC's static index.
  StartWith(R"(, "static_index": true)");
  std::set<std::string> alive = {"Anna Meier", "Bert Kunz", "Cora Lenz", "Dirk Mohr"};
  std::set<std::string> made = alive;
  int next = 0;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('|')); };
  auto phoneNames = [&] {
    std::vector<std::pair<int, std::string>> out;
    const phonesim::PhoneState state = State();
    for (const auto& [location, e] : state.phonebooks.at("ME").entries)
      out.emplace_back(location, platform::Utf16ToUtf8(e.name));
    return out;
  };
  std::vector<phonesim::PhoneState> backups;
  int databases = 1;
  ASSERT_TRUE(Sync().run);
  for (int step = 0; step < 30; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // A few edits on each side.
    for (int edit = 0, edits = 1 + static_cast<int>(pick(3)); edit < edits; ++edit) {
      const size_t what = pick(6);
      if (what == 0 && alive.size() < 30) {
        const std::string first = "P" + std::to_string(next), last = "Q" + std::to_string(next++);
        AddLocal(platform::Utf8ToUtf16(last).c_str(), platform::Utf8ToUtf16(first).c_str(),
                 platform::Utf8ToUtf16("+4970" + std::to_string(next)).c_str());
        alive.insert(first + " " + last);
        made.insert(first + " " + last);
        story += " +here:" + first;
      } else if (what == 1 || what == 2) {
        std::vector<CPhonebookItem*> live;
        for (local.BeginEnum(); !local.AtEnd();)
          if (auto* item = static_cast<CPhonebookItem*>(local.Next()); !item->GetFlag(ITEM_DELETED)) live.push_back(item);
        if (live.empty()) continue;
        CPhonebookItem* item = live[pick(live.size())];
        story += (what == 1 ? " ~here:" : " -here:") + Text(item->m_entry.GetFirstName());
        if (what == 1) {
          Modify(item, platform::Utf8ToUtf16("+4971" + std::to_string(rng() % 1000)).c_str());
        } else {
          alive.erase(Text(item->m_entry.GetFirstName()) + " " + Text(item->m_entry.GetName()));
          Delete(item);
        }
      } else if (what == 3 && alive.size() < 30) {
        const std::string name = "P" + std::to_string(next) + " Q" + std::to_string(next);
        ++next;
        Change([&](phonesim::PhoneState& s) {
          auto& book = s.phonebooks.at("ME");
          // By index a location the phone emptied and filled again in one
          // go reads as an edit of the entry there (as on any phone by
          // location): new entries take a location not used before.
          int at = book.entries.empty() ? 1 : book.entries.rbegin()->first + 1;
          if (at > book.size) at = book.FirstFree();
          if (at) book.entries[at] = {at, "+4972" + std::to_string(next), 145, platform::Utf8ToUtf16(name)};
          phonesim::IrmcStore(s).Refresh();
        });
        alive.insert(name);
        made.insert(name);
        story += " +phone:" + name;
      } else {
        auto names = phoneNames();
        if (names.empty()) continue;
        auto [location, name] = names[pick(names.size())];
        Change([&, location = location](phonesim::PhoneState& s) {
          auto& book = s.phonebooks.at("ME");
          if (what == 4) {
            book.entries.at(location).number = "+4973" + std::to_string(rng() % 1000);
            if (s.irmc.luids.count(location)) s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids[location]});
          } else {
            book.entries.erase(location);
            phonesim::IrmcStore(s).Refresh();
          }
        });
        if (what == 5) alive.erase(name);
        story += (what == 4 ? " ~phone:" : " -phone:") + name;
      }
    }
    // Now and then the phone is not the one of the last run. A phonebook
    // replaced or gone back shows only by LUID (the index level tells no
    // database id), so those come at that level.
    size_t event = pick(10);
    if (event <= 2 && State().irmc.level != 4) event = 9;
    resolver.deleteLacking = false;
    if (event == 0) {
      Change([](phonesim::PhoneState& s) { phonesim::IrmcStore(s).FactoryReset(); });
      // A backup from before the reset counts on from a higher counter:
      // nothing tells it from changes made since, so only backups of this
      // phonebook are restored.
      backups.clear();
    } else if (event == 1 && !backups.empty()) {
      const size_t which = pick(backups.size());
      const phonesim::PhoneState older = backups[which];
      Change([&](phonesim::PhoneState& s) { phonesim::IrmcStore(s).RestoreBackup(older); });
      // Backups taken after it belong to a history the phone left, and
      // may count above the counter it goes on from, as after a reset.
      backups.resize(which + 1);
    } else if (event == 2) {
      // Another phonebook, holding some of the entries as they are here.
      Book here = LocalBook();
      Change([&](phonesim::PhoneState& s) {
        phonesim::IrmcStore store(s);
        store.FactoryReset("DB-" + std::to_string(++databases));
        backups.clear();
        int at = 1;
        for (const std::string& e : here)
          if (rng() % 2) {
            size_t bar = e.find('|');
            s.phonebooks.at("ME").entries[at] = {at, e.substr(bar + 1), 145, platform::Utf8ToUtf16(e.substr(0, bar))};
            ++at;
          }
        store.Refresh();
      });
    } else if (event == 3) {
      Change([](phonesim::PhoneState& s) {
        const bool index = s.irmc.level == 4;
        s.irmc.level = index ? 2 : 4;
        s.irmc.tellsLevel3 = index;
      });
    } else if (event == 4) {
      resolver.deleteLacking = true;  // the user says yes this time
    }
    if (event <= 2) {
      // What the phone alone held went with its phonebook.
      std::set<std::string> held;
      for (const std::string& e : LocalBook()) held.insert(nameOf(e));
      for (const std::string& e : PhoneBook()) held.insert(nameOf(e));
      for (auto it = alive.begin(); it != alive.end();) it = held.count(*it) ? std::next(it) : alive.erase(it);
    }
    story += " event" + std::to_string(event) + "\n";
    SCOPED_TRACE(story);
    resolver.deletionQuestions.clear();
    Outcome run = Sync();
    ASSERT_TRUE(run.run && run.commit && run.close) << run.run << run.commit << run.close;
    // What the user agreed to lose.
    for (const auto& question : resolver.deletionQuestions)
      if (resolver.deleteLacking)
        for (const platform::WString& name : question) alive.erase(platform::Utf16ToUtf8(name));
    if (!resolver.deleteLacking) EXPECT_EQ(run.report.deletedAfterAsking, 0);
    Book here = LocalBook(), there = PhoneBook();
    EXPECT_EQ(here, there);
    std::map<std::string, int> count;
    for (const std::string& e : here) ++count[nameOf(e)];
    for (const auto& [name, n] : count) {
      EXPECT_EQ(n, 1) << name << " doubled";
      EXPECT_TRUE(made.count(name)) << name << " was never made";
    }
    for (const std::string& name : alive) EXPECT_TRUE(count.count(name)) << name << " lost";
    // What both sides hold now is what neither deleted, once the runs are
    // level: an entry one side deleted and the other kept stays.
    for (const auto& [name, n] : count) alive.insert(name);
    if (State().irmc.level == 4) ExpectLinked();
    const uint32_t counter = PhoneCounter();
    resolver.deletionQuestions.clear();
    Outcome quiet = Sync();
    ASSERT_TRUE(quiet.run);
    EXPECT_EQ(quiet.pending, 0);
    EXPECT_TRUE(resolver.deletionQuestions.empty());
    EXPECT_EQ(PhoneCounter(), counter);
    EXPECT_EQ(LocalBook(), here);
    if (HasFailure()) return;
    backups.push_back(State());
  }
}

class PhoneSyncFaults : public PhoneSyncSession {
 protected:
  void Prepare() {
    local.DeleteAll();
    anchor = PhoneProfile{};
    committedCalls = 0;
    StopPhone();
    StartWith();
    ASSERT_TRUE(Sync().run);
    anchorAfterFirstRun = anchor.IrmcAnchorChangeCounter;
    Change([](phonesim::PhoneState& s) {
      s.phonebooks.at("ME").entries.erase(3);
      s.phonebooks.at("ME").entries[9] = {9, "+499", 145, u"Emil Graf"};
    });
    Modify(FindLocal("Anna"), u"+4910");
    Delete(FindLocal("Dirk"));
    AddLocal(u"Ott", u"Fritz", u"+4966");
    AddLocal(u"Pahl", u"Gesa", u"+4977");
  }
  void ExpectRepaired() {
    Outcome repair = Sync();
    EXPECT_TRUE(repair.run && repair.commit && repair.close);
    const Book expected = {"Anna Meier|+4910", "Bert Kunz|+492", "Emil Graf|+499", "Fritz Ott|+4966",
                           "Gesa Pahl|+4977"};
    EXPECT_EQ(LocalBook(), expected);
    EXPECT_EQ(PhoneBook(), expected);
    ExpectLinked();
    Outcome quiet = Sync();
    EXPECT_EQ(quiet.pending, 0);
  }
};

TEST_P(PhoneSyncFaults, ARefusedRequestAtEveryStep) {
  for (const char* request : {"OBEX:GET", "OBEX:PUT"}) {
    int failed = 0, quietInARow = 0;
    for (int k = 0; k < 60; ++k) {
      SCOPED_TRACE(std::string(request) + " number " + std::to_string(k));
      Prepare();
      sim->AddFault({phonesim::FaultKind::Error, request, k, 1, 0, "\xD0"});
      Outcome faulty = Sync();
      sim->ClearFaults();
      bool done = faulty.run && faulty.commit;
      failed += done ? 0 : 1;
      ExpectRepaired();
      // A run may get over a refused probe; three in a row mean the fault
      // came after the run's last request.
      quietInARow = done ? quietInARow + 1 : 0;
      if (quietInARow == 3) break;
    }
    EXPECT_GE(failed, 3) << request;  // the run reads and writes several objects
  }
}

TEST_P(PhoneSyncFaults, ACancelAtEveryStep) {
  // The cancel button is pressed as the k-th request of the run goes out.
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE("request " + std::to_string(k));
    Prepare();
    CSyncCancelHandle handle;
    int seen = 0;
    bool cancelled = false;
    onRequest = [&] {
      if (seen++ != k) return;
      cancelled = true;
      handle.Cancel();
    };
    Outcome faulty = Sync(SYNC_MODE_TWO_WAY, [&](CPhoneSyncSession& s) { handle = s.GetCancelHandle(); });
    onRequest = {};
    if (cancelled && faulty.run && faulty.commit) {
      // Pressed as the session closed: the committed run keeps its anchor.
      EXPECT_EQ(anchor.IrmcAnchorChangeCounter, static_cast<int32_t>(PhoneCounter()));
    } else if (cancelled) {
      EXPECT_EQ(anchor.IrmcAnchorChangeCounter, anchorAfterFirstRun);  // the run never ended
    }
    ExpectRepaired();
    if (!cancelled) {
      EXPECT_GE(k, 8);  // connect, information, log, reads and four writes
      break;
    }
  }
}

TEST_P(PhoneSyncFaults, TheLinkDropsWhileReadingAndWhileWriting) {
  testsupport::ScaledTimeouts scaled;
  // The library's client writes on into the socket the phone closed.
  struct IgnorePipe {
    void (*old)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~IgnorePipe() { std::signal(SIGPIPE, old); }
  } ignorePipe;
  for (const char* request : {"OBEX:GET", "OBEX:PUT"}) {
    SCOPED_TRACE(request);
    Prepare();
    sim->AddFault({phonesim::FaultKind::LinkDrop, request, 1, 1, 0, "", 4});
    Outcome faulty = Sync();
    EXPECT_FALSE(faulty.run && faulty.commit);
    // The phone is back on a new line; the handheld's side is as the run left it.
    ConnectAgain();
    ExpectRepaired();
  }
}

TEST_P(PhoneSyncFaults, ARestartAfterAFailureThatFollowsTheCommit) {
  Prepare();
  // The commit succeeds; then the link fails as the session closes, and the
  // rest of the chain with it. What the committed handler saved is what a
  // restart finds.
  sim->AddFault({phonesim::FaultKind::Error, "OBEX:DISCONNECT", 0, -1, 0, "\xD0"});
  std::vector<std::unique_ptr<CPhonebookItem>> saved;
  PhoneProfile savedAnchor{};
  Outcome run = Sync(SYNC_MODE_TWO_WAY, [&](CPhoneSyncSession& s) {
    s.SetCommittedHandler([&] {
      saved = SaveLocal();
      savedAnchor = anchor;
    });
  });
  sim->ClearFaults();
  EXPECT_TRUE(run.commit);
  ASSERT_FALSE(saved.empty());
  RestoreLocal(saved);
  anchor = savedAnchor;
  ExpectRepaired();
}

INSTANTIATE_TEST_SUITE_P(Variants, PhoneSyncSession,
                         ::testing::Values(testsupport::IrmcVariant::Driver, testsupport::IrmcVariant::Library),
                         testsupport::IrmcVariantName);
INSTANTIATE_TEST_SUITE_P(Variants, PhoneSyncFaults,
                         ::testing::Values(testsupport::IrmcVariant::Driver, testsupport::IrmcVariant::Library),
                         testsupport::IrmcVariantName);

}  // namespace
