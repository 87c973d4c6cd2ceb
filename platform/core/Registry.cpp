#include "platform/core/Registry.h"

#include <filesystem>
#include <mutex>
#include <sqlite3.h>

#include "platform/core/Debug.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

namespace platform {

namespace {

constexpr Registry::KeyId kRootKey = 1;

std::string Folded(WStringView s) { return Utf16ToUtf8(ToLower(s)); }

std::vector<WString> SplitKeyPath(WStringView path) {
  std::vector<WString> parts;
  WString cur;
  for (char16_t c : path) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

}  // namespace

struct Registry::Impl {
  std::mutex m;
  sqlite3* db = nullptr;
  bool synced = true;

  void ApplySync() { sqlite3_exec(db, synced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); }
  // Sets one value of a live key, under the lock.
  RegResult Write(KeyId key, WStringView name, RegType type, const std::vector<uint8_t>& data);

  bool Ensure() {
    if (db) return true;
    std::string path = KalumoHome() + "/registry.db";
    if (!PrepareStoreFile(path) ||
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
      DebugOutput("registry: cannot open " + path + "\n");
      sqlite3_close(db);
      db = nullptr;
      return false;
    }
    sqlite3_busy_timeout(db, 10000);
    ApplySync();
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
        " name TEXT NOT NULL, folded TEXT NOT NULL, UNIQUE(parent, folded));"
        "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
        " name TEXT NOT NULL, folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB, UNIQUE(key, folded));"
        "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES(1, 0, '', '');";
    if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
      DebugOutput(std::string("registry: ") + sqlite3_errmsg(db) + "\n");
      sqlite3_close(db);
      db = nullptr;
      return false;
    }
    return true;
  }

  void Close() {
    if (db) sqlite3_close(db);
    db = nullptr;
  }

  // A prepared statement that finalizes itself.
  struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
    void Bind(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
    void Bind(int i, const std::string& t) { sqlite3_bind_text(s, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT); }
    void BindBlob(int i, const std::vector<uint8_t>& d) {
      sqlite3_bind_blob(s, i, d.empty() ? "" : reinterpret_cast<const void*>(d.data()), static_cast<int>(d.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(s); }
  };

  bool KeyAlive(KeyId key) {
    Stmt q(db, "SELECT 1 FROM keys WHERE id=?");
    if (!q) return false;
    q.Bind(1, key);
    return q.Step() == SQLITE_ROW;
  }

  std::optional<KeyId> Child(KeyId parent, const WString& name, bool create) {
    {
      Stmt q(db, "SELECT id FROM keys WHERE parent=? AND folded=?");
      if (!q) return std::nullopt;
      q.Bind(1, parent);
      q.Bind(2, Folded(name));
      if (q.Step() == SQLITE_ROW) return sqlite3_column_int64(q.s, 0);
    }
    if (!create) return std::nullopt;
    Stmt ins(db, "INSERT INTO keys(parent, name, folded) VALUES(?,?,?)");
    if (!ins) return std::nullopt;
    ins.Bind(1, parent);
    ins.Bind(2, Utf16ToUtf8(name));
    ins.Bind(3, Folded(name));
    if (ins.Step() != SQLITE_DONE) return std::nullopt;
    return sqlite3_last_insert_rowid(db);
  }

  std::optional<KeyId> Walk(WStringView path, bool create) {
    if (!Ensure()) return std::nullopt;
    if (create) sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::optional<KeyId> cur = kRootKey;
    for (const auto& part : SplitKeyPath(path)) {
      cur = Child(*cur, part, create);
      if (!cur) break;
    }
    if (create) sqlite3_exec(db, cur ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return cur;
  }

  void DeleteTree(KeyId key) {
    std::vector<KeyId> children;
    {
      Stmt q(db, "SELECT id FROM keys WHERE parent=?");
      q.Bind(1, key);
      while (q.Step() == SQLITE_ROW) children.push_back(sqlite3_column_int64(q.s, 0));
    }
    for (KeyId c : children) DeleteTree(c);
    Stmt dv(db, "DELETE FROM vals WHERE key=?");
    dv.Bind(1, key);
    dv.Step();
    Stmt dk(db, "DELETE FROM keys WHERE id=?");
    dk.Bind(1, key);
    dk.Step();
  }

  std::optional<std::vector<WString>> Names(const char* sql, KeyId key) {
    if (!Ensure() || !KeyAlive(key)) return std::nullopt;
    Stmt q(db, sql);
    if (!q) return std::nullopt;
    q.Bind(1, key);
    std::vector<WString> names;
    while (q.Step() == SQLITE_ROW) names.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0))));
    return names;
  }
};

