/*
 * Wraps a vector of name and number pairs; unusable positions are ignored or clamped, never
 * reported, and insertions and removals shift the indices behind them.
 */
#include "app/common/CNameNumberArray.h"

#include <algorithm>

int CNameNumberArray::Add(const NameNumber& item) {
  m_items.push_back(item);
  return GetSize() - 1;
}

void CNameNumberArray::SetAtGrow(int index, const NameNumber& item) {
  if (index < 0) return;
  // Index 5 in a list of 2 makes 6 elements, with 2 to 4 left empty.
  if (index >= GetSize()) m_items.resize(static_cast<size_t>(index) + 1);
  m_items[static_cast<size_t>(index)] = item;
}

void CNameNumberArray::InsertAt(int index, const NameNumber& item) {
  index = std::clamp(index, 0, GetSize());
  m_items.insert(m_items.begin() + index, item);
}

void CNameNumberArray::RemoveAt(int index) {
  if (index < 0 || index >= GetSize()) return;
  m_items.erase(m_items.begin() + index);
}

void CNameNumberArray::Append(const CNameNumberArray& other) {
  m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
}
