#pragma once
// The registry (HKEY_LOCAL_MACHINE) on SQLite at $KALUMO_HOME/registry.db.
// Key names are compared without case; values are typed (string, DWORD,
// binary); keys and values enumerate in creation order; every call goes to
// the database, so other processes see changes at once.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Text.h"

namespace platform {

enum class RegType : uint32_t { String = 1, Binary = 3, Dword = 4 };

enum class RegResult { Ok, NotFound, WrongType, Failed };

class Registry {
 public:
  using KeyId = int64_t;  // 0 never names a key

  // The process's registry, opened on first use ($KALUMO_HOME/registry.db).
  static Registry& Instance();
  // Closes the database (tests: the next Instance() reopens, honouring a new
  // KALUMO_HOME).
  static void Reset();
  // Opens the database when it is not open and checks it: false when it
  // cannot be opened or its content is damaged.
  [[nodiscard]] bool IsReadable();
  // A store the program sets aside at its start: unreadable, or a file cut
  // to nothing (SQLite would take it for a new, empty store). Checked
  // before the store is opened.
  [[nodiscard]] static bool IsDamaged();
  // Whether a write is on the disk when it returns (the default). Off, a
  // write may be lost to a power cut but never damages the store (its
  // write-ahead log); the next synced write or the close puts it there.
  void SetWritesSynced(bool synced);

  // Keys: path relative to HKEY_LOCAL_MACHINE, "\" separated.
  [[nodiscard]] std::optional<KeyId> OpenKey(WStringView path);
  [[nodiscard]] std::optional<KeyId> CreateKey(WStringView path);  // opens or creates
  [[nodiscard]] bool KeyExists(WStringView path);
  [[nodiscard]] bool DeleteKey(WStringView path);  // recursive; false when missing
  // Sub-key names (as created) in creation order; nullopt for a key that no
  // longer exists.
  [[nodiscard]] std::optional<std::vector<WString>> SubKeyNames(KeyId key);

  // Values. Names are compared without case; an empty name is the default.
  [[nodiscard]] RegResult SetValue(KeyId key, WStringView name, RegType type, const std::vector<uint8_t>& data);
  [[nodiscard]] RegResult GetValue(KeyId key, WStringView name, RegType* type, std::vector<uint8_t>* data);
  [[nodiscard]] RegResult DeleteValue(KeyId key, WStringView name);
  [[nodiscard]] std::optional<std::vector<WString>> ValueNames(KeyId key);

  // Typed access. A string is stored as UTF-16LE with its terminator.
  [[nodiscard]] RegResult SetString(KeyId key, WStringView name, WStringView text);
  // Sets these string values of the key in one transaction (one sync of
  // the log): all of them or, on a failure, none.
  [[nodiscard]] RegResult SetStrings(KeyId key, const std::vector<std::pair<WString, WString>>& values);
  [[nodiscard]] RegResult GetString(KeyId key, WStringView name, WString* text);
  [[nodiscard]] RegResult SetDword(KeyId key, WStringView name, uint32_t value);
  [[nodiscard]] RegResult GetDword(KeyId key, WStringView name, uint32_t* value);

  // Deletes the key (with its sub-keys) and creates it anew holding these
  // string values in order, in one transaction: when any step fails the
  // key stays as it was.
  [[nodiscard]] bool ReplaceKeyWithStrings(WStringView path, const std::vector<std::pair<WString, WString>>& values);

  ~Registry();

 private:
  Registry();
  struct Impl;
  Impl* impl_;
};

}  // namespace platform
