#include "platform/pim/ContactStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Debug.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/pim/ContactProperties.h"

namespace pim {

using platform::WString;
using platform::WStringView;

namespace {

// Changes kept in the log; a watcher that falls further behind is told
// that changes were lost.
constexpr int64_t kChangeLogRows = 4096;
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
      platform::DebugOutput(std::string("contacts: ") + sqlite3_errmsg(db) + "\n");
      s_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return s_ != nullptr; }
  void Bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); }
  void Bind(int i, const std::string& t) {
    sqlite3_bind_text(s_, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, WStringView t) { Bind(i, platform::Utf16ToUtf8(t)); }
  // Not copied: t outlives the statement's next step, and every use binds
  // all its parameters again.
  void BindKept(int i, const std::string& t) {
    sqlite3_bind_text(s_, i, t.c_str(), static_cast<int>(t.size()), SQLITE_STATIC);
  }
  bool Row() { return s_ && sqlite3_step(s_) == SQLITE_ROW; }
  int Step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
  bool Done() { return s_ && sqlite3_step(s_) == SQLITE_DONE; }
  // Every use binds all its parameters again.
  void Reset() { sqlite3_reset(s_); }
  int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }
  std::string Utf8(int col) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
  }
  WString Text(int col) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return t ? platform::Utf8ToUtf16(t) : WString();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

std::string Folded(WStringView s) { return platform::Utf16ToUtf8(platform::ToLower(s)); }

// The same from the value's UTF-8 as well: ASCII text, nearly every value,
// folds byte by byte.
std::string Folded(const std::string& utf8, WStringView s) {
  std::string out(utf8);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return Folded(s);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

uint64_t FileTimeNow() {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return kFileTimeUnixEpoch + static_cast<uint64_t>(us) * 10;
}

bool ValidCategoryName(WStringView name) { return !name.empty() && name.find(u',') == WStringView::npos; }

// A transaction that rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    open_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool IsOpen() const { return open_; }
  bool Commit() {
    if (!open_) return false;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return open_ = false, true;
    // Rolled back when the guard goes, so that the caller still reads why
    // the commit failed (a full disk rolls back at once).
    open_ = sqlite3_get_autocommit(db_) == 0;
    return false;
  }

 private:
  sqlite3* db_;
  bool open_ = false;
};

