/*
 * Tests the contact store on real SQLite files in temporary folders. Contacts go in as ContactItem
 * objects, singly or in a WriteContacts batch, and come back as items or as property records.
 * Writes also advance a modification stamp and a change log, so several tests check the log along
 * with the data. Plain sqlite3 connections to the same file play another program that edits or
 * locks it. The last fixture mounts a small disk of its own to provoke real full-disk and
 * read-only failures.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <filesystem>
#include <map>

#include "platform/core/Clock.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "tests/support/ScaledTimeouts.h"
#include "tests/support/TestSupport.h"

using namespace pim;
using platform::WString;

namespace {

class ContactStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (testsupport::MakeTempDir("pim") / "contacts.db").string();
    ASSERT_TRUE(store_.Open(path_));
  }
  Oid Add(const char16_t* first, const char16_t* last, std::vector<WString> categories = {}) {
    ContactItem c;
    c.Set(u"FirstName", first);
    c.Set(u"LastName", last);
    c.categories = std::move(categories);
    return store_.CreateContact(c);
  }
  WString LastNameOf(Oid oid) {
    ContactItem c;
    EXPECT_TRUE(store_.GetContact(oid, c));
    return c.Get(u"LastName");
  }
  std::string path_;
  ContactStore store_;
};

TEST_F(ContactStoreTest, ObjectModelAndPropertyRecordsShowTheSameContact) {
  ContactItem c;
  EXPECT_TRUE(c.Set(u"firstname", u"Ada"));  // names without case
  EXPECT_TRUE(c.Set(u"LastName", u"Lovelace"));
  EXPECT_TRUE(c.Set(u"MobileTelephoneNumber", u"+44 7700 900123"));
  EXPECT_TRUE(c.Set(u"Body", u"line one\r\nline two"));
  // A name the store does not know is refused and adds nothing, which the count of four properties
  // below confirms.
  EXPECT_FALSE(c.Set(u"NoSuchProperty", u"x"));
  Oid oid = store_.CreateContact(c);
  ASSERT_GT(oid, 0);

  ContactRecord r;
  ASSERT_TRUE(store_.ReadRecord(oid, r));
  EXPECT_EQ(r.oid, oid);
  // Find returns null for a property the contact lacks, so this must be an ASSERT: the next line
  // dereferences the result.
  ASSERT_NE(r.Find(prop::FirstName), nullptr);
  EXPECT_EQ(*r.Find(prop::FirstName), u"Ada");
  EXPECT_EQ(*r.Find(prop::LastName), u"Lovelace");
  EXPECT_EQ(*r.Find(prop::MobileTelephoneNumber), u"+44 7700 900123");
  EXPECT_EQ(*r.Find(prop::Body), u"line one\r\nline two");
  EXPECT_EQ(r.Find(prop::HomeTelephoneNumber), nullptr);
  EXPECT_EQ(r.properties.size(), 4u);
  // Ids must rise strictly, which rules out duplicates as well as disorder.
  for (size_t i = 1; i < r.properties.size(); ++i) EXPECT_LT(r.properties[i - 1].id, r.properties[i].id);

  // A change through the object model shows in the record; an empty value
  // removes the property.
  ContactItem u;
  ASSERT_TRUE(store_.GetContact(oid, u));
  u.Set(u"Body", u"");
  u.Set(u"HomeTelephoneNumber", u"020 7946 0000");
  ASSERT_TRUE(store_.UpdateContact(u));
  // The record is reused from the first read, so ReadRecord has to replace its contents; a
  // leftover Body would fail the next check.
  ASSERT_TRUE(store_.ReadRecord(oid, r));
  EXPECT_EQ(r.Find(prop::Body), nullptr);
  EXPECT_EQ(*r.Find(prop::HomeTelephoneNumber), u"020 7946 0000");
  EXPECT_EQ(store_.RecordOids(), std::vector<Oid>{oid});
}

TEST_F(ContactStoreTest, ObjectIdsAreNeverReused) {
  Oid a = Add(u"A", u"One");
  Oid b = Add(u"B", u"Two");
  ASSERT_TRUE(store_.DeleteContact(b));
  EXPECT_FALSE(store_.DeleteContact(b));
  Oid c = Add(u"C", u"Three");
  // b was the highest id and its row is gone. Taking the highest remaining id plus one would hand
  // out b again.
  EXPECT_GT(c, b);
  // Also not after the store was closed and opened again.
  ASSERT_TRUE(store_.DeleteContact(c));
  store_.Close();
  ASSERT_TRUE(store_.Open(path_));
  Oid d = Add(u"D", u"Four");
  // Only a is left in the store at the reopening, so the highest id ever given must survive in the
  // file apart from the contacts.
  EXPECT_GT(d, c);
  EXPECT_EQ(store_.RecordOids(), (std::vector<Oid>{a, d}));

  ContactItem missing;
  EXPECT_FALSE(store_.GetContact(b, missing));
  missing.oid = b;
  EXPECT_FALSE(store_.UpdateContact(missing));  // updating never recreates
  ContactRecord r;
  EXPECT_FALSE(store_.ReadRecord(b, r));
}

TEST_F(ContactStoreTest, CategoriesKeepTheirOrderAndRestrictAsBoundText) {
  ASSERT_TRUE(store_.AddCategory(u"Personal"));
  ASSERT_TRUE(store_.AddCategory(u"Business"));
  EXPECT_TRUE(store_.AddCategory(u"Personal"));  // already listed
  EXPECT_FALSE(store_.AddCategory(u""));
  EXPECT_FALSE(store_.AddCategory(u"a,b"));
  // Quotes, a comment mark and a statement separator would change the query if the name were
  // pasted into SQL instead of bound.
  const WString tricky = u"x\" OR 1=1 --'; DROP TABLE contact;";
  Oid a = Add(u"Ann", u"Zed", {u"Business"});
  Oid b = Add(u"Bob", u"Young", {u"Personal", u"Business"});
  Oid c = Add(u"Cid", u"Xu", {tricky});
  // Nobody added the tricky name to the list: creating a contact with an unlisted category appends
  // it.
  EXPECT_EQ(store_.Categories(), (std::vector<WString>{u"Personal", u"Business", tricky}));

  EXPECT_EQ(store_.Items(u"Business"), (std::vector<Oid>{a, b}));
  EXPECT_EQ(store_.Items(u"Personal"), (std::vector<Oid>{b}));
  EXPECT_EQ(store_.Items(tricky), (std::vector<Oid>{c}));
  // A category matches by its whole name, so the beginning of the tricky one finds nothing.
  EXPECT_TRUE(store_.Items(u"x\"").empty());
  EXPECT_EQ(store_.Items().size(), 3u);

  ContactItem got;
  ASSERT_TRUE(store_.GetContact(b, got));
  EXPECT_EQ(got.categories, (std::vector<WString>{u"Personal", u"Business"}));
}

TEST_F(ContactStoreTest, SortsByFirstOrLastNameWithoutCase) {
  Oid a = Add(u"bob", u"Able");
  Oid b = Add(u"Alice", u"carter");
  Oid c = Add(u"Carl", u"Baker");
  Oid d = Add(u"", u"");  // no name: sorts first
  // Folded, the first names are empty, alice, bob and carl. Sorted by raw code units, the
  // lower-case bob would come after Carl.
  EXPECT_EQ(store_.Items({}, prop::FirstName), (std::vector<Oid>{d, b, a, c}));
  EXPECT_EQ(store_.Items({}, prop::LastName), (std::vector<Oid>{d, a, c, b}));
  EXPECT_EQ(store_.Items({}, prop::LastName, true), (std::vector<Oid>{b, c, a, d}));
  // Without a sort property the contacts come in order of creation.
  EXPECT_EQ(store_.Items(), (std::vector<Oid>{a, b, c, d}));
}

TEST_F(ContactStoreTest, StampGrowsWithEveryChangeAndLogListsThem) {
  uint64_t s0 = store_.ModificationStamp();
  EXPECT_GT(s0, 116444736000000000ULL);  // after 1970 as a FILETIME
  int64_t seq0 = store_.LastChangeSeq();
  Oid a = Add(u"A", u"A");
  uint64_t s1 = store_.ModificationStamp();
  ContactItem c;
  ASSERT_TRUE(store_.GetContact(a, c));
  // Nothing in the contact differs, yet a plain update still raises the stamp and is logged as a
  // change. The batch update given the contact as read, tested further down, behaves differently.
  ASSERT_TRUE(store_.UpdateContact(c));
  uint64_t s2 = store_.ModificationStamp();
  ASSERT_TRUE(store_.DeleteContact(a));
  uint64_t s3 = store_.ModificationStamp();
  EXPECT_LT(s0, s1);
  EXPECT_LT(s1, s2);
  EXPECT_LT(s2, s3);
  store_.Items();  // reading changes nothing
  EXPECT_EQ(store_.ModificationStamp(), s3);

  int64_t last = 0;
  // Starts as true, so the false expected below proves that the call sets it.
  bool lost = true;
  auto log = store_.ChangesSince(seq0, &last, &lost);
  EXPECT_FALSE(lost);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].code, kRecordCreated);
  EXPECT_EQ(log[1].code, kRecordChanged);
  EXPECT_EQ(log[2].code, kRecordDeleted);
  for (const auto& n : log) {
    EXPECT_EQ(n.record, a);
    EXPECT_EQ(n.database, kContactsDatabaseOid);
  }
  EXPECT_EQ(last, store_.LastChangeSeq());
  // Reading on from the position just returned yields nothing, so a reader can keep that value as
  // its place in the log.
  EXPECT_TRUE(store_.ChangesSince(last, &last, &lost).empty());
}

// A batch writes only what differs, and its change log lists every contact
// in the batch's order, however many the batch holds.
TEST_F(ContactStoreTest, BatchesLogEveryContactInOrderAndUpdatesKeepWhatTheyDoNotChange) {
  constexpr int kCount = 450;
  std::vector<ContactItem> creates(kCount);
  for (int i = 0; i < kCount; ++i) {
    creates[i].Set(u"LastName", platform::FormatText(u"Name%03d", i));
    creates[i].Set(u"Email1Address", platform::FormatText(u"p%d@example.org", i));
    creates[i].categories = {u"A", u"B"};
  }
  int64_t seq = store_.LastChangeSeq();
  std::vector<Oid> oids;
  ASSERT_TRUE(store_.WriteContacts(creates, {}, &oids, nullptr));
  ASSERT_EQ(oids.size(), static_cast<size_t>(kCount));
  // seq is both the starting point and the place for the new position, so the next call lists only
  // what came after this batch. Null is accepted for the lost flag.
  auto log = store_.ChangesSince(seq, &seq, nullptr);
  ASSERT_EQ(log.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(log[i].record, oids[i]);

  std::vector<ContactItem> updates(4);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(store_.GetContact(oids[i], updates[i]));
  updates[0].Set(u"LastName", u"zz last");  // the sort follows the new value
  updates[0].Set(u"Email1Address", u"");
  updates[0].Set(u"FirstName", u"Ada");
  // The same two categories in another order count as a change and must be stored in the new
  // order.
  updates[1].categories = {u"B", u"A"};
  updates[2].categories = {};
  // The repeated C is kept once and the name with a comma is dropped, which leaves C and A.
  updates[3].categories = {u"C", u"C", u"a,b", u"A"};
  // Passed in reverse, so that order in the log can be told from order by id: entry 0 must be
  // oids[3] and entry 3 must be oids[0].
  ASSERT_TRUE(store_.WriteContacts({}, {updates[3], updates[2], updates[1], updates[0]}, nullptr, nullptr));
  log = store_.ChangesSince(seq, &seq, nullptr);
  ASSERT_EQ(log.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(log[i].code, kRecordChanged);
    EXPECT_EQ(log[i].record, oids[3 - i]);
  }
  const std::vector<std::vector<WString>> categories = {{u"A", u"B"}, {u"B", u"A"}, {}, {u"C", u"A"}};
  for (int i = 0; i < 4; ++i) {
    ContactItem got;
    ASSERT_TRUE(store_.GetContact(oids[i], got));
    EXPECT_EQ(got.categories, categories[i]) << i;
    EXPECT_EQ(got.Values(), updates[i].Values()) << i;
  }
  // In folded form "zz last" sorts after each remaining "name" entry, so contact 0 moves from the
  // front to the end.
  EXPECT_EQ(store_.Items({}, prop::LastName).back(), oids[0]);
  // All 450 contacts started with B. Contact 2 lost its categories and contact 3 now has C and A,
  // which leaves 448.
  EXPECT_EQ(store_.Items(u"B").size(), static_cast<size_t>(kCount - 2));

  // A batch read gives the contacts in the order asked, one asked twice
  // twice, and leaves out one that is not there.
  std::vector<ContactItem> read;
  ASSERT_TRUE(store_.GetContacts({oids[3], oids.back() + 1, oids[0], oids[3]}, read));
  ASSERT_EQ(read.size(), 3u);
  for (size_t i = 0; i < read.size(); ++i) {
    ContactItem one;
    ASSERT_TRUE(store_.GetContact(read[i].oid, one));
    EXPECT_EQ(read[i].Values(), one.Values()) << i;
    EXPECT_EQ(read[i].categories, one.categories) << i;
  }
  EXPECT_EQ(read[0].oid, oids[3]);
  EXPECT_EQ(read[1].oid, oids[0]);
  EXPECT_EQ(read[2].oid, oids[3]);
}

// An update made from a contact as it was read writes only what it changed
// from that, and nothing of a contact that another program changed since in
// any of that; what the other program changed elsewhere stays.
TEST_F(ContactStoreTest, AnUpdateFromWhatWasReadKeepsAnotherProgramsEdits) {
  using Values = std::map<uint32_t, WString>;
  const Values kStart = {{prop::LastName, u"Lovelace"}, {prop::Email1Address, u"ada@example.org"},
                         {prop::HomeTelephoneNumber, u"0171 1"}};
  const struct {
    const char* name;
    Values mine;    // the update, made from the contact as read
    Values theirs;  // the other program's edit, committed after the read
    // True when both edits touch the same property. The update is then dropped whole: in the
    // second case the new LastName is not stored either, though only the e-mail address clashed.
    bool moved;
    Values stored;  // the contact afterwards
  } kCases[] = {
      {"another field", {{prop::Email1Address, u"ada@new.org"}}, {{prop::HomeTelephoneNumber, u"0171 2"}}, false,
       {{prop::LastName, u"Lovelace"}, {prop::Email1Address, u"ada@new.org"}, {prop::HomeTelephoneNumber, u"0171 2"}}},
      {"the same field", {{prop::Email1Address, u"ada@new.org"}, {prop::LastName, u"King"}},
       {{prop::Email1Address, u"ada@theirs.org"}}, true,
       {{prop::LastName, u"Lovelace"}, {prop::Email1Address, u"ada@theirs.org"}, {prop::HomeTelephoneNumber, u"0171 1"}}},
      {"a field removed that they changed", {{prop::HomeTelephoneNumber, u""}}, {{prop::HomeTelephoneNumber, u"0171 2"}},
       true, {{prop::LastName, u"Lovelace"}, {prop::Email1Address, u"ada@example.org"}, {prop::HomeTelephoneNumber, u"0171 2"}}},
      {"a field added that they added", {{prop::MobileTelephoneNumber, u"0170 1"}},
       {{prop::MobileTelephoneNumber, u"0170 2"}}, true,
       {{prop::LastName, u"Lovelace"}, {prop::Email1Address, u"ada@example.org"}, {prop::HomeTelephoneNumber, u"0171 1"},
        {prop::MobileTelephoneNumber, u"0170 2"}}},
      {"a field removed", {{prop::Email1Address, u""}}, {{prop::LastName, u"King"}}, false,
       {{prop::LastName, u"King"}, {prop::HomeTelephoneNumber, u"0171 1"}}},
  };
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ContactItem start;
    for (const auto& [id, v] : kStart) start.SetById(id, v);
    start.categories = {u"Friends"};
    const Oid oid = store_.CreateContact(start);
    ContactItem read;
    ASSERT_TRUE(store_.GetContact(oid, read));
    ContactItem mine = read;
    for (const auto& [id, v] : c.mine) mine.SetById(id, v);
    mine.categories.clear();  // not carried: stays as stored
    ContactItem theirs = read;
    for (const auto& [id, v] : c.theirs) theirs.SetById(id, v);
    for (const auto& [id, v] : c.theirs) {
      // Deleting before inserting covers both a property the contact has and one it lacks. No
      // change_log row is written, so the sequence checks below count only the store's own writes.
      // The fourth column holds the lower-case form of the value.
      const std::string sql = "DELETE FROM property WHERE oid = " + std::to_string(oid) + " AND id = " +
                              std::to_string(id) + "; INSERT INTO property VALUES(" + std::to_string(oid) + ", " +
                              std::to_string(id) + ", '" + platform::Utf16ToUtf8(v) + "', '" +
                              platform::Utf16ToUtf8(platform::ToLower(v)) + "')";
      ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // The starting point leaves out the categories just as the update does, so the two do not
    // differ in them.
    ContactItem asRead = read;
    asRead.categories.clear();
    const std::vector<ContactItem> reads = {asRead};
    std::vector<Oid> gone, moved;
    const int64_t seq = store_.LastChangeSeq();
    // The call succeeds even when the contact is left alone; that outcome is told through moved,
    // while gone stays empty because the contact still exists.
    ASSERT_TRUE(store_.WriteContacts({}, {mine}, nullptr, &gone, &reads, &moved));
    EXPECT_TRUE(gone.empty());
    EXPECT_EQ(moved, c.moved ? std::vector<Oid>{oid} : std::vector<Oid>{});
    // A written contact adds exactly one log entry and a contact left alone adds none.
    EXPECT_EQ(store_.LastChangeSeq(), c.moved ? seq : seq + 1);
    ContactItem got;
    ASSERT_TRUE(store_.GetContact(oid, got));
    EXPECT_EQ(got.Values(), c.stored);
    EXPECT_EQ(got.categories, std::vector<WString>{u"Friends"});

    // Written again from the same read, unchanged: nothing is written.
    ASSERT_TRUE(store_.WriteContacts({}, {asRead}, nullptr, nullptr, &reads, &moved));
    // In the clashing cases moved still held the id from the first call, so the store must empty
    // the list itself.
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(store_.LastChangeSeq(), c.moved ? seq : seq + 1);
  }
  sqlite3_close(other);
}

TEST(ContactStoreOpen, CreatesAMissingStoreAndRefusesAnotherFile) {
  auto dir = testsupport::MakeTempDir("pimopen");
  ContactStore s;
  EXPECT_TRUE(s.Open((dir / "new.db").string()));
  EXPECT_TRUE(std::filesystem::exists(dir / "new.db"));
  s.Close();
  // A page filled with one byte value has no SQLite header, so the file cannot pass for a
  // database.
  testsupport::WriteFileBytes(dir / "junk.db", std::vector<uint8_t>(4096, 0x5A));
  EXPECT_FALSE(s.Open((dir / "junk.db").string()));
  EXPECT_FALSE(s.IsOpen());
  // Calls on a store that is not open fail quietly: a creation gives 0, which is not a valid id,
  // and a listing is empty.
  EXPECT_EQ(s.CreateContact(ContactItem()), 0);
  EXPECT_TRUE(s.Items().empty());
  EXPECT_EQ(ContactStore::DefaultPath(), (testsupport::Home() / "contacts.db").string());
}

// Another program (a second connection) holds a write transaction: a store
// that is there opens and reads at once; a write waits its bound and says
// the store is held; a store that must first be made says so at its open.
TEST(ContactStoreOpen, OpensAndReadsWhileAnotherProgramWrites) {
  auto dir = testsupport::MakeTempDir("pimheld");
  const std::string path = (dir / "contacts.db").string();
  ContactItem ada;
  ada.Set(u"LastName", u"Lovelace");
  {
    ContactStore first;
    ASSERT_TRUE(first.Open(path));
    ASSERT_NE(first.CreateContact(ada), 0);
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, and the inserted contact stays uncommitted until
  // the COMMIT further down.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO contact DEFAULT VALUES;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  testsupport::ScaledTimeouts fast;
  platform::Clock::SetScale(0.001);  // the store's ten-second wait for a writer
  ContactStore s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(s.LastResult(), StoreResult::Ok);
  const std::vector<Oid> oids = s.Items();
  // Only Ada is seen: the other connection's contact is not committed yet.
  ASSERT_EQ(oids.size(), 1u);
  EXPECT_EQ(s.LastResult(), StoreResult::Ok);
  ContactItem got;
  ASSERT_TRUE(s.GetContact(oids[0], got));
  EXPECT_EQ(got.Get(u"LastName"), u"Lovelace");
  EXPECT_NE(s.ModificationStamp(), 0u);
  EXPECT_EQ(s.CreateContact(ada), 0);
  EXPECT_EQ(s.LastResult(), StoreResult::Busy);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  // Ada and the contact just committed make two; the creation that was refused as busy left
  // nothing behind.
  EXPECT_EQ(s.Items().size(), 2u);
  EXPECT_NE(s.CreateContact(ada), 0);

  // A file another program has just made and still writes to.
  const std::string fresh = (dir / "fresh.db").string();
  sqlite3* maker = nullptr;
  ASSERT_EQ(sqlite3_open(fresh.c_str(), &maker), SQLITE_OK);
  // The file exists but holds no store yet, so Open would have to write the tables, and the lock
  // prevents that.
  ASSERT_EQ(sqlite3_exec(maker, "BEGIN IMMEDIATE; CREATE TABLE mine(a);", nullptr, nullptr, nullptr), SQLITE_OK);
  ContactStore t;
  EXPECT_FALSE(t.Open(fresh));
  EXPECT_EQ(t.LastResult(), StoreResult::Busy);
  sqlite3_exec(maker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(maker);
  // The rollback took the table away and freed the lock, and the same object can be opened again
  // after a failed Open.
  EXPECT_TRUE(t.Open(fresh));
  sqlite3_close(other);
  platform::Clock::SetScale(1.0);
}

}  // namespace

// A store on a small file system of the test's own (in a mount namespace of
// this process): when the disk is full or the folder read-only, the failed
// call says so in plain words, not in the database's.
class ContactStoreOnItsOwnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("pimdisk");
    readOnly_ = testsupport::MakeTempDir("pimdiskro");
    // The order matters: first a mount namespace of its own, then private propagation for the
    // whole tree, so that the mounts made afterwards do not spread to the rest of the system, and
    // only then the 256 KB disk. If a step fails, the later ones are not tried.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "no private mount here (needs CAP_SYS_ADMIN)";
    mounted_ = true;
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when there is nothing to unmount.
    if (!mounted_) return;
    // The read-only folder is a second view of dir_, so it goes first. In the full-disk test
    // nothing is mounted there, and the failure is ignored.
    umount2(readOnly_.c_str(), MNT_DETACH);
    umount2(dir_.c_str(), MNT_DETACH);
  }
  Oid AddBig(ContactStore& s, int i) {
    ContactItem c;
    c.Set(u"LastName", WString(u"n") + platform::Utf8ToUtf16(std::to_string(i)));
    // The letter changes with the number and wraps after 26, so contact 0 and contact 26 both hold
    // the letter a.
    c.Set(u"Body", WString(4000, static_cast<char16_t>(u'a' + i % 26)));
    return s.CreateContact(c);
  }
  std::filesystem::path dir_, readOnly_;
  bool mounted_ = false;
};

TEST_F(ContactStoreOnItsOwnDisk, AFullDiskIsNamedAndWhatWasWrittenStays) {
  ContactStore s;
  ASSERT_TRUE(s.Open((dir_ / "contacts.db").string()));
  // A thousand bodies of 4000 characters need about 4 MB at the least, far more than the 256 KB
  // there are. The bound only ends the loop if a full disk goes unreported.
  int added = 0;
  while (added < 1000 && AddBig(s, added) > 0) ++added;
  ASSERT_LT(added, 1000);
  EXPECT_EQ(s.LastResult(), StoreResult::Failed);
  EXPECT_EQ(s.LastError(), "no space left on the device");
  // A batch fails whole, with the same reason.
  ContactItem c;
  c.Set(u"Body", WString(20000, u'z'));
  EXPECT_FALSE(s.WriteContacts({c, c, c}, {}, nullptr, nullptr));
  EXPECT_EQ(s.LastError(), "no space left on the device");
  // The count equals the successful creations, so the earlier contacts are still readable and no
  // part of the failed batch was kept.
  EXPECT_EQ(s.Items().size(), static_cast<size_t>(added));
}

TEST_F(ContactStoreOnItsOwnDisk, AReadOnlyFolderIsNamed) {
  {
    // The inner scope ends the writing store before its folder is shown again as read-only.
    ContactStore s;
    ASSERT_TRUE(s.Open((dir_ / "contacts.db").string()));
    ASSERT_GT(AddBig(s, 0), 0);
  }
  ASSERT_EQ(mount(dir_.c_str(), readOnly_.c_str(), nullptr, MS_BIND, nullptr), 0);
  // Linux ignores the read-only flag when a bind mount is first made, so a second call has to
  // remount it. Only this view becomes read-only; dir_ stays writable.
  ASSERT_EQ(mount(nullptr, readOnly_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
  // The store keeps its write-ahead log beside it, so neither the store
  // there nor one that must be made opens; both say why.
  ContactStore s;
  EXPECT_FALSE(s.Open((readOnly_ / "contacts.db").string()));
  EXPECT_EQ(s.OpenError(), "the folder is read-only");
  // After a failed Open the object can still be called: the creation gives 0 and the result says
  // Failed, not Busy.
  EXPECT_EQ(s.CreateContact(ContactItem()), 0);
  EXPECT_EQ(s.LastResult(), StoreResult::Failed);
  ContactStore fresh;
  EXPECT_FALSE(fresh.Open((readOnly_ / "new.db").string()));
  EXPECT_EQ(fresh.OpenError(), "the folder is read-only");
}
