#pragma once
// The handheld side of a synchronisation: every entry of the open data
// file, all memories, in insertion order; the engine works on the current
// memory.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/phonebook/CLocalStore.h"
#include "app/phonebook/CPhonebookItem.h"

class CLocalPhonebook : public virtual CLocalStore, private CPhonebookItem::Owner {
 public:
  // A place in store order: the item there, null at the end.
  struct Position {
    CPhonebookItem* item = nullptr;
    bool operator==(const Position&) const = default;
  };
  // Highest location of the contact list: its ids are plain indexes and
  // must stay below the memory bits of the other memories.
  static constexpr int32_t kLastContactListLocation = 0xFFFF;

  CLocalPhonebook() = default;
  ~CLocalPhonebook() override { DeleteAll(); }
  CLocalPhonebook(const CLocalPhonebook&) = delete;
  CLocalPhonebook& operator=(const CLocalPhonebook&) = delete;

  // CLocalStore
  void ClearMemory() override;
  void BeginEnum() override;
  bool AtEnd() override;
  CLocalItem* Next() override;
  void Add(CLocalItem* item) override;
  void Remove(int32_t id) override;
  CLocalItem* Create(int32_t id) override;
  CLocalItem* FindById(int32_t id) override;
  int32_t GetFreeId() override;
  int32_t GetUnheldId(const std::function<bool(int32_t)>& usable,
                      const std::function<bool(CLocalItem*)>& freed = {}) override;
  int32_t GetParkingId() override;
  CLocalItem* FindByLuid(const LuidKey* key) override;
  void RemoveItem(CLocalItem* item) override;

  int SetRanges(int32_t phoneFirst, int32_t phoneLast, int32_t simFirst, int32_t simLast);
  // The locations a memory has: the phone's ranges for phone memory and
  // SIM, the plain-index room for the contact list.
  void GetRange(int32_t memory, int32_t& first, int32_t& last) const;
  bool IsInRange(int32_t memory, int32_t location) const;
  void SetMemory(int32_t memory) { m_nMemory = memory; }
  int32_t GetMemory() const { return m_nMemory; }
  // Appends an item read from the data file; a phone or SIM entry outside
  // the ranges known now stays (only a location no id can carry is
  // refused); takes ownership only when it returns true.
  // A contact-list item beyond the plain-index room moves to a free
  // location instead of taking another memory's id.
  bool AddChecked(CPhonebookItem* item);
  // A second enumeration over every memory.
  void First(Position& pos) { pos = {m_pFirst}; }
  bool AtEndAll(const Position& pos) const { return !pos.item; }
  CPhonebookItem* NextAll(Position& pos) {
    CPhonebookItem* item = pos.item;
    if (item) pos.item = item->m_slot.next;
    return item;
  }
  void DeleteAll();
  size_t Count() const { return m_nCount; }
  // Grows whenever an item is freed, so a list holding item pointers knows
  // to build its rows again before it reads one.
  uint64_t RemovalCount() const { return m_nRemovals.load(); }
  // Grows whenever an item's names, memory, location, LUID or deleted flag
  // change, so an index built from them knows whether it still holds.
  uint64_t ChangeCount() const { return m_nChanges.load(); }

 private:
  struct KeyHash {
    size_t operator()(const LocationKey& k) const {
      return std::hash<int64_t>()(k.location) ^ (static_cast<size_t>(k.memory) << 48);
    }
  };
  using Slot = CPhonebookItem::StoreSlot;
  // How many items hold each location of one memory: a count per location
  // of the plain range every memory's entries live in, a map for the odd
  // one outside it.
  class LocationCounts {
   public:
    void Raise(int64_t location);
    void Lower(int64_t location);
    bool Has(int64_t location) const;

   private:
    std::vector<uint32_t> m_dense;
    std::map<int64_t, uint32_t> m_other;
  };
  // The locations of one memory that items hold: by any item, and by a
  // live one.
  struct MemoryLocations {
    LocationCounts held, live;
    // Every location in [hintFirst, hintNext) is held by a live item, so a
    // search for a free one from hintFirst starts at hintNext.
    int64_t hintFirst = -1, hintNext = -1;
  };
  // The items at each location of the three memories' plain range, as the
  // head of a chain through their slots; a map for the odd key outside it.
  struct KeyIndex {
    std::vector<CPhonebookItem*> heads[3];
    std::unordered_multimap<LocationKey, CPhonebookItem*, KeyHash> other;
  };
  // Where the chain of key starts; null for a key outside the plain range,
  // and for one no item was filed under unless grow makes room for it.
  CPhonebookItem** HeadAt(const LocationKey& key, bool grow) const;

  void Skip();
  // The lowest location of memory that no live item holds in first..last;
  // -1 when none.
  int32_t FreeLocation(int32_t memory, int32_t first, int32_t last);
  void Append(std::unique_ptr<CPhonebookItem> item);
  // Unlinks and frees an item of this store.
  void Erase(CPhonebookItem* item);
  void File(CPhonebookItem* item, Slot& slot);
  void Unfile(CPhonebookItem* item, const Slot& slot);
  // One live item less at location.
  static void FreeLive(MemoryLocations& locations, int64_t location);
  void ItemKeyChanged(CPhonebookItem* item) override;
  void ItemNameChanged() override { ++m_nChanges; }
  // The first item in store order of a bucket that pick accepts.
  template <class Pick>
  CPhonebookItem* FirstAt(const LocationKey& key, Pick pick) const;
  // The slot of an item this store holds; null for any other.
  Slot* SlotOf(CPhonebookItem* item) const;

 public:
  // The item at a location: a live one before one marked deleted (a new
  // entry may wait beside the deleted one it replaces); null when none.
  CPhonebookItem* FindAt(int32_t memory, int32_t location) const;

 private:
  // The items in store order, owned: a chain through their slots, so that
  // a book of many entries costs no list node for each.
  CPhonebookItem* m_pFirst = nullptr;
  CPhonebookItem* m_pLast = nullptr;
  size_t m_nCount = 0;
  mutable KeyIndex m_byKey;
  std::unordered_map<platform::WString, std::vector<CPhonebookItem*>> m_byLuid;
  std::map<int32_t, MemoryLocations> m_locations;
  uint64_t m_nOrder = 0;
  Position m_pos;
  int32_t m_nPhoneFirst = 1, m_nPhoneLast = 1000;
  int32_t m_nSimFirst = 1, m_nSimLast = 200;
  int32_t m_nMemory = MEMORY_SIM;
  std::atomic<uint64_t> m_nRemovals{0};
  std::atomic<uint64_t> m_nChanges{0};
};