// Rows of a batch refer to contacts the batch made or found inside its own
// write transaction, so the per-row check of every property's contact is
// left out while it runs; deletions keep it (their cascade needs it).
class ForeignKeysOff {
 public:
  explicit ForeignKeysOff(sqlite3* db) : db_(db) {
    sqlite3_exec(db_, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
  }
  ~ForeignKeysOff() { sqlite3_exec(db_, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr); }
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Views

WString ContactItem::Get(WStringView name) const {
  const ContactProperty* p = FindPropertyByName(name);
  return p ? GetById(p->id) : WString();
}

bool ContactItem::Set(WStringView name, WStringView value) {
  const ContactProperty* p = FindPropertyByName(name);
  if (!p) return false;
  SetById(p->id, value);
  return true;
}

WString ContactItem::GetById(uint32_t id) const {
  auto it = values_.find(id);
  return it == values_.end() ? WString() : it->second;
}

WString ContactItem::TakeById(uint32_t id) {
  auto it = values_.find(id);
  if (it == values_.end()) return WString();
  WString value = std::move(it->second);
  values_.erase(it);
  return value;
}

void ContactItem::SetById(uint32_t id, WStringView value) {
  if (value.empty())
    values_.erase(id);
  else
    values_[id] = WString(value);
}

void ContactItem::PutById(uint32_t id, WString&& value) {
  if (value.empty())
    values_.erase(id);
  else
    values_[id] = std::move(value);
}

const WString* ContactRecord::Find(uint32_t id) const {
  for (const auto& p : properties)
    if (p.id == id) return &p.text;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Store

std::string ContactStore::DefaultPath() { return platform::KalumoHome() + "/contacts.db"; }

ContactStore::Operation::Operation(ContactStore& store) : store_(store) {
  std::lock_guard<std::mutex> lock(store_.m_);
  if (store_.operations_ == 0) store_.StartWait();
  ++store_.operations_;
}

ContactStore::Operation::~Operation() {
  std::lock_guard<std::mutex> lock(store_.m_);
  --store_.operations_;
}

void ContactStore::StartWait() {
  result_ = StoreResult::Ok;
  if (operations_ > 0) return;
  waitLeft_ = platform::Clock::RealTimeout(kBusyWaitMs);
}

int ContactStore::OnBusy(void* self, int /*count*/) {
  // Only time spent waiting counts: a user who takes long over a question
  // in the middle of an operation does not use up its wait.
  auto* store = static_cast<ContactStore*>(self);
  if (store->waitLeft_ <= std::chrono::steady_clock::duration::zero()) return 0;
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(
      std::min<std::chrono::steady_clock::duration>(store->waitLeft_, std::chrono::milliseconds(5)));
  store->waitLeft_ -= std::chrono::steady_clock::now() - start;
  return 1;
}

// Why the last call on db failed, in plain words where the cause is the
// disk or the folder: SQLite's own text for those names no cause the user
// can act on ("unable to open database file").
std::string ContactStore::FailureReason() const {
  if (!db_) return openError_.empty() ? std::string("the store is not open") : openError_;
  const int code = sqlite3_errcode(db_) & 0xFF;
  const int e = sqlite3_system_errno(db_);
  const bool systemCause = code == SQLITE_CANTOPEN || code == SQLITE_IOERR || code == SQLITE_FULL ||
                           code == SQLITE_READONLY;
  if (code == SQLITE_FULL || (systemCause && (e == ENOSPC || e == EDQUOT))) return "no space left on the device";
  if (systemCause) {
    // The journal beside the store is made in its folder.
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    if (code == SQLITE_READONLY || e == EROFS || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
      return "the folder is read-only";
  }
  std::string why = sqlite3_errmsg(db_);
  if (systemCause && e != 0) why += std::string(" (") + std::strerror(e) + ")";
  return why;
}

StoreResult ContactStore::Fail() {
  int code = db_ ? (sqlite3_errcode(db_) & 0xFF) : SQLITE_ERROR;
  StoreResult r = code == SQLITE_BUSY || code == SQLITE_LOCKED ? StoreResult::Busy : StoreResult::Failed;
  // Taken now: a rollback or close that follows resets SQLite's text.
  lastError_ = r == StoreResult::Failed ? FailureReason() : std::string();
  result_ = r;
  return r;
}

std::string ContactStore::LastError() {
  std::lock_guard<std::mutex> lock(m_);
  return lastError_;
}

ContactStore::~ContactStore() { Close(); }

bool ContactStore::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
  platform::DebugOutput(std::string("contacts: ") + (err ? err : "error") + "\n");
  sqlite3_free(err);
  return false;
}

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS contact(oid INTEGER PRIMARY KEY AUTOINCREMENT);"
    "CREATE TABLE IF NOT EXISTS property(oid INTEGER NOT NULL REFERENCES contact(oid) ON DELETE CASCADE,"
    " id INTEGER NOT NULL, value TEXT NOT NULL, folded TEXT NOT NULL, PRIMARY KEY(oid, id));"
    "CREATE INDEX IF NOT EXISTS property_sort ON property(id, folded);"
    "CREATE TABLE IF NOT EXISTS category(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE IF NOT EXISTS contact_category(oid INTEGER NOT NULL REFERENCES contact(oid) ON DELETE CASCADE,"
    " category INTEGER NOT NULL REFERENCES category(id), position INTEGER NOT NULL, PRIMARY KEY(oid, category));"
    "CREATE TABLE IF NOT EXISTS change_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, code INTEGER NOT NULL,"
    " oid INTEGER NOT NULL);";

}  // namespace

// Whether the store has every table, the sort index and its stamp; SQLite's
// code when it could not be read.
int ContactStore::ReadSchema(bool* complete) {
  *complete = false;
  Statement q(db_,
              "SELECT count(*) FROM sqlite_master WHERE name IN ('meta', 'contact', 'property', 'property_sort',"
              " 'category', 'contact_category', 'change_log')");
  int rc = q.Step();
  if (rc != SQLITE_ROW) return rc;
  if (q.Int(0) != 7) return SQLITE_OK;
  Statement stamp(db_, "SELECT 1 FROM meta WHERE key = 'modified'");
  rc = stamp.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
  *complete = rc == SQLITE_ROW;
  return SQLITE_OK;
}

bool ContactStore::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  if (db_) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  path_ = path;
  openError_.clear();
  result_ = StoreResult::Ok;
  auto noteError = [&] {
    openError_ = db_ ? FailureReason() : "out of memory";
    lastError_ = openError_;
  };
  if (std::string why; !platform::PrepareStoreFile(path, &why)) {
    openError_ = why;
    platform::DebugOutput("contacts: cannot open " + path + ": " + openError_ + "\n");
    result_ = StoreResult::Failed;
    return false;
  }
  // Every use of the connection holds m_, so SQLite's own lock of it would
  // only be taken on top.
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    noteError();
    platform::DebugOutput("contacts: cannot open " + path + ": " + openError_ + "\n");
    sqlite3_close(db_);
    db_ = nullptr;
    result_ = StoreResult::Failed;
    return false;
  }
  operations_ = 0;
  StartWait();
  sqlite3_busy_handler(db_, &ContactStore::OnBusy, this);
  auto refuse = [&] {
    Fail();
    if (openError_.empty()) noteError();
    platform::DebugOutput("contacts: cannot open " + path + ": " + openError_ + "\n");
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  };
  if (!Exec("PRAGMA foreign_keys=ON")) return refuse();
  // A store that is there is only read here: another program may be
  // writing to it. Only a new or older store is written, and that waits
  // for a writer as any write does.
  bool complete = false;
  if (ReadSchema(&complete) != SQLITE_OK) return refuse();
  if (complete) {
    // A store from before the write-ahead log takes it when no other
    // program has it open; the rollback journal serves until then.
    sqlite3_busy_handler(db_, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_busy_handler(db_, &ContactStore::OnBusy, this);
    return true;
  }
  // AUTOINCREMENT keeps object ids from being reused after a deletion. The
  // write-ahead log lets this and other programs read while one writes.
  if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) return refuse();
  bool created = false;
  {
    Transaction t(db_);
    if (t.IsOpen() && sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK) {
      Statement stamp(db_, "INSERT OR IGNORE INTO meta(key, value) VALUES('modified', ?)");
      stamp.Bind(1, static_cast<int64_t>(FileTimeNow()));
      created = stamp.Done() && t.Commit();
    }
    // Told before the rollback clears the reason.
    if (!created) {
      noteError();
      Fail();
    }
  }
  if (created) return true;
  const StoreResult why = result_;
  refuse();
  result_ = why;
  return false;
}

