#include "platform/pim/ContactStore.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>

#include "platform/core/Debug.h"
#include "platform/core/DevicePath.h"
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
  bool Row() { return s_ && sqlite3_step(s_) == SQLITE_ROW; }
  bool Done() { return s_ && sqlite3_step(s_) == SQLITE_DONE; }
  void Reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }
  WString Text(int col) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return t ? platform::Utf8ToUtf16(t) : WString();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

std::string Folded(WStringView s) { return platform::Utf16ToUtf8(platform::ToLower(s)); }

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
    open_ = false;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

 private:
  sqlite3* db_;
  bool open_ = false;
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

void ContactItem::SetById(uint32_t id, WStringView value) {
  if (value.empty())
    values_.erase(id);
  else
    values_[id] = WString(value);
}

const WString* ContactRecord::Find(uint32_t id) const {
  for (const auto& p : properties)
    if (p.id == id) return &p.text;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Store

std::string ContactStore::DefaultPath() { return platform::KalumoHome() + "/contacts.db"; }

ContactStore::~ContactStore() { Close(); }

bool ContactStore::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
  platform::DebugOutput(std::string("contacts: ") + (err ? err : "error") + "\n");
  sqlite3_free(err);
  return false;
}

bool ContactStore::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  if (db_) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  path_ = path;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    platform::DebugOutput("contacts: cannot open " + path + "\n");
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 10000);
  // AUTOINCREMENT keeps object ids from being reused after a deletion. A
  // rollback journal, not a write-ahead log: its deletion marks each commit
  // for the change watchers of other processes.
  const char* schema =
      "PRAGMA journal_mode=DELETE;"
      "PRAGMA foreign_keys=ON;"
      "BEGIN IMMEDIATE;"
      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS contact(oid INTEGER PRIMARY KEY AUTOINCREMENT);"
      "CREATE TABLE IF NOT EXISTS property(oid INTEGER NOT NULL REFERENCES contact(oid) ON DELETE CASCADE,"
      " id INTEGER NOT NULL, value TEXT NOT NULL, folded TEXT NOT NULL, PRIMARY KEY(oid, id));"
      "CREATE INDEX IF NOT EXISTS property_sort ON property(id, folded);"
      "CREATE TABLE IF NOT EXISTS category(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE);"
      "CREATE TABLE IF NOT EXISTS contact_category(oid INTEGER NOT NULL REFERENCES contact(oid) ON DELETE CASCADE,"
      " category INTEGER NOT NULL REFERENCES category(id), position INTEGER NOT NULL, PRIMARY KEY(oid, category));"
      "CREATE TABLE IF NOT EXISTS change_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, code INTEGER NOT NULL,"
      " oid INTEGER NOT NULL);"
      "COMMIT;";
  if (!Exec(schema)) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  Statement stamp(db_, "INSERT OR IGNORE INTO meta(key, value) VALUES('modified', ?)");
  stamp.Bind(1, static_cast<int64_t>(FileTimeNow()));
  stamp.Done();
  return true;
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
  if (!db_) return out;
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
  while (q.Row()) out.push_back(static_cast<Oid>(q.Int(0)));
  return out;
}

bool ContactStore::GetContact(Oid oid, ContactItem& out) {
  std::lock_guard<std::mutex> lock(m_);
  if (!db_) return false;
  {
    Statement q(db_, "SELECT 1 FROM contact WHERE oid = ?");
    q.Bind(1, oid);
    if (!q.Row()) return false;
  }
  out = ContactItem();
  out.oid = oid;
  Statement q(db_, "SELECT id, value FROM property WHERE oid = ?");
  q.Bind(1, oid);
  while (q.Row()) out.SetById(static_cast<uint32_t>(q.Int(0)), q.Text(1));
  Statement c(db_,
              "SELECT k.name FROM contact_category cc JOIN category k ON k.id = cc.category"
              " WHERE cc.oid = ? ORDER BY cc.position");
  c.Bind(1, oid);
  while (c.Row()) out.categories.push_back(c.Text(0));
  return true;
}

bool ContactStore::WriteItem(const ContactItem& item, Oid oid) {
  Statement del(db_, "DELETE FROM property WHERE oid = ?");
  del.Bind(1, oid);
  if (!del.Done()) return false;
  Statement ins(db_, "INSERT INTO property(oid, id, value, folded) VALUES(?, ?, ?, ?)");
  for (const auto& [id, value] : item.Values()) {
    ins.Reset();
    ins.Bind(1, oid);
    ins.Bind(2, static_cast<int64_t>(id));
    ins.Bind(3, value);
    ins.Bind(4, Folded(value));
    if (!ins.Done()) return false;
  }
  Statement delCat(db_, "DELETE FROM contact_category WHERE oid = ?");
  delCat.Bind(1, oid);
  if (!delCat.Done()) return false;
  Statement addCat(db_, "INSERT OR IGNORE INTO category(name) VALUES(?)");
  Statement link(db_,
                 "INSERT OR IGNORE INTO contact_category(oid, category, position)"
                 " SELECT ?, id, ? FROM category WHERE name = ?");
  int position = 0;
  for (const auto& name : item.categories) {
    if (!ValidCategoryName(name)) continue;
    addCat.Reset();
    addCat.Bind(1, name);
    if (!addCat.Done()) return false;
    link.Reset();
    link.Bind(1, oid);
    link.Bind(2, position++);
    link.Bind(3, name);
    if (!link.Done()) return false;
  }
  return true;
}

