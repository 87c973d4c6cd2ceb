#pragma once
// The networks a "+COPS=?" search found, in the order of the reply, with the
// one the user chose.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Text.h"

class CGsmOperatorTable;

struct OperatorEntry {
  int32_t status = 0;  // 0 not known, 1 available, 2 current, 3 forbidden
  platform::WString longName;
  platform::WString shortName;
  platform::WString numericCode;
  platform::WString networkName;  // from the network table, empty when not found
  platform::WString displayText;
};

class COperatorList {
 public:
  static constexpr int kMaxEntryChars = 511;

  // Replaces the entries by those of the reply. table may be null (no names).
  void Parse(std::string_view reply, int model, const CGsmOperatorTable* table);
  // One entry from its four fields (status, long name, short name, code).
  void ParseEntry(std::string_view entry, int model, const CGsmOperatorTable* table);

  int GetCount() const { return m_nCount; }
  void SetChosen(int index) { m_nChosen = index; }
  int GetChosen() const { return m_nChosen; }
  const OperatorEntry* GetChosenEntry() const;
  const std::vector<OperatorEntry>& Entries() const { return m_entries; }

 private:
  int32_t m_nCount = 0;
  int32_t m_nChosen = -1;
  std::vector<OperatorEntry> m_entries;
};