void ContactStore::Close() {
  std::lock_guard<std::mutex> lock(m_);
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool ContactStore::IsOpen() const { return db_ != nullptr; }

std::vector<Oid> ContactStore::Items(WStringView category, uint32_t sortBy, bool descending) {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<Oid> out;
  if (!db_) return Fail(), out;
  StartWait();
  std::string sql = "SELECT c.oid FROM contact c";
  if (!category.empty())
    sql += " JOIN contact_category cc ON cc.oid = c.oid JOIN category k ON k.id = cc.category AND k.name = ?1";
  if (sortBy) sql += " LEFT JOIN property p ON p.oid = c.oid AND p.id = ?2";
  sql += " ORDER BY ";
  if (sortBy) sql += descending ? "p.folded DESC, " : "p.folded, ";
  sql += "c.oid";
  Statement q(db_, sql.c_str());
  if (!category.empty()) q.Bind(1, category);
  if (sortBy) q.Bind(2, static_cast<int64_t>(sortBy));
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) out.push_back(static_cast<Oid>(q.Int(0)));
  if (rc != SQLITE_DONE) Fail();
  return out;
}

bool ContactStore::ReadItem(Oid oid, ContactItem& out) {
  Statement q(db_, "SELECT 1 FROM contact WHERE oid = ?");
  q.Bind(1, oid);
  int rc = q.Step();
  if (rc == SQLITE_DONE) {
    result_ = StoreResult::NotFound;
    return false;
  }
  if (rc != SQLITE_ROW) return Fail(), false;
  out = ContactItem();
  out.oid = oid;
  Statement p(db_, "SELECT id, value FROM property WHERE oid = ?");
  p.Bind(1, oid);
  while ((rc = p.Step()) == SQLITE_ROW) out.SetById(static_cast<uint32_t>(p.Int(0)), p.Text(1));
  if (rc != SQLITE_DONE) return Fail(), false;
  Statement c(db_,
              "SELECT k.name FROM contact_category cc JOIN category k ON k.id = cc.category"
              " WHERE cc.oid = ? ORDER BY cc.position");
  c.Bind(1, oid);
  while ((rc = c.Step()) == SQLITE_ROW) out.categories.push_back(c.Text(0));
  if (rc != SQLITE_DONE) return Fail(), false;
  return true;
}

