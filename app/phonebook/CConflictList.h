#pragma once
// The conflicts of one run: at most kMaxConflicts local items, each marked
// undecided as it enters.
#include <cstdint>

#include "app/phonebook/CSyncItem.h"

class CConflictList {
 public:
  static constexpr int32_t kMaxConflicts = 100;

  virtual ~CConflictList() = default;
  virtual void Reset();
  // Ignores null and every item beyond the limit (counted as unlisted).
  virtual void Add(CLocalItem* item);
  // The count; the cursor back to the first item.
  virtual int32_t Rewind();
  // Null once the cursor reaches the count.
  virtual CLocalItem* Next();

  // Conflicts that found no room since the last Reset.
  int32_t GetUnlisted() const { return m_nUnlisted; }

 private:
  int32_t m_nCursor = 0;
  int32_t m_nCount = 0;
  CLocalItem* m_items[kMaxConflicts] = {};
  int32_t m_nUnlisted = 0;
};