bool ContactStore::LogChange(uint32_t code, Oid oid) {
  Statement log(db_, "INSERT INTO change_log(code, oid) VALUES(?, ?)");
  log.Bind(1, code);
  log.Bind(2, oid);
  if (!log.Done()) return false;
  Statement prune(db_, "DELETE FROM change_log WHERE seq <= ?");
  prune.Bind(1, sqlite3_last_insert_rowid(db_) - kChangeLogRows);
  if (!prune.Done()) return false;
  // Strictly increasing even when two changes fall into one clock tick or
  // the wall clock went back.
  Statement stamp(db_, "UPDATE meta SET value = max(value + 1, ?) WHERE key = 'modified'");
  stamp.Bind(1, static_cast<int64_t>(FileTimeNow()));
  return stamp.Done();
}

Oid ContactStore::CreateContact(const ContactItem& item) {
  std::lock_guard<std::mutex> lock(m_);
  if (!db_) return 0;
  Transaction t(db_);
  if (!t.IsOpen()) return 0;
  Statement ins(db_, "INSERT INTO contact DEFAULT VALUES");
  if (!ins.Done()) return 0;
  int64_t rowid = sqlite3_last_insert_rowid(db_);
  if (rowid <= 0 || rowid > INT32_MAX) return 0;
  Oid oid = static_cast<Oid>(rowid);
  if (!WriteItem(item, oid) || !LogChange(kRecordCreated, oid) || !t.Commit()) return 0;
  return oid;
}

bool ContactStore::UpdateContact(const ContactItem& item) {
  std::lock_guard<std::mutex> lock(m_);
  if (!db_ || item.oid <= 0) return false;
  Transaction t(db_);
  if (!t.IsOpen()) return false;
  {
    Statement q(db_, "SELECT 1 FROM contact WHERE oid = ?");
    q.Bind(1, item.oid);
    if (!q.Row()) return false;
  }
  return WriteItem(item, item.oid) && LogChange(kRecordChanged, item.oid) && t.Commit();
}

bool ContactStore::DeleteContact(Oid oid) {
  std::lock_guard<std::mutex> lock(m_);
  if (!db_) return false;
  Transaction t(db_);
  if (!t.IsOpen()) return false;
  Statement del(db_, "DELETE FROM contact WHERE oid = ?");
  del.Bind(1, oid);
  if (!del.Done() || sqlite3_changes(db_) == 0) return false;
  return LogChange(kRecordDeleted, oid) && t.Commit();
}

std::vector<Oid> ContactStore::RecordOids() {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<Oid> out;
  if (!db_) return out;
  Statement q(db_, "SELECT oid FROM contact ORDER BY oid");
  while (q.Row()) out.push_back(static_cast<Oid>(q.Int(0)));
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
  std::vector<WString> out;
  if (!db_) return out;
  Statement q(db_, "SELECT name FROM category ORDER BY id");
  while (q.Row()) out.push_back(q.Text(0));
  return out;
}

bool ContactStore::AddCategory(WStringView name) {
  std::lock_guard<std::mutex> lock(m_);
  if (!db_ || !ValidCategoryName(name)) return false;
  Statement ins(db_, "INSERT OR IGNORE INTO category(name) VALUES(?)");
  ins.Bind(1, name);
  return ins.Done();
}

uint64_t ContactStore::ModificationStamp() {
  std::lock_guard<std::mutex> lock(m_);
  if (!db_) return 0;
  Statement q(db_, "SELECT value FROM meta WHERE key = 'modified'");
  return q.Row() ? static_cast<uint64_t>(q.Int(0)) : 0;
}

int64_t ContactStore::LastChangeSeq() {
  std::lock_guard<std::mutex> lock(m_);
  if (!db_) return 0;
  Statement q(db_, "SELECT ifnull(max(seq), 0) FROM change_log");
  return q.Row() ? q.Int(0) : 0;
}

std::vector<ChangeNotice> ContactStore::ChangesSince(int64_t seq, int64_t* last, bool* lost) {
  std::lock_guard<std::mutex> lock(m_);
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
