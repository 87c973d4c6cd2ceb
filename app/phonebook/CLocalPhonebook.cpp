#include "app/phonebook/CLocalPhonebook.h"

#include <algorithm>
#include <vector>

namespace {

CPhonebookItem* AsItem(CLocalItem* item) { return item ? dynamic_cast<CPhonebookItem*>(item->GetObject()) : nullptr; }

LocationKey KeyOf(int32_t memory, int32_t location) {
  if (memory != MEMORY_PHONE && memory != MEMORY_SIM) memory = MEMORY_CONTACT_LIST;
  return {memory, location};
}

LocationKey KeyOf(CPhonebookItem* item) { return KeyOf(item->m_entry.GetMemory(), item->m_entry.GetLocation()); }

}  // namespace

void CLocalPhonebook::LocationCounts::Raise(int64_t location) {
  if (location >= 0 && location <= kLargestEntryLocation) {
    const auto at = static_cast<size_t>(location);
    if (at >= m_dense.size())
      m_dense.resize(std::min(std::max(at + 1, m_dense.size() * 2), size_t{kLargestEntryLocation} + 1), 0);
    ++m_dense[at];
    return;
  }
  ++m_other[location];
}

void CLocalPhonebook::LocationCounts::Lower(int64_t location) {
  if (location >= 0 && location <= kLargestEntryLocation) {
    const auto at = static_cast<size_t>(location);
    if (at < m_dense.size() && m_dense[at] > 0) --m_dense[at];
    return;
  }
  auto at = m_other.find(location);
  if (at != m_other.end() && --at->second == 0) m_other.erase(at);
}

bool CLocalPhonebook::LocationCounts::Has(int64_t location) const {
  if (location >= 0 && location <= kLargestEntryLocation) {
    const auto at = static_cast<size_t>(location);
    return at < m_dense.size() && m_dense[at] > 0;
  }
  return m_other.count(location) > 0;
}

CPhonebookItem::StoreSlot* CLocalPhonebook::SlotOf(CPhonebookItem* item) const {
  return item && item->m_slot.filed && item->m_pOwner == this ? &item->m_slot : nullptr;
}

CPhonebookItem** CLocalPhonebook::HeadAt(const LocationKey& key, bool grow) const {
  const int memory = key.memory == MEMORY_PHONE ? 0 : key.memory == MEMORY_SIM ? 1 : 2;
  if (key.location < 0 || key.location > kLargestEntryLocation) return nullptr;
  const auto at = static_cast<size_t>(key.location);
  std::vector<CPhonebookItem*>& heads = m_byKey.heads[memory];
  if (at >= heads.size()) {
    if (!grow) return nullptr;
    heads.resize(std::min(std::max(at + 1, heads.size() * 2), size_t{kLargestEntryLocation} + 1), nullptr);
  }
  return &heads[at];
}

void CLocalPhonebook::File(CPhonebookItem* item, Slot& slot) {
  const LocationKey key = KeyOf(item);
  slot.keyMemory = key.memory;
  slot.keyLocation = static_cast<int32_t>(key.location);
  slot.memory = item->m_entry.GetMemory();
  slot.luid.Assign(item->m_entry.GetLuid());
  slot.live = !item->GetFlag(ITEM_DELETED);
  if (CPhonebookItem** head = HeadAt(slot.Key(), true)) {
    slot.nextAtKey = *head;
    *head = item;
  } else {
    m_byKey.other.emplace(slot.Key(), item);
  }
  if (!slot.luid.empty()) m_byLuid[platform::WString(slot.luid.View())].push_back(item);
  MemoryLocations& locations = m_locations[slot.memory];
  locations.held.Raise(slot.keyLocation);
  if (slot.live) locations.live.Raise(slot.keyLocation);
}

void CLocalPhonebook::Unfile(CPhonebookItem* item, const Slot& slot) {
  if (CPhonebookItem** link = HeadAt(slot.Key(), false)) {
    while (*link && *link != item) link = &(*link)->m_slot.nextAtKey;
    if (*link) *link = slot.nextAtKey;
  } else {
    for (auto [at, end] = m_byKey.other.equal_range(slot.Key()); at != end; ++at)
      if (at->second == item) {
        m_byKey.other.erase(at);
        break;
      }
  }
  if (!slot.luid.empty()) {
    if (auto at = m_byLuid.find(platform::WString(slot.luid.View())); at != m_byLuid.end()) {
      auto& bucket = at->second;
      if (auto it = std::find(bucket.begin(), bucket.end(), item); it != bucket.end()) {
        *it = bucket.back();
        bucket.pop_back();
      }
      if (bucket.empty()) m_byLuid.erase(at);
    }
  }
  MemoryLocations& locations = m_locations[slot.memory];
  const int64_t location = slot.keyLocation;
  locations.held.Lower(location);
  if (slot.live) FreeLive(locations, location);
}

void CLocalPhonebook::FreeLive(MemoryLocations& locations, int64_t location) {
  locations.live.Lower(location);
  if (!locations.live.Has(location) && location >= locations.hintFirst && location < locations.hintNext)
    locations.hintNext = location;
}