Registry::Registry() : impl_(new Impl) {}
Registry::~Registry() {
  impl_->Close();
  delete impl_;
}

Registry& Registry::Instance() {
  static Registry registry;
  return registry;
}

void Registry::Reset() {
  auto& r = Instance();
  std::lock_guard<std::mutex> lock(r.impl_->m);
  r.impl_->Close();
}

void Registry::SetWritesSynced(bool synced) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->synced = synced;
  if (impl_->db) impl_->ApplySync();
}

bool Registry::IsDamaged() {
  const std::string store = KalumoHome() + "/registry.db";
  auto sizeOf = [](const std::string& path) {
    std::error_code e;
    auto n = std::filesystem::file_size(path, e);
    return e ? -1 : static_cast<long long>(n);
  };
  if (sizeOf(store) == 0 && sizeOf(store + "-wal") <= 0) return true;
  return !Instance().IsReadable();
}

bool Registry::IsReadable() {
  std::lock_guard<std::mutex> lock(impl_->m);
  if (!impl_->Ensure()) return false;
  Impl::Stmt check(impl_->db, "PRAGMA quick_check");
  if (!check || check.Step() != SQLITE_ROW) return false;
  const unsigned char* answer = sqlite3_column_text(check.s, 0);
  return answer && std::string(reinterpret_cast<const char*>(answer)) == "ok";
}

std::optional<Registry::KeyId> Registry::OpenKey(WStringView path) {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->Walk(path, false);
}

std::optional<Registry::KeyId> Registry::CreateKey(WStringView path) {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->Walk(path, true);
}

bool Registry::KeyExists(WStringView path) { return OpenKey(path).has_value(); }