bool ContactStore::GetContact(Oid oid, ContactItem& out) {
  std::lock_guard<std::mutex> lock(m_);
  if (!db_) return Fail(), false;
  StartWait();
  // One read transaction: the contact and its rows agree.
  if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(), false;
  bool ok = ReadItem(oid, out);
  StoreResult r = result_;
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  result_ = r;
  return ok;
}

bool ContactStore::GetContacts(const std::vector<Oid>& oids, std::vector<ContactItem>& out) {
  std::lock_guard<std::mutex> lock(m_);
  out.clear();
  if (!db_) return Fail(), false;
  StartWait();
  if (oids.empty()) return true;
  if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(), false;
  // The wanted ids go into a temporary table, so that one pass over the
  // property rows reads them all, whatever their number.
  bool ok = Exec("CREATE TEMP TABLE IF NOT EXISTS wanted(oid INTEGER PRIMARY KEY)") && Exec("DELETE FROM wanted");
  // The contacts are made in their places in out at once: a copy of each
  // would double what a large read allocates and frees.
  std::unordered_map<Oid, size_t> first;  // where each wanted contact is in out
  std::vector<size_t> again;              // further places of contacts wanted twice
  if (ok) {
    Statement ins(db_, "INSERT OR IGNORE INTO wanted(oid) VALUES(?)");
    for (Oid oid : oids) {
      ins.Reset();
      ins.Bind(1, oid);
      if (ins.Step() != SQLITE_DONE) {
        ok = false;
        break;
      }
    }
  }
  int rc = SQLITE_DONE;
  if (ok) {
    std::unordered_set<Oid> present;
    present.reserve(oids.size());
    Statement c(db_, "SELECT c.oid FROM contact c JOIN wanted w ON w.oid = c.oid");
    while ((rc = c.Step()) == SQLITE_ROW) present.insert(static_cast<Oid>(c.Int(0)));
    ok = rc == SQLITE_DONE;
    first.reserve(present.size());
    out.reserve(present.size());
    for (size_t i = 0; ok && i < oids.size(); ++i) {
      if (!present.count(oids[i])) continue;
      if (!first.emplace(oids[i], out.size()).second) again.push_back(out.size());
      out.emplace_back().oid = oids[i];
    }
  }
  auto itemOf = [&](int64_t oid) -> ContactItem* {
    auto it = first.find(static_cast<Oid>(oid));
    return it == first.end() ? nullptr : &out[it->second];
  };
  if (ok) {
    Statement p(db_, "SELECT p.oid, p.id, p.value FROM property p JOIN wanted w ON w.oid = p.oid");
    while ((rc = p.Step()) == SQLITE_ROW)
      if (ContactItem* item = itemOf(p.Int(0))) item->SetById(static_cast<uint32_t>(p.Int(1)), p.Text(2));
    ok = rc == SQLITE_DONE;
  }
  if (ok) {
    Statement k(db_,
                "SELECT cc.oid, k.name FROM contact_category cc JOIN wanted w ON w.oid = cc.oid"
                " JOIN category k ON k.id = cc.category ORDER BY cc.oid, cc.position");
    while ((rc = k.Step()) == SQLITE_ROW)
      if (ContactItem* item = itemOf(k.Int(0))) item->categories.push_back(k.Text(1));
    ok = rc == SQLITE_DONE;
  }
  if (!ok) Fail();
  StoreResult r = result_;
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  result_ = r;
  if (!ok) {
    out.clear();
    return false;
  }
  for (size_t place : again) out[place] = out[first.at(out[place].oid)];
  return true;
}