void CLocalPhonebook::ItemKeyChanged(CPhonebookItem* item) {
  ++m_nChanges;
  Slot* slot = SlotOf(item);
  if (!slot) return;
  const char16_t* luid = item->m_entry.GetLuid();
  if (KeyOf(item) == slot->Key() && item->m_entry.GetMemory() == slot->memory &&
      slot->luid.View() == platform::WStringView(luid ? luid : u"")) {
    // Only the deleted flag can have changed: a delete marks entries by
    // the thousand.
    const bool live = !item->GetFlag(ITEM_DELETED);
    if (live == slot->live) return;
    MemoryLocations& locations = m_locations[slot->memory];
    const int64_t location = slot->keyLocation;
    slot->live = live;
    if (live) {
      locations.live.Raise(location);
      return;
    }
    FreeLive(locations, location);
    return;
  }
  Unfile(item, *slot);
  File(item, *slot);
}

void CLocalPhonebook::Append(std::unique_ptr<CPhonebookItem> item) {
  CPhonebookItem* p = item.release();
  Slot& slot = p->m_slot;
  slot.prev = m_pLast;
  slot.next = nullptr;
  (m_pLast ? m_pLast->m_slot.next : m_pFirst) = p;
  m_pLast = p;
  ++m_nCount;
  slot.order = m_nOrder++;
  slot.filed = true;
  File(p, slot);
  p->SetOwner(this);
}

void CLocalPhonebook::Erase(CPhonebookItem* item) {
  Slot& slot = item->m_slot;
  if (slot.filed) {
    Unfile(item, slot);
    slot.filed = false;
  }
  if (m_pos.item == item) {
    m_pos.item = slot.next;
    Skip();
  }
  (slot.prev ? slot.prev->m_slot.next : m_pFirst) = slot.next;
  (slot.next ? slot.next->m_slot.prev : m_pLast) = slot.prev;
  --m_nCount;
  delete item;
  ++m_nRemovals;
}

template <class Pick>
CPhonebookItem* CLocalPhonebook::FirstAt(const LocationKey& key, Pick pick) const {
  CPhonebookItem* first = nullptr;
  auto consider = [&](CPhonebookItem* item) {
    if (pick(item) && (!first || item->m_slot.order < first->m_slot.order)) first = item;
  };
  if (CPhonebookItem** head = HeadAt(key, false)) {
    for (CPhonebookItem* item = *head; item; item = item->m_slot.nextAtKey) consider(item);
  } else {
    for (auto [at, end] = m_byKey.other.equal_range(key); at != end; ++at) consider(at->second);
  }
  return first;
}

void CLocalPhonebook::ClearMemory() {
  for (CPhonebookItem* item = m_pFirst; item;) {
    CPhonebookItem* next = item->m_slot.next;
    if (item->m_entry.GetMemory() == m_nMemory) Erase(item);
    item = next;
  }
  Skip();
}

void CLocalPhonebook::Skip() {
  while (m_pos.item && m_pos.item->m_entry.GetMemory() != m_nMemory) m_pos.item = m_pos.item->m_slot.next;
}

void CLocalPhonebook::BeginEnum() {
  m_pos = {m_pFirst};
  Skip();
}

bool CLocalPhonebook::AtEnd() { return !m_pos.item; }

CLocalItem* CLocalPhonebook::Next() {
  CPhonebookItem* item = m_pos.item;
  if (!item) return nullptr;
  m_pos.item = item->m_slot.next;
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
  if (CPhonebookItem* p = AsItem(item); p && SlotOf(p)) Erase(p);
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
  return FirstAt(SplitLocationId(id), [](CPhonebookItem*) { return true; });
}

CPhonebookItem* CLocalPhonebook::FindAt(int32_t memory, int32_t location) const {
  const LocationKey key = KeyOf(memory, location);
  if (CPhonebookItem* live = FirstAt(key, [](CPhonebookItem* item) { return !item->GetFlag(ITEM_DELETED); }))
    return live;
  return FirstAt(key, [](CPhonebookItem*) { return true; });
}

CLocalItem* CLocalPhonebook::FindByLuid(const LuidKey* key) {
  if (!key || key->text.empty()) return nullptr;
  auto at = m_byLuid.find(key->text);
  if (at == m_byLuid.end()) return nullptr;
  CPhonebookItem* first = nullptr;
  for (CPhonebookItem* item : at->second)
    if (!first || item->m_slot.order < first->m_slot.order) first = item;
  return first;
}

int32_t CLocalPhonebook::FreeLocation(int32_t memory, int32_t first, int32_t last) {
  if (last < first) return -1;
  MemoryLocations& locations = m_locations[memory];
  int64_t candidate = first;
  if (locations.hintFirst == first && locations.hintNext > candidate) candidate = locations.hintNext;
  while (candidate <= last && locations.live.Has(candidate)) ++candidate;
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
  for (int64_t location = first; location <= last; ++location) {
    if (locations.held.Has(location)) {
      if (!freed) continue;
      const int32_t memory = m_nMemory;
      if (FirstAt(KeyOf(m_nMemory, static_cast<int32_t>(location)),
                  [&](CPhonebookItem* item) { return item->m_entry.GetMemory() == memory && !freed(item); }))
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
  while (location <= 0xFFFF && locations.held.Has(location)) ++location;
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
  for (CPhonebookItem* item = m_pFirst; item;) {
    CPhonebookItem* next = item->m_slot.next;
    delete item;
    item = next;
  }
  m_pFirst = m_pLast = nullptr;
  m_nCount = 0;
  m_byKey = KeyIndex();
  m_byLuid.clear();
  m_locations.clear();
  ++m_nRemovals;
  m_pos = {};
}
