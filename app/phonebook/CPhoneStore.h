#pragma once
// The phone side of a synchronisation: the phone's entries as CSyncItems,
// read once per run and written back on commit. The engine marks items
// touched (write on commit) or deleted; the session commits them.
#include <cstdint>

#include "app/phonebook/CSyncItem.h"
#include "phone/IrmcRecords.h"

// How a phone is synchronised (the engine's level).
enum StoreKind : int32_t {
  STORE_INDEXED = 3,  // by location id: phone memory and SIM, IrMC without change tracking
  STORE_LUID = 4,     // by LUID with the change log
};

class CPhoneStore {
 public:
  virtual ~CPhoneStore() = default;
  virtual void Clear() = 0;
  virtual void BeginEnum(int32_t memory) = 0;
  virtual bool AtEnd() = 0;
  virtual CSyncItem* Next() = 0;
  virtual void Add(CSyncItem* item) = 0;
  // A new item with that id, appended; null when it cannot be made.
  virtual CSyncItem* Create(int32_t id) = 0;
  virtual CSyncItem* FindById(int32_t id) = 0;
  virtual int32_t GetFreeId() = 0;
  // A new item without id, appended; null when the store makes none.
  virtual CSyncItem* CreateNew() = 0;
  virtual CSyncItem* FindByLuid(const LuidKey* key) = 0;

  // The phone item with the local item's id (else a new one) takes its
  // content, is live (not deleted) and touched; null when none exists.
  virtual CSyncItem* UpdateFrom(CLocalItem* local);
  // The phone item with the local item's id (else a new one) is marked
  // deleted and touched.
  virtual CSyncItem* MarkDeleted(CLocalItem* local);
  // By LUID; a new phone object gets the local item as its partner
  // (ITEM_PARTNER), so that the commit can hand the phone's LUID back.
  virtual CSyncItem* MergeByLuid(CLocalItem* local);
  virtual CSyncItem* MarkDeletedByLuid(CLocalItem* local);

  // Fills at least the information-exchange level byte.
  virtual bool GetInfo(IrmcInfo* info) = 0;
  virtual bool ReadAll(int32_t kind) = 0;
  // Writes or erases one entry by location. A successful write clears the
  // item's touched flag; the engine relies on that to know what reached
  // the phone.
  virtual bool Write(int32_t id, CSyncItem* item) = 0;
  virtual int ReservedOp() = 0;
  // Writes or erases one object by LUID (null: a new object, whose LUID the
  // store sets on the item); the phone's change counter into *changeCounter.
  // Clears the touched flag on success, as Write does.
  virtual bool WriteNew(const char16_t* luid, CSyncItem* item, uint32_t* changeCounter) = 0;
  // Reads one object into a new item.
  virtual bool ReadByLuid(const char16_t* luid) = 0;
  // IrMC change counters are unsigned 32-bit numbers.
  virtual bool GetChangeCounter(uint32_t* changeCounter) = 0;
  virtual bool GetChangeLog(uint32_t changeCounter, IrmcChangeLog* log) = 0;
  virtual bool GetDeviceInfo(IrmcDeviceInfo* info) = 0;
  virtual bool Open() = 0;
  virtual bool Close() = 0;
  // From another thread: stops the running phone operation.
  virtual int Cancel() = 0;

  // False for a location id the last read did not reach (a phone read
  // that stops at the first empty location never sees what lies beyond),
  // so nothing is written there from stale handheld data.
  virtual bool WasRead(int32_t id);
  // True when the phone holds an entry for the local item (by location, or
  // by LUID) that the last read could not read: the engine neither writes
  // over it nor takes it as deleted, and keeps the local item as it is.
  virtual bool HoldsUnread(CLocalItem* local);
  // True for a location id where the phone holds such an entry: no entry is
  // placed there.
  virtual bool IsUnreadLocation(int32_t) { return false; }
  // Entries the last read found but could not read, for the user.
  virtual int32_t UnreadCount() const { return 0; }
};