// The statements of one batch of writes, prepared once.
struct ContactStore::Writer {
  explicit Writer(sqlite3* db)
      : db(db),
        newContact(db, "INSERT INTO contact DEFAULT VALUES"),
        exists(db, "SELECT 1 FROM contact WHERE oid = ?"),
        addProp(db, "INSERT INTO property(oid, id, value, folded) VALUES(?, ?, ?, ?)"),
        props(db, "SELECT id, value FROM property WHERE oid = ?"),
        setProp(db, "UPDATE property SET value = ?, folded = ? WHERE oid = ? AND id = ?"),
        delProp(db, "DELETE FROM property WHERE oid = ? AND id = ?"),
        cats(db,
             "SELECT k.name FROM contact_category cc JOIN category k ON k.id = cc.category"
             " WHERE cc.oid = ? ORDER BY cc.position"),
        delCats(db, "DELETE FROM contact_category WHERE oid = ?"),
        addCat(db, "INSERT OR IGNORE INTO category(name) VALUES(?)"),
        link(db,
             "INSERT OR IGNORE INTO contact_category(oid, category, position)"
             " SELECT ?, id, ? FROM category WHERE name = ?") {}
  sqlite3* db;
  Statement newContact, exists, addProp, props, setProp, delProp, cats, delCats, addCat, link;
  std::vector<std::pair<uint32_t, Oid>> logged;

