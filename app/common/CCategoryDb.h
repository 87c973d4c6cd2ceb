#pragma once
// The categories list of the contact store, read record by record for the
// category filters; every record also goes to the debug output.
#include <vector>

#include "platform/core/Text.h"
#include "platform/pim/ContactStore.h"

class CCategoryDb {
 public:
  CCategoryDb();
  ~CCategoryDb();
  CCategoryDb(const CCategoryDb&) = delete;
  CCategoryDb& operator=(const CCategoryDb&) = delete;

  bool IsOpen() const { return m_store.IsOpen(); }
  void Begin();
  // 0 when no record is left.
  int ReadNext(platform::WString& name);

 private:
  pim::ContactStore m_store;
  std::vector<platform::WString> m_records;
  size_t m_next = 0;
  bool m_bEnded = false;
};
