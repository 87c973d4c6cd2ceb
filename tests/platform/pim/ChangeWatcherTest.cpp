/*
 * Checks that a watcher on a contacts database reports, in order, what other connections commit to
 * it. The fixture opens a store as the writer and then starts the watcher on the same path; its
 * callback feeds a Collector, on which the tests block until enough notices are there. Changes
 * come from the store in this process and from a separate Python process. The last test uses no
 * watcher and reads the store's change log directly, to show what a reader that fell too far
 * behind is told.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <string>

#include "platform/core/Clock.h"
#include "platform/pim/ChangeWatcher.h"
#include "tests/support/TestSupport.h"

using namespace pim;

namespace {

class Collector {
 public:
  void Add(const ChangeNotice& n) {
    std::lock_guard<std::mutex> l(m_);
    notices_.push_back(n);
    cv_.notify_all();
  }
  // Waits (at most half a minute, generous on a loaded machine) until count
  // notices arrived.
  std::vector<ChangeNotice> WaitFor(size_t count) {
    std::unique_lock<std::mutex> l(m_);
    // A timeout is not signalled: the list is then just shorter than asked, so callers check its
    // size before indexing. A count of 0 is met at once and gives a snapshot.
    platform::Clock::WaitFor(l, cv_, 30000, [&] { return notices_.size() >= count; });
    return notices_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<ChangeNotice> notices_;
};

class ChangeWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (testsupport::MakeTempDir("watch") / "contacts.db").string();
    ASSERT_TRUE(writer_.Open(path_));
    writer_.CreateContact(ContactItem());  // before Start: not reported
    ASSERT_TRUE(watcher_.Start(path_, [this](const ChangeNotice& n) { got_.Add(n); }));
  }
  std::string path_;
  ContactStore writer_;
  Collector got_;
  // Declared after got_, so it is destroyed before the collector its callback writes to.
  ChangeWatcher watcher_;
};

TEST_F(ChangeWatcherTest, ReportsChangesOfAnotherConnectionInOrder) {
  ContactItem c;
  c.Set(u"LastName", u"Smith");
  Oid a = writer_.CreateContact(c);
  // UpdateContact finds the contact by this id, which CreateContact only returns.
  c.oid = a;
  c.Set(u"FirstName", u"Jo");
  ASSERT_TRUE(writer_.UpdateContact(c));
  ASSERT_TRUE(writer_.DeleteContact(a));
  auto n = got_.WaitFor(3);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0].code, kRecordCreated);
  EXPECT_EQ(n[1].code, kRecordChanged);
  EXPECT_EQ(n[2].code, kRecordDeleted);
  for (const auto& x : n) {
    EXPECT_EQ(x.record, a);
    EXPECT_EQ(x.database, kContactsDatabaseOid);
  }
}

TEST_F(ChangeWatcherTest, ReportsAChangeMadeByAnotherProcess) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
  // Another program writes through the store's own tables.
  std::string script =
      "import sqlite3,sys\n"
      "db=sqlite3.connect(sys.argv[1])\n"
      "cur=db.cursor()\n"
      "cur.execute('INSERT INTO contact DEFAULT VALUES')\n"
      "oid=cur.lastrowid\n"
      "cur.execute(\"INSERT INTO property(oid,id,value,folded) VALUES(?,?,'Other','other')\",(oid,0x3A11))\n"
      "cur.execute('INSERT INTO change_log(code,oid) VALUES(1025,?)',(oid,))\n"
      "db.commit()\n"
      "print(oid)\n";
  auto scriptPath = testsupport::MakeTempDir("py") / "w.py";
  std::string text(script);
  testsupport::WriteFileBytes(scriptPath, std::vector<uint8_t>(text.begin(), text.end()));
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 " + scriptPath.string() + " " + path_, &out), 0);
  // The script commits its three inserts together, so the contact is complete by the time its log
  // row can be seen.
  auto n = got_.WaitFor(1);
  ASSERT_EQ(n.size(), 1u);
  // The script wrote the bare numbers 1025 and 0x3A11; these checks tie them to kRecordCreated and
  // LastName.
  EXPECT_EQ(n[0].code, kRecordCreated);
  EXPECT_EQ(n[0].record, std::stoi(out));
  ContactItem c;
  ASSERT_TRUE(writer_.GetContact(n[0].record, c));
  EXPECT_EQ(c.Get(u"LastName"), u"Other");
}

TEST_F(ChangeWatcherTest, StopJoinsAndReportsNothingMore) {
  watcher_.Stop();
  EXPECT_FALSE(watcher_.IsRunning());
  writer_.CreateContact(ContactItem());
  // Leaves time for a stray notice to arrive, since WaitFor(0) below does not wait.
  platform::Clock::Sleep(50);
  EXPECT_TRUE(got_.WaitFor(0).empty());
}

TEST(ContactStoreLog, ReaderFarBehindIsToldChangesWereLost) {
  ContactStore s;
  std::string path = (testsupport::MakeTempDir("lost") / "c.db").string();
  ASSERT_TRUE(s.Open(path));
  Oid a = s.CreateContact(ContactItem());
  ContactItem c;
  ASSERT_TRUE(s.GetContact(a, c));
  // Thousands of changes in one transaction of another connection, instead
  // of one synced transaction each (minutes on a busy disk); the store's own
  // changes after them prune the log.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  std::string fill = "BEGIN;";
  for (int i = 0; i < 4097; ++i)
    fill += "INSERT INTO change_log(code, oid) VALUES(" + std::to_string(kRecordChanged) + ", " + std::to_string(a) + ");";
  fill += "COMMIT;";
  EXPECT_EQ(sqlite3_exec(other, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
  sqlite3_close(other);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.UpdateContact(c));
  int64_t last = 0;
  bool lost = false;
  auto log = s.ChangesSince(0, &last, &lost);
  EXPECT_TRUE(lost);
  // One creation, 4097 inserted rows and three updates make 4101 entries. The log keeps 4096, so
  // the five oldest are gone and a reader starting from 0 has missed them.
  EXPECT_EQ(log.size(), 4096u);
  EXPECT_EQ(last, s.LastChangeSeq());
}

}  // namespace