  static bool Run(Statement& s) {
    bool ok = s.Done();
    s.Reset();
    return ok;
  }
  bool AddProp(Oid oid, uint32_t id, const std::string& value, WStringView text) {
    const std::string folded = Folded(value, text);
    addProp.Bind(1, oid);
    addProp.Bind(2, static_cast<int64_t>(id));
    addProp.BindKept(3, value);
    addProp.BindKept(4, folded);
    return Run(addProp);
  }
  bool Create(const ContactItem& item, Oid oid) {
    for (const auto& [id, value] : item.Values())
      if (!AddProp(oid, id, platform::Utf16ToUtf8(value), value)) return false;
    return LinkCategories(item, oid);
  }
  std::vector<WString> LinkedCategories(Oid oid, bool* ok) {
    std::vector<WString> linked;
    cats.Bind(1, oid);
    int rc;
    while ((rc = cats.Step()) == SQLITE_ROW) linked.push_back(cats.Text(0));
    cats.Reset();
    *ok = rc == SQLITE_DONE;
    return linked;
  }
  enum class Outcome { Written, Unchanged, Moved, Failed };
  // Only the rows that differ are written: an edit of one field of a
  // contact rewrites one row, not all of them. With read, only what the
  // item changed from it, and nothing when the store no longer holds the
  // read value of any of that.
  Outcome Update(const ContactItem& item, Oid oid, const ContactItem* read) {
    std::map<uint32_t, std::string> stored;
    props.Bind(1, oid);
    int rc;
    while ((rc = props.Step()) == SQLITE_ROW) stored.emplace(static_cast<uint32_t>(props.Int(0)), props.Utf8(1));
    props.Reset();
    if (rc != SQLITE_DONE) return Outcome::Failed;
    const auto& values = item.Values();
    // The properties to write, with their new text (null: removed).
    std::vector<std::pair<uint32_t, const WString*>> changes;
    static const std::string kNone;
    auto storedText = [&](uint32_t id) -> const std::string& {
      auto it = stored.find(id);
      return it == stored.end() ? kNone : it->second;
    };
    if (read) {
      const auto& was = read->Values();
      for (const auto& [id, text] : values) {
        auto before = was.find(id);
        if (before != was.end() && before->second == text) continue;
        if (storedText(id) != (before == was.end() ? std::string() : platform::Utf16ToUtf8(before->second)))
          return Outcome::Moved;
        changes.push_back({id, &text});
      }
      for (const auto& [id, text] : was) {
        if (values.count(id)) continue;
        if (storedText(id) != platform::Utf16ToUtf8(text)) return Outcome::Moved;
        changes.push_back({id, nullptr});
      }
    } else {
      for (const auto& [id, value] : stored)
        if (!values.count(id)) changes.push_back({id, nullptr});
      for (const auto& [id, text] : values) changes.push_back({id, &text});
    }
    // The categories as a write would leave them: valid names, each once.
    bool writeCategories = !read || item.categories != read->categories;
    std::vector<WString> wanted;
    if (writeCategories) {
      for (const auto& name : item.categories)
        if (ValidCategoryName(name) && std::find(wanted.begin(), wanted.end(), name) == wanted.end())
          wanted.push_back(name);
      bool ok = false;
      std::vector<WString> linked = LinkedCategories(oid, &ok);
      if (!ok) return Outcome::Failed;
      if (read && linked != read->categories) return Outcome::Moved;
      writeCategories = linked != wanted;
    }
    bool written = false;
    for (const auto& [id, text] : changes) {
      auto was = stored.find(id);
      if (!text) {
        if (was == stored.end()) continue;
        delProp.Bind(1, oid);
        delProp.Bind(2, static_cast<int64_t>(id));
        if (!Run(delProp)) return Outcome::Failed;
        written = true;
        continue;
      }
      std::string value = platform::Utf16ToUtf8(*text);
      if (was == stored.end()) {
        if (!AddProp(oid, id, value, *text)) return Outcome::Failed;
        written = true;
        continue;
      }
      if (was->second == value) continue;
      const std::string folded = Folded(value, *text);
      setProp.BindKept(1, value);
      setProp.BindKept(2, folded);
      setProp.Bind(3, oid);
      setProp.Bind(4, static_cast<int64_t>(id));
      if (!Run(setProp)) return Outcome::Failed;
      written = true;
    }
    if (writeCategories) {
      delCats.Bind(1, oid);
      if (!Run(delCats) || !LinkCategories(item, oid)) return Outcome::Failed;
      written = true;
    }
    return written || !read ? Outcome::Written : Outcome::Unchanged;
  }
  bool LinkCategories(const ContactItem& item, Oid oid) {
    int position = 0;
    for (const auto& name : item.categories) {
      if (!ValidCategoryName(name)) continue;
      addCat.Bind(1, name);
      if (!Run(addCat)) return false;
      link.Bind(1, oid);
      link.Bind(2, position++);
      link.Bind(3, name);
      if (!Run(link)) return false;
    }
    return true;
  }
  void Log(uint32_t code, Oid oid) { logged.push_back({code, oid}); }
  // The log's rows in their order, many to a statement: AUTOINCREMENT
  // rewrites its counter once per statement, not once per row.
  bool WriteLog() {
    constexpr size_t kRowsPerInsert = 200;
    std::string sql = "INSERT INTO change_log(code, oid) VALUES(?, ?)";
    for (size_t i = 1; i < kRowsPerInsert; ++i) sql += ",(?, ?)";
    std::optional<Statement> full, part;
    for (size_t at = 0; at < logged.size(); at += kRowsPerInsert) {
      size_t n = std::min(kRowsPerInsert, logged.size() - at);
      if (n == kRowsPerInsert && !full) full.emplace(db, sql.c_str());
      if (n < kRowsPerInsert) part.emplace(db, sql.substr(0, sql.size() - (kRowsPerInsert - n) * 7).c_str());
      Statement& insert = n == kRowsPerInsert ? *full : *part;
      for (size_t i = 0; i < n; ++i) {
        insert.Bind(static_cast<int>(2 * i + 1), static_cast<int64_t>(logged[at + i].first));
        insert.Bind(static_cast<int>(2 * i + 2), static_cast<int64_t>(logged[at + i].second));
      }
      if (!Run(insert)) return false;
    }
    return true;
  }
  // Once per transaction: the log written and pruned to its length, the
  // stamp moved on.
  bool Finish() {
    if (logged.empty()) return true;
    if (!WriteLog()) return false;
    Statement prune(db, "DELETE FROM change_log WHERE seq <= ?");
    prune.Bind(1, sqlite3_last_insert_rowid(db) - kChangeLogRows);
    if (!prune.Done()) return false;
    // Strictly increasing even when two changes fall into one clock tick or
    // the wall clock went back.
    Statement stamp(db, "UPDATE meta SET value = max(value + 1, ?) WHERE key = 'modified'");
    stamp.Bind(1, static_cast<int64_t>(FileTimeNow()));
    return stamp.Done();
  }
};

