#include "app/phonebook/CLocalPhonebook.h"

#include <vector>

namespace {

CPhonebookItem* AsItem(CLocalItem* item) { return item ? dynamic_cast<CPhonebookItem*>(item->GetObject()) : nullptr; }

LocationKey KeyOf(int32_t memory, int32_t location) {
  if (memory != MEMORY_PHONE && memory != MEMORY_SIM) memory = MEMORY_CONTACT_LIST;
  return {memory, location};
}

LocationKey KeyOf(CPhonebookItem* item) { return KeyOf(item->m_entry.GetMemory(), item->m_entry.GetLocation()); }

void Unlist(std::vector<CPhonebookItem*>& bucket, CPhonebookItem* item) {
  for (size_t i = 0; i < bucket.size(); ++i) {
    if (bucket[i] != item) continue;
    bucket[i] = bucket.back();
    bucket.pop_back();
    return;
  }
}

void Lower(std::map<int64_t, int32_t>& counts, int64_t location) {
  auto at = counts.find(location);
  if (at != counts.end() && --at->second == 0) counts.erase(at);
}

}  // namespace

void CLocalPhonebook::File(CPhonebookItem* item, Slot& slot) {
  slot.key = KeyOf(item);
  slot.memory = item->m_entry.GetMemory();
  const char16_t* luid = item->m_entry.GetLuid();
  slot.luid = luid ? luid : u"";
  slot.live = !item->GetFlag(ITEM_DELETED);
  m_byKey[slot.key].push_back(item);
  if (!slot.luid.empty()) m_byLuid[slot.luid].push_back(item);
  MemoryLocations& locations = m_locations[slot.memory];
  ++locations.held[slot.key.location];
  if (slot.live) ++locations.live[slot.key.location];
}

void CLocalPhonebook::Unfile(CPhonebookItem* item, const Slot& slot) {
  if (auto at = m_byKey.find(slot.key); at != m_byKey.end()) {
    Unlist(at->second, item);
    if (at->second.empty()) m_byKey.erase(at);
  }
  if (!slot.luid.empty()) {
    if (auto at = m_byLuid.find(slot.luid); at != m_byLuid.end()) {
      Unlist(at->second, item);
      if (at->second.empty()) m_byLuid.erase(at);
    }
  }
  MemoryLocations& locations = m_locations[slot.memory];
  const int64_t location = slot.key.location;
  Lower(locations.held, location);
  if (slot.live) FreeLive(locations, location);
}

void CLocalPhonebook::FreeLive(MemoryLocations& locations, int64_t location) {
  Lower(locations.live, location);
  if (!locations.live.count(location) && location >= locations.hintFirst && location < locations.hintNext)
    locations.hintNext = location;
}

void CLocalPhonebook::ItemKeyChanged(CPhonebookItem* item) {
  ++m_nChanges;
  auto at = m_slots.find(item);
  if (at == m_slots.end()) return;
  Slot& slot = at->second;
  const char16_t* luid = item->m_entry.GetLuid();
  if (KeyOf(item) == slot.key && item->m_entry.GetMemory() == slot.memory && slot.luid == (luid ? luid : u"")) {
    // Only the deleted flag can have changed: a delete marks entries by
    // the thousand.
    const bool live = !item->GetFlag(ITEM_DELETED);
    if (live == slot.live) return;
    MemoryLocations& locations = m_locations[slot.memory];
    const int64_t location = slot.key.location;
    slot.live = live;
    if (live) {
      ++locations.live[location];
      return;
    }
    FreeLive(locations, location);
    return;
  }
  Unfile(item, slot);
  File(item, slot);
}

void CLocalPhonebook::Append(std::unique_ptr<CPhonebookItem> item) {
  CPhonebookItem* p = item.get();
  m_items.push_back(std::move(item));
  Slot& slot = m_slots[p];
  slot.pos = std::prev(m_items.end());
  slot.order = m_nOrder++;
  File(p, slot);
  p->SetOwner(this);
}

void CLocalPhonebook::Erase(Position pos) {
  CPhonebookItem* item = pos->get();
  if (auto at = m_slots.find(item); at != m_slots.end()) {
    Unfile(item, at->second);
    m_slots.erase(at);
  }
  if (pos == m_pos) {
    ++m_pos;
    Skip();
  }
  m_items.erase(pos);
  ++m_nRemovals;
}

template <class Pick>
CPhonebookItem* CLocalPhonebook::FirstOf(const std::vector<CPhonebookItem*>* bucket, Pick pick) const {
  if (!bucket) return nullptr;
  CPhonebookItem* first = nullptr;
  uint64_t firstOrder = 0;
  for (CPhonebookItem* item : *bucket) {
    if (!pick(item)) continue;
    uint64_t order = m_slots.at(item).order;
    if (!first || order < firstOrder) first = item, firstOrder = order;
  }
  return first;
}

const std::vector<CPhonebookItem*>* CLocalPhonebook::AtKey(const LocationKey& key) const {
  auto at = m_byKey.find(key);
  return at == m_byKey.end() ? nullptr : &at->second;
}

