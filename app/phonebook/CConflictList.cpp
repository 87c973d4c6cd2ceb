#include "app/phonebook/CConflictList.h"

void CConflictList::Reset() {
  m_nCount = 0;
  m_nCursor = 0;
  m_nUnlisted = 0;
}

void CConflictList::Add(CLocalItem* item) {
  if (!item) return;
  if (m_nCount >= kMaxConflicts) {
    ++m_nUnlisted;
    return;
  }
  m_items[m_nCount++] = item;
  item->SetFlag(ITEM_CONFLICT_CHOICE, CONFLICT_UNDECIDED);
}

int32_t CConflictList::Rewind() {
  m_nCursor = 0;
  return m_nCount;
}

CLocalItem* CConflictList::Next() { return m_nCursor < m_nCount ? m_items[m_nCursor++] : nullptr; }