Oid ContactStore::CreateContact(const ContactItem& item) {
  std::vector<Oid> created;
  if (!WriteContacts({item}, {}, &created, nullptr) || created.empty()) return 0;
  return created.front();
}

bool ContactStore::UpdateContact(const ContactItem& item) {
  std::vector<Oid> gone;
  if (!WriteContacts({}, {item}, nullptr, &gone)) return false;
  if (gone.empty()) return true;
  result_ = StoreResult::NotFound;
  return false;
}

bool ContactStore::WriteContacts(const std::vector<ContactItem>& creates, const std::vector<ContactItem>& updates,
                                 std::vector<Oid>* created, std::vector<Oid>* gone,
                                 const std::vector<ContactItem>* read, std::vector<Oid>* moved) {
  std::lock_guard<std::mutex> lock(m_);
  if (created) created->clear();
  if (gone) gone->clear();
  if (moved) moved->clear();
  if (!db_) return Fail(), false;
  StartWait();
  if (read && read->size() != updates.size()) {
    result_ = StoreResult::Failed;
    return false;
  }
  if (creates.empty() && updates.empty()) return true;
  ForeignKeysOff unchecked(db_);
  Transaction t(db_);
  if (!t.IsOpen()) return Fail(), false;
  Writer w(db_);
  std::vector<Oid> newOids, goneOids, movedOids;
  newOids.reserve(creates.size());
  for (const auto& item : creates) {
    if (!w.newContact.Done()) return Fail(), false;
    w.newContact.Reset();
    int64_t rowid = sqlite3_last_insert_rowid(db_);
    if (rowid <= 0 || rowid > INT32_MAX) return Fail(), false;
    Oid oid = static_cast<Oid>(rowid);
    if (!w.Create(item, oid)) return Fail(), false;
    w.Log(kRecordCreated, oid);
    newOids.push_back(oid);
  }
  for (size_t i = 0; i < updates.size(); ++i) {
    const ContactItem& item = updates[i];
    w.exists.Bind(1, item.oid);
    int rc = item.oid > 0 ? w.exists.Step() : SQLITE_DONE;
    w.exists.Reset();
    if (rc == SQLITE_DONE) {
      goneOids.push_back(item.oid);
      continue;
    }
    if (rc != SQLITE_ROW) return Fail(), false;
    switch (w.Update(item, item.oid, read ? &(*read)[i] : nullptr)) {
      case Writer::Outcome::Failed: return Fail(), false;
      case Writer::Outcome::Moved: movedOids.push_back(item.oid); break;
      case Writer::Outcome::Unchanged: break;
      case Writer::Outcome::Written: w.Log(kRecordChanged, item.oid); break;
    }
  }
  if (!w.Finish() || !t.Commit()) return Fail(), false;
  if (created) *created = std::move(newOids);
  if (gone) *gone = std::move(goneOids);
  if (moved) *moved = std::move(movedOids);
  return true;
}