bool Registry::DeleteKey(WStringView path) {
  std::lock_guard<std::mutex> lock(impl_->m);
  if (SplitKeyPath(path).empty()) return false;  // the root stays
  auto key = impl_->Walk(path, false);
  if (!key) return false;
  sqlite3_exec(impl_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  impl_->DeleteTree(*key);
  return sqlite3_exec(impl_->db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<std::vector<WString>> Registry::SubKeyNames(KeyId key) {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->Names("SELECT name FROM keys WHERE parent=? ORDER BY id", key);
}

std::optional<std::vector<WString>> Registry::ValueNames(KeyId key) {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->Names("SELECT name FROM vals WHERE key=? ORDER BY id", key);
}

RegResult Registry::SetValue(KeyId key, WStringView name, RegType type, const std::vector<uint8_t>& data) {
  std::lock_guard<std::mutex> lock(impl_->m);
  if (!impl_->Ensure()) return RegResult::Failed;
  if (!impl_->KeyAlive(key)) return RegResult::NotFound;
  return impl_->Write(key, name, type, data);
}

RegResult Registry::Impl::Write(KeyId key, WStringView name, RegType type, const std::vector<uint8_t>& data) {
  // A value written as it stands is left alone: a commit is a sync of the
  // log, and the program's start writes back much of what it read.
  {
    Impl::Stmt q(db, "SELECT 1 FROM vals WHERE key=? AND folded=? AND name=? AND type=? AND data=?");
    if (!q) return RegResult::Failed;
    q.Bind(1, key);
    q.Bind(2, Folded(name));
    q.Bind(3, Utf16ToUtf8(name));
    q.Bind(4, static_cast<int64_t>(type));
    q.BindBlob(5, data);
    if (q.Step() == SQLITE_ROW) return RegResult::Ok;
  }
  // An existing value keeps its place in the enumeration.
  Impl::Stmt up(db, "UPDATE vals SET type=?, data=?, name=? WHERE key=? AND folded=?");
  if (!up) return RegResult::Failed;
  up.Bind(1, static_cast<int64_t>(type));
  up.BindBlob(2, data);
  up.Bind(3, Utf16ToUtf8(name));
  up.Bind(4, key);
  up.Bind(5, Folded(name));
  if (up.Step() != SQLITE_DONE) return RegResult::Failed;
  if (sqlite3_changes(db) > 0) return RegResult::Ok;
  Impl::Stmt ins(db, "INSERT INTO vals(key, name, folded, type, data) VALUES(?,?,?,?,?)");
  if (!ins) return RegResult::Failed;
  ins.Bind(1, key);
  ins.Bind(2, Utf16ToUtf8(name));
  ins.Bind(3, Folded(name));
  ins.Bind(4, static_cast<int64_t>(type));
  ins.BindBlob(5, data);
  return ins.Step() == SQLITE_DONE ? RegResult::Ok : RegResult::Failed;
}

RegResult Registry::GetValue(KeyId key, WStringView name, RegType* type, std::vector<uint8_t>* data) {
  std::lock_guard<std::mutex> lock(impl_->m);
  if (!impl_->Ensure()) return RegResult::Failed;
  Impl::Stmt q(impl_->db, "SELECT type, data FROM vals WHERE key=? AND folded=?");
  if (!q) return RegResult::Failed;
  q.Bind(1, key);
  q.Bind(2, Folded(name));
  if (q.Step() != SQLITE_ROW) return RegResult::NotFound;
  if (type) *type = static_cast<RegType>(sqlite3_column_int64(q.s, 0));
  if (data) {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(q.s, 1));
    int n = sqlite3_column_bytes(q.s, 1);
    data->assign(p, p + (p ? n : 0));
  }
  return RegResult::Ok;
}

RegResult Registry::DeleteValue(KeyId key, WStringView name) {
  std::lock_guard<std::mutex> lock(impl_->m);
  if (!impl_->Ensure()) return RegResult::Failed;
  Impl::Stmt d(impl_->db, "DELETE FROM vals WHERE key=? AND folded=?");
  if (!d) return RegResult::Failed;
  d.Bind(1, key);
  d.Bind(2, Folded(name));
  if (d.Step() != SQLITE_DONE) return RegResult::Failed;
  return sqlite3_changes(impl_->db) > 0 ? RegResult::Ok : RegResult::NotFound;
}

namespace {

std::vector<uint8_t> StringData(WStringView text) {
  std::vector<uint8_t> data;
  data.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    data.push_back(static_cast<uint8_t>(c));
    data.push_back(static_cast<uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

}  // namespace

bool Registry::ReplaceKeyWithStrings(WStringView path, const std::vector<std::pair<WString, WString>>& values) {
  std::lock_guard<std::mutex> lock(impl_->m);
  if (SplitKeyPath(path).empty() || !impl_->Ensure()) return false;
  sqlite3* db = impl_->db;
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  auto fail = [db] {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  std::optional<KeyId> key = kRootKey;
  for (const auto& part : SplitKeyPath(path)) {
    key = impl_->Child(*key, part, false);
    if (!key) break;
  }
  if (key) impl_->DeleteTree(*key);
  key = kRootKey;
  for (const auto& part : SplitKeyPath(path)) {
    key = impl_->Child(*key, part, true);
    if (!key) return fail();
  }
  for (const auto& [name, text] : values) {
    Impl::Stmt ins(db, "INSERT INTO vals(key, name, folded, type, data) VALUES(?,?,?,?,?)");
    if (!ins) return fail();
    ins.Bind(1, *key);
    ins.Bind(2, Utf16ToUtf8(name));
    ins.Bind(3, Folded(name));
    ins.Bind(4, static_cast<int64_t>(RegType::String));
    ins.BindBlob(5, StringData(text));
    if (ins.Step() != SQLITE_DONE) return fail();
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  return true;
}

RegResult Registry::SetString(KeyId key, WStringView name, WStringView text) {
  return SetValue(key, name, RegType::String, StringData(text));
}

RegResult Registry::SetStrings(KeyId key, const std::vector<std::pair<WString, WString>>& values) {
  std::lock_guard<std::mutex> lock(impl_->m);
  if (!impl_->Ensure()) return RegResult::Failed;
  if (!impl_->KeyAlive(key)) return RegResult::NotFound;
  sqlite3* db = impl_->db;
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return RegResult::Failed;
  for (const auto& [name, text] : values) {
    if (impl_->Write(key, name, RegType::String, StringData(text)) != RegResult::Ok) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return RegResult::Failed;
    }
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return RegResult::Ok;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return RegResult::Failed;
}

RegResult Registry::GetString(KeyId key, WStringView name, WString* text) {
  RegType type;
  std::vector<uint8_t> data;
  RegResult r = GetValue(key, name, &type, &data);
  if (r != RegResult::Ok) return r;
  if (type != RegType::String) return RegResult::WrongType;
  WString t;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    t.push_back(c);
  }
  if (text) *text = t;
  return RegResult::Ok;
}

RegResult Registry::SetDword(KeyId key, WStringView name, uint32_t value) {
  std::vector<uint8_t> data(4);
  for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(value >> (8 * i));
  return SetValue(key, name, RegType::Dword, data);
}

RegResult Registry::GetDword(KeyId key, WStringView name, uint32_t* value) {
  RegType type;
  std::vector<uint8_t> data;
  RegResult r = GetValue(key, name, &type, &data);
  if (r != RegResult::Ok) return r;
  if (type != RegType::Dword || data.size() != 4) return RegResult::WrongType;
  if (value) *value = static_cast<uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) | (static_cast<uint32_t>(data[3]) << 24);
  return RegResult::Ok;
}

}  // namespace platform
