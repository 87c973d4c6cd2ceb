#pragma once
// The local side of a synchronisation as the engine sees it: the items of
// one memory of the handheld's phonebook, reached by location id or LUID.
#include <cstdint>
#include <functional>

#include "app/phonebook/CSyncItem.h"

class CLocalStore {
 public:
  virtual ~CLocalStore() = default;
  // Deletes every item of the current memory.
  virtual void ClearMemory() = 0;
  virtual void BeginEnum() = 0;
  virtual bool AtEnd() = 0;
  // The current item, then on to the next one of the current memory.
  // Removing the item just returned does not disturb the enumeration.
  virtual CLocalItem* Next() = 0;
  // Takes ownership.
  virtual void Add(CLocalItem* item) = 0;
  // Deletes the first item with that id.
  virtual void Remove(int32_t id) = 0;
  // A new empty item with that id, appended; null when it cannot be made.
  virtual CLocalItem* Create(int32_t id) = 0;
  virtual CLocalItem* FindById(int32_t id) = 0;
  // The lowest free location of the current memory; -1 when it is full.
  virtual int32_t GetFreeId() = 0;
  // The lowest location of the current memory that no item holds, not even
  // one waiting to be deleted, and that usable accepts; -1 when none. An
  // item that freed accepts holds no location (a deletion settled in the
  // run).
  virtual int32_t GetUnheldId(const std::function<bool(int32_t)>& usable,
                              const std::function<bool(CLocalItem*)>& freed = {});
  // The lowest location above the current memory's range that no item
  // holds: where an entry waits that the phone has no room for; -1 when
  // none.
  virtual int32_t GetParkingId() { return -1; }

  // The local item with the phone item's id (else a new one) takes its
  // content and is touched; null when none could be made.
  virtual CLocalItem* UpdateFrom(CSyncItem* item);
  // Null by default.
  virtual CLocalItem* FindByLuid(const LuidKey* key);
  // The local item with the phone item's LUID, else a new one at the
  // lowest free location given that LUID, takes its content (not
  // touched); null when none could be made.
  virtual CLocalItem* MergeByLuid(CSyncItem* item);

  // Deletes exactly this item (two items may share an id while one of them
  // waits to be deleted). The default removes by id.
  virtual void RemoveItem(CLocalItem* item);
};
