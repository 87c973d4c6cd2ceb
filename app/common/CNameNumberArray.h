#pragma once
// Recipients as they travel between the pages, the frame and the message
// dialogs: an ordered, growable list of name and number pairs.
#include <cstddef>
#include <vector>

#include "app/common/NameNumber.h"

class CNameNumberArray {
 public:
  int GetSize() const { return static_cast<int>(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  // index must lie in 0 .. GetSize() - 1.
  const NameNumber& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
  NameNumber& ElementAt(int index) { return m_items.at(static_cast<size_t>(index)); }
  const NameNumber& operator[](int index) const { return GetAt(index); }

  // Appends; returns the new element's index.
  int Add(const NameNumber& item);
  // Sets the element at index; an index at or past the end first grows
  // the list to index + 1 (with empty pairs). A negative index is ignored.
  void SetAtGrow(int index, const NameNumber& item);
  void InsertAt(int index, const NameNumber& item);  // index clamped to 0 .. GetSize()
  void RemoveAt(int index);                          // out of range: nothing
  void RemoveAll() { m_items.clear(); }
  void Append(const CNameNumberArray& other);

  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }
  bool operator==(const CNameNumberArray&) const = default;

 private:
  std::vector<NameNumber> m_items;
};
