#pragma once
// The speed-dial entries (name and number), read from the registry when
// built and written back when destroyed.
#include <cstdint>
#include <vector>

#include "platform/core/Text.h"

class CSpeedDialList {
 public:
  static constexpr int kMaxEntries = 10;  // the dialog's limit
  struct Entry {
    platform::WString name;
    platform::WString number;
  };

  CSpeedDialList();
  ~CSpeedDialList();
  CSpeedDialList(const CSpeedDialList&) = delete;
  CSpeedDialList& operator=(const CSpeedDialList&) = delete;

  void Load();
  bool Save();
  void Add(platform::WStringView name, platform::WStringView number);
  bool Remove(int index);
  bool Replace(int index, platform::WStringView name, platform::WStringView number);
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  void SetCurrent(int index) { m_nCurrent = index; }
  // Null when the chosen index names no entry.
  const Entry* GetCurrent() const { return GetAt(m_nCurrent); }
  const Entry* GetAt(int index) const;

 private:
  std::vector<Entry> m_entries;
  int32_t m_nCurrent = 0;
};
