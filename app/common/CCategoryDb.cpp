#include "app/common/CCategoryDb.h"

#include "platform/core/Debug.h"

// The store is created when missing, so an open failure is none of the
// handheld's reported errors: it stays silent (and the list empty).
CCategoryDb::CCategoryDb() { m_store.Open(pim::ContactStore::DefaultPath()); }

CCategoryDb::~CCategoryDb() { m_store.Close(); }

void CCategoryDb::Begin() {
  m_records = m_store.Categories();
  m_next = 0;
  m_bEnded = false;
}

int CCategoryDb::ReadNext(platform::WString& name) {
  if (m_next >= m_records.size()) {
    if (!m_bEnded) {
      m_bEnded = true;
      platform::DebugOutput(u"End Database\n");
      platform::DebugOutput(platform::FormatText(u"%d record(s) exported.\r\n", static_cast<int>(m_records.size())));
    }
    return 0;
  }
  name = m_records[m_next++];
  platform::DebugOutput(u"Record :\n");
  platform::DebugOutput(platform::FormatText(u"Field : %X : %s\n", 0x4001u, name.c_str()));
  platform::DebugOutput(u"End\n");
  return 1;
}
