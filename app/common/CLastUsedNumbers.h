#pragma once
// The 20 numbers last used for a call, a message or a picture, most recent
// first, kept in the registry. The dialer, the Write SMS dialog and the send
// dialogs each hold an instance; the registry list is the one owner: every
// change re-reads it and writes it back at once, so an instance never writes
// a stale copy over another's changes.
#include <array>
#include <cstdint>
#include <vector>

#include "app/common/CNameNumberArray.h"
#include "platform/core/Text.h"

namespace ui {
class ComboBox;
}

class CLastUsedNumbers {
 public:
  static constexpr int kCapacity = 20;
  static constexpr const char16_t* kDefaultKey = u"Software\\KELTO\\Vintrel\\LastUsed";

  explicit CLastUsedNumbers(const char16_t* key = kDefaultKey);
  ~CLastUsedNumbers();
  CLastUsedNumbers(const CLastUsedNumbers&) = delete;
  CLastUsedNumbers& operator=(const CLastUsedNumbers&) = delete;

  // Reads the registry list (again, when read before).
  void Load();
  // Writes the list; only once it was read.
  bool Save();
  // name may be null. Moves a known number to the front with its stored
  // name; a new number goes first and the oldest falls off a full list.
  void Add(const char16_t* name, const char16_t* number);
  // Adds each recipient as Add does, in order, reading and writing the
  // list once.
  void AddAll(const CNameNumberArray& recipients);

  int FillComboBox(ui::ComboBox& combo);
  int FillStringArray(std::vector<platform::WString>& out);
  // "name(number)", or the number alone when the name is empty or is the number.
  platform::WString GetItemText(int i) const;

  int GetCount() const { return m_nCount; }
  const platform::WString& GetName(int i) const;
  const platform::WString& GetNumber(int i) const;
  void SetCurrent(int i) { m_nCurrent = i; }
  int GetCurrent() const { return m_nCurrent; }

 private:
  // Add on the list in memory.
  void Put(const char16_t* name, const char16_t* number);

  struct Pair {
    platform::WString name;
    platform::WString number;
  };
  char16_t m_szKey[260] = {};
  int32_t m_nCurrent = 0;
  int32_t m_bLoaded = 0;
  int32_t m_nCount = 0;
  int32_t m_nCapacity = kCapacity;
  std::array<Pair, kCapacity> m_pairs;
};