void CLocalPhonebook::ClearMemory() {
  for (auto it = m_items.begin(); it != m_items.end();) {
    auto next = std::next(it);
    if ((*it)->m_entry.GetMemory() == m_nMemory) Erase(it);
    it = next;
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
  Append(std::unique_ptr<CPhonebookItem>(p));
}

void CLocalPhonebook::RemoveItem(CLocalItem* item) {
  auto at = m_slots.find(AsItem(item));
  if (at != m_slots.end()) Erase(at->second.pos);
}

void CLocalPhonebook::Remove(int32_t id) {
  if (CLocalItem* item = FindById(id)) RemoveItem(item);
}

CLocalItem* CLocalPhonebook::Create(int32_t id) {
  auto item = std::make_unique<CPhonebookItem>();
  item->SetId(id);
  CPhonebookItem* p = item.get();
  Append(std::move(item));
  return p;
}

CLocalItem* CLocalPhonebook::FindById(int32_t id) {
  return FirstOf(AtKey(SplitLocationId(id)), [](CPhonebookItem*) { return true; });
}

CPhonebookItem* CLocalPhonebook::FindAt(int32_t memory, int32_t location) const {
  const auto* bucket = AtKey(KeyOf(memory, location));
  if (CPhonebookItem* live = FirstOf(bucket, [](CPhonebookItem* item) { return !item->GetFlag(ITEM_DELETED); }))
    return live;
  return FirstOf(bucket, [](CPhonebookItem*) { return true; });
}

CLocalItem* CLocalPhonebook::FindByLuid(const LuidKey* key) {
  if (!key || key->text.empty()) return nullptr;
  auto at = m_byLuid.find(key->text);
  return at == m_byLuid.end() ? nullptr : FirstOf(&at->second, [](CPhonebookItem*) { return true; });
}

int32_t CLocalPhonebook::FreeLocation(int32_t memory, int32_t first, int32_t last) {
  if (last < first) return -1;
  MemoryLocations& locations = m_locations[memory];
  int64_t candidate = first;
  if (locations.hintFirst == first && locations.hintNext > candidate) candidate = locations.hintNext;
  for (auto it = locations.live.lower_bound(candidate); it != locations.live.end() && it->first == candidate; ++it)
    ++candidate;
  locations.hintFirst = first;
  locations.hintNext = candidate;
  return candidate <= last ? static_cast<int32_t>(candidate) : -1;
}

int32_t CLocalPhonebook::GetFreeId() {
  int32_t first = 0, last = 0;
  GetRange(m_nMemory, first, last);
  int32_t location = FreeLocation(m_nMemory, first, last);
  return location < 0 ? -1 : MakeLocationId(location, m_nMemory);
}

int32_t CLocalPhonebook::GetUnheldId(const std::function<bool(int32_t)>& usable,
                                     const std::function<bool(CLocalItem*)>& freed) {
  int32_t first = 0, last = 0;
  GetRange(m_nMemory, first, last);
  const MemoryLocations& locations = m_locations[m_nMemory];
  auto held = locations.held.lower_bound(first);
  for (int64_t location = first; location <= last; ++location) {
    while (held != locations.held.end() && held->first < location) ++held;
    if (held != locations.held.end() && held->first == location) {
      if (!freed) continue;
      const auto* bucket = AtKey(KeyOf(m_nMemory, static_cast<int32_t>(location)));
      const int32_t memory = m_nMemory;
      if (FirstOf(bucket, [&](CPhonebookItem* item) { return item->m_entry.GetMemory() == memory && !freed(item); }))
        continue;
    }
    int32_t id = MakeLocationId(static_cast<int32_t>(location), m_nMemory);
    if (!usable || usable(id)) return id;
  }
  return -1;
}

int32_t CLocalPhonebook::GetParkingId() {
  if (m_nMemory != MEMORY_PHONE && m_nMemory != MEMORY_SIM) return -1;
  int32_t first = 0, last = 0;
  GetRange(m_nMemory, first, last);
  const MemoryLocations& locations = m_locations[m_nMemory];
  int64_t location = int64_t{last} + 1;
  for (auto it = locations.held.lower_bound(location); it != locations.held.end() && it->first == location; ++it)
    ++location;
  return location <= 0xFFFF ? MakeLocationId(static_cast<int32_t>(location), m_nMemory) : -1;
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
  int32_t location = item->m_entry.GetLocation();
  // A phone or SIM entry outside the ranges known now is kept: the ranges
  // may be stale, and the entry is the user's data.
  if ((memory == MEMORY_PHONE || memory == MEMORY_SIM) && (location < 0 || location > 0xFFFF)) return false;
  if (memory != MEMORY_PHONE && memory != MEMORY_SIM && !IsInRange(memory, location)) {
    // Its plain id would read as a phone or SIM location.
    int32_t free = FreeLocation(memory, 0, kLastContactListLocation);
    if (free < 0) return false;
    item->m_entry.SetLocation(free);
  }
  Add(item);
  return true;
}

void CLocalPhonebook::DeleteAll() {
  m_items.clear();
  m_slots.clear();
  m_byKey.clear();
  m_byLuid.clear();
  m_locations.clear();
  ++m_nRemovals;
  m_pos = m_items.end();
}
