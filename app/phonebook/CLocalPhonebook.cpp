#include "app/phonebook/CLocalPhonebook.h"

#include <set>
#include <vector>

namespace {

CPhonebookItem* AsItem(CLocalItem* item) { return item ? dynamic_cast<CPhonebookItem*>(item->GetObject()) : nullptr; }

}  // namespace

void CLocalPhonebook::ClearMemory() {
  for (auto it = m_items.begin(); it != m_items.end();) {
    if ((*it)->m_entry.GetMemory() != m_nMemory) {
      ++it;
      continue;
    }
    if (it == m_pos) ++m_pos;
    it = m_items.erase(it);
    ++m_nRemovals;
  }
  Skip();
}

void CLocalPhonebook::Skip() {
  while (m_pos != m_items.end() && (*m_pos)->m_entry.GetMemory() != m_nMemory) ++m_pos;
}

void CLocalPhonebook::BeginEnum() {
  m_pos = m_items.begin();
  Skip();
}

bool CLocalPhonebook::AtEnd() { return m_pos == m_items.end(); }

CLocalItem* CLocalPhonebook::Next() {
  if (m_pos == m_items.end()) return nullptr;
  CPhonebookItem* item = m_pos->get();
  ++m_pos;
  Skip();
  return item;
}

void CLocalPhonebook::Add(CLocalItem* item) {
  CPhonebookItem* p = AsItem(item);
  if (!p) {
    delete item;
    return;
  }
  m_items.emplace_back(p);
}

void CLocalPhonebook::RemoveItem(CLocalItem* item) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if (it->get() != item) continue;
    if (it == m_pos) {
      ++m_pos;
      Skip();
    }
    m_items.erase(it);
    ++m_nRemovals;
    return;
  }
}

void CLocalPhonebook::Remove(int32_t id) {
  if (CLocalItem* item = FindById(id)) RemoveItem(item);
}

CLocalItem* CLocalPhonebook::Create(int32_t id) {
  auto item = std::make_unique<CPhonebookItem>();
  item->SetId(id);
  CPhonebookItem* p = item.get();
  m_items.push_back(std::move(item));
  return p;
}

CLocalItem* CLocalPhonebook::FindById(int32_t id) {
  for (auto& item : m_items)
    if (item->GetId() == id) return item.get();
  return nullptr;
}

CLocalItem* CLocalPhonebook::FindByLuid(const LuidKey* key) {
  if (!key || key->text.empty()) return nullptr;
  for (auto& item : m_items) {
    const char16_t* luid = item->m_entry.GetLuid();
    if (luid && key->text == luid) return item.get();
  }
  return nullptr;
}

int32_t CLocalPhonebook::FreeLocation(int32_t memory, int32_t first, int32_t last) const {
  if (last < first) return -1;
  std::vector<bool> used(static_cast<size_t>(last - first) + 1, false);
  for (auto& item : m_items) {
    if (item->m_entry.GetMemory() != memory || item->GetFlag(ITEM_DELETED)) continue;
    int32_t location = item->GetId() & 0xFFFF;
    if (location >= first && location <= last) used[static_cast<size_t>(location - first)] = true;
  }
  for (size_t i = 0; i < used.size(); ++i)
    if (!used[i]) return first + static_cast<int32_t>(i);
  return -1;
}

int32_t CLocalPhonebook::GetFreeId() {
  int32_t first = 0, last = kLastContactListLocation;
  if (m_nMemory == MEMORY_PHONE) {
    first = m_nPhoneFirst;
    last = m_nPhoneLast;
  } else if (m_nMemory == MEMORY_SIM) {
    first = m_nSimFirst;
    last = m_nSimLast;
  }
  int32_t location = FreeLocation(m_nMemory, first, last);
  return location < 0 ? -1 : MakeLocationId(location, m_nMemory);
}

int32_t CLocalPhonebook::GetUnheldId(const std::function<bool(int32_t)>& usable,
                                     const std::function<bool(CLocalItem*)>& freed) {
  int32_t first = 0, last = 0;
  GetRange(m_nMemory, first, last);
  if (last < first) return -1;
  std::vector<bool> held(static_cast<size_t>(last - first) + 1, false);
  for (auto& item : m_items) {
    if (item->m_entry.GetMemory() != m_nMemory || (freed && freed(item.get()))) continue;
    int32_t location = item->GetId() & 0xFFFF;
    if (location >= first && location <= last) held[static_cast<size_t>(location - first)] = true;
  }
  for (size_t i = 0; i < held.size(); ++i) {
    if (held[i]) continue;
    int32_t id = MakeLocationId(first + static_cast<int32_t>(i), m_nMemory);
    if (!usable || usable(id)) return id;
  }
  return -1;
}

int32_t CLocalPhonebook::GetParkingId() {
  if (m_nMemory != MEMORY_PHONE && m_nMemory != MEMORY_SIM) return -1;
  int32_t first = 0, last = 0;
  GetRange(m_nMemory, first, last);
  std::set<int32_t> held;
  for (auto& item : m_items)
    if (item->m_entry.GetMemory() == m_nMemory) held.insert(item->GetId() & 0xFFFF);
  for (int32_t location = last + 1; location <= 0xFFFF; ++location)
    if (!held.count(location)) return MakeLocationId(location, m_nMemory);
  return -1;
}

int CLocalPhonebook::SetRanges(int32_t phoneFirst, int32_t phoneLast, int32_t simFirst, int32_t simLast) {
  m_nPhoneFirst = phoneFirst;
  m_nPhoneLast = phoneLast;
  m_nSimFirst = simFirst;
  m_nSimLast = simLast;
  return 1;
}

void CLocalPhonebook::GetRange(int32_t memory, int32_t& first, int32_t& last) const {
  switch (memory) {
    case MEMORY_PHONE: first = m_nPhoneFirst, last = m_nPhoneLast; break;
    case MEMORY_SIM: first = m_nSimFirst, last = m_nSimLast; break;
    default: first = 0, last = kLastContactListLocation; break;
  }
}

bool CLocalPhonebook::IsInRange(int32_t memory, int32_t location) const {
  int32_t first = 0, last = 0;
  GetRange(memory, first, last);
  return location >= first && location <= last;
}

bool CLocalPhonebook::AddChecked(CPhonebookItem* item) {
  if (!item) return false;
  int32_t memory = item->m_entry.GetMemory();
  int32_t location = item->m_entry.m_nLocation;
  // A phone or SIM entry outside the ranges known now is kept: the ranges
  // may be stale, and the entry is the user's data.
  if ((memory == MEMORY_PHONE || memory == MEMORY_SIM) && (location < 0 || location > 0xFFFF)) return false;
  if (memory != MEMORY_PHONE && memory != MEMORY_SIM && !IsInRange(memory, location)) {
    // Its plain id would read as a phone or SIM location.
    int32_t free = FreeLocation(memory, 0, kLastContactListLocation);
    if (free < 0) return false;
    item->m_entry.m_nLocation = free;
  }
  Add(item);
  return true;
}

void CLocalPhonebook::DeleteAll() {
  m_items.clear();
  ++m_nRemovals;
  m_pos = m_items.end();
}
