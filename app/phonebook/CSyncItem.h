#pragma once
// The contracts through which synchronisation sees the two sides: the
// phone-side item CSyncItem and the local item CLocalItem, with the flags,
// conflict choices and LUID keys they exchange.
#include <cstdint>

#include "platform/core/Text.h"

class CPhonebookEntry;
class CLocalItem;

// Index of SetFlag / GetFlag.
enum ItemFlag : int32_t {
  ITEM_TOUCHED = 0,
  ITEM_ADDED = 1,
  ITEM_MODIFIED = 2,
  ITEM_DELETED = 3,
  ITEM_CONFLICT_CHOICE = 5,
  ITEM_PARTNER = 6,  // a pointer to the local item (IrMC phone items)
};

enum ConflictChoice : int32_t {
  CONFLICT_KEEP_HANDHELD = 1,
  CONFLICT_KEEP_PHONE = 2,
  CONFLICT_SKIP = 4,
  CONFLICT_UNDECIDED = 128,
};

// The IrMC LUID of an object in the phone. Empty text = no LUID.
struct LuidKey {
  int32_t index = -1;
  platform::WString text;
  // Equal when both texts exist and agree character by character.
  bool SameAs(const LuidKey& other) const { return !text.empty() && !other.text.empty() && text == other.text; }
};

// Flag values are pointer-sized: ITEM_PARTNER carries a pointer.
using ItemFlagValue = intptr_t;

class CSyncItem {
 public:
  virtual ~CSyncItem() = default;
  virtual int32_t GetId() = 0;
  virtual void SetId(int32_t id) = 0;
  virtual CSyncItem* GetObject() = 0;
  virtual void CopyFrom(CLocalItem* item) = 0;
  virtual int Compare(CSyncItem* other) = 0;
  virtual void FromEntry(const CPhonebookEntry* entry) = 0;
  virtual void ToEntry(CPhonebookEntry* entry) = 0;
  virtual void SetFlag(int32_t flag, ItemFlagValue value) = 0;
  virtual ItemFlagValue GetFlag(int32_t flag) = 0;
  // A holder the next call overwrites; copy what you keep. Null: no LUID.
  virtual const LuidKey* GetLuid() = 0;
  virtual void SetLuid(const LuidKey* key) = 0;
  // Puts into entry only what this phone item carries and leaves the
  // fields it cannot hold, so that a phone-side change of an unchanged
  // handheld entry loses nothing. The default takes every name, number
  // and text that ToEntry gives (a field it leaves empty may be one the
  // phone does not keep, so the handheld's stays), the group and the
  // preferred kind; the rest stays the handheld's.
  virtual void MergeInto(CPhonebookEntry* entry);
  // The phone answered for this object with data that could not be read:
  // its place is taken, and nothing of it can be compared or taken over.
  virtual bool IsUnreadable() { return false; }
};

class CLocalItem {
 public:
  virtual ~CLocalItem() = default;
  virtual int32_t GetId() = 0;
  virtual void SetId(int32_t id) = 0;
  virtual CLocalItem* GetObject() = 0;
  virtual void CopyFrom(CSyncItem* item) = 0;
  virtual int Compare(CSyncItem* item) = 0;
  virtual void FromEntry(const CPhonebookEntry* entry) = 0;
  virtual void ToEntry(CPhonebookEntry* entry) = 0;
  virtual void SetFlag(int32_t flag, ItemFlagValue value) = 0;
  virtual ItemFlagValue GetFlag(int32_t flag) = 0;
  virtual void SaveBackup() = 0;
  virtual void AcceptChanges() = 0;
  // -1 when there is no backup.
  virtual int CompareWithBackup(CSyncItem* item) = 0;
  // The entry as it was last in step with the phone; false when there is
  // no backup.
  virtual bool BackupToEntry(CPhonebookEntry*) { return false; }
  virtual const LuidKey* GetLuid() = 0;
  virtual void SetLuid(const LuidKey* key) = 0;
};