bool ContactStore::DeleteContact(Oid oid) {
  std::lock_guard<std::mutex> lock(m_);
  if (!db_) return Fail(), false;
  StartWait();
  Transaction t(db_);
  if (!t.IsOpen()) return Fail(), false;
  Statement del(db_, "DELETE FROM contact WHERE oid = ?");
  del.Bind(1, oid);
  if (!del.Done()) return Fail(), false;
  if (sqlite3_changes(db_) == 0) {
    result_ = StoreResult::NotFound;
    return false;
  }
  Writer w(db_);
  w.Log(kRecordDeleted, oid);
  if (!w.Finish() || !t.Commit()) return Fail(), false;
  return true;
}

std::vector<Oid> ContactStore::RecordOids() {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<Oid> out;
  if (!db_) return Fail(), out;
  StartWait();
  Statement q(db_, "SELECT oid FROM contact ORDER BY oid");
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) out.push_back(static_cast<Oid>(q.Int(0)));
  if (rc != SQLITE_DONE) Fail();
  return out;
}

bool ContactStore::ReadRecord(Oid oid, ContactRecord& out) {
  ContactItem item;
  if (!GetContact(oid, item)) return false;
  out = ContactRecord();
  out.oid = oid;
  for (const auto& [id, value] : item.Values()) out.properties.push_back({id, value});
  return true;
}

std::vector<WString> ContactStore::Categories() {
  std::lock_guard<std::mutex> lock(m_);
  StartWait();
  std::vector<WString> out;
  if (!db_) return out;
  Statement q(db_, "SELECT name FROM category ORDER BY id");
  while (q.Row()) out.push_back(q.Text(0));
  return out;
}

bool ContactStore::AddCategory(WStringView name) {
  std::lock_guard<std::mutex> lock(m_);
  StartWait();
  if (!db_ || !ValidCategoryName(name)) return false;
  Statement ins(db_, "INSERT OR IGNORE INTO category(name) VALUES(?)");
  ins.Bind(1, name);
  return ins.Done();
}

uint64_t ContactStore::ModificationStamp() {
  std::lock_guard<std::mutex> lock(m_);
  StartWait();
  if (!db_) return 0;
  Statement q(db_, "SELECT value FROM meta WHERE key = 'modified'");
  return q.Row() ? static_cast<uint64_t>(q.Int(0)) : 0;
}

int64_t ContactStore::LastChangeSeq() {
  std::lock_guard<std::mutex> lock(m_);
  StartWait();
  if (!db_) return 0;
  Statement q(db_, "SELECT ifnull(max(seq), 0) FROM change_log");
  return q.Row() ? q.Int(0) : 0;
}

std::vector<ChangeNotice> ContactStore::ChangesSince(int64_t seq, int64_t* last, bool* lost) {
  std::lock_guard<std::mutex> lock(m_);
  StartWait();
  std::vector<ChangeNotice> out;
  if (lost) *lost = false;
  if (last) *last = seq;
  if (!db_) return out;
  // One read transaction, so the first-row check and the rows agree.
  Exec("BEGIN");
  Statement first(db_, "SELECT ifnull(min(seq), 0) FROM change_log");
  if (first.Row() && lost) {
    int64_t oldest = first.Int(0);
    *lost = oldest > seq + 1;
  }
  Statement q(db_, "SELECT seq, code, oid FROM change_log WHERE seq > ? ORDER BY seq");
  q.Bind(1, seq);
  while (q.Row()) {
    out.push_back({static_cast<uint32_t>(q.Int(1)), static_cast<Oid>(q.Int(2)), kContactsDatabaseOid});
    if (last) *last = q.Int(0);
  }
  Exec("COMMIT");
  return out;
}

}  // namespace pim
