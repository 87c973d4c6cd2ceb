#pragma once
// One entry of the local phonebook store, with the status flags, the
// backup copy and the two number choices that synchronisation and the
// lists need.
#include <atomic>
#include <memory>

#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/CSyncItem.h"

// Memory bits of a location id.
constexpr int32_t kPhoneLocationBit = 0x10000;
constexpr int32_t kSimLocationBit = 0x20000;
// The largest location an entry id keeps apart from the memory's bit.
constexpr int32_t kLargestEntryLocation = 0xFFFF;

// The data-file layout the writer uses.
constexpr int32_t kDataFileVersion = 6;
// Set by the phonebook document for models 500 and 501, whose contact-list
// entries version-4 data files kept as phone entries. Written on the
// user-interface thread, read by the sync worker.
extern std::atomic<int32_t> g_bModel50x;

// The location id of a location in a memory.
int32_t MakeLocationId(int32_t location, int32_t memory);
// Where a location id points: the memory (MEMORY_CONTACT_LIST for a plain
// index) and the location.
struct LocationKey {
  int32_t memory = MEMORY_CONTACT_LIST;
  int64_t location = -1;
  bool operator==(const LocationKey&) const = default;
};
LocationKey SplitLocationId(int32_t id);

class CLocalPhonebook;

class CPhonebookItem : public CLocalItem, private CPhonebookEntry::KeyWatcher {
 public:
  // The store that finds the item by id, LUID and free location: told
  // after any of them or the deleted flag changed, and after the names.
  class Owner {
   public:
    virtual void ItemKeyChanged(CPhonebookItem* item) = 0;
    virtual void ItemNameChanged() = 0;

   protected:
    ~Owner() = default;
  };

  CPhonebookItem() { m_entry.SetKeyWatcher(this); }
  // Items come from blocks of many: a book of thousands read at the start
  // would otherwise fault in a page of fresh memory every few entries.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
  explicit CPhonebookItem(const CPhonebookEntry& entry);
  ~CPhonebookItem() override = default;
  CPhonebookItem(const CPhonebookItem&) = delete;
  CPhonebookItem& operator=(const CPhonebookItem&) = delete;

  // CLocalItem
  int32_t GetId() override;
  void SetId(int32_t id) override;
  CLocalItem* GetObject() override { return this; }
  void CopyFrom(CSyncItem* item) override;
  int Compare(CSyncItem* item) override;
  void FromEntry(const CPhonebookEntry* entry) override;
  void ToEntry(CPhonebookEntry* entry) override;
  void SetFlag(int32_t flag, ItemFlagValue value) override;
  ItemFlagValue GetFlag(int32_t flag) override;
  void SaveBackup() override;
  void AcceptChanges() override;
  int CompareWithBackup(CSyncItem* item) override;
  bool BackupToEntry(CPhonebookEntry* entry) override;
  const LuidKey* GetLuid() override;
  void SetLuid(const LuidKey* key) override;

  // The number the lists show (same mapping as the preferred number).
  const char16_t* GetShownNumber() const { return m_entry.GetNumberOfKind(m_nShownKind); }
  int CopyEntryTo(CPhonebookEntry* entry) {
    ToEntry(entry);
    return 1;
  }
  int32_t GetOutlookOid() const { return m_entry.m_nOutlookOid; }
  void SetOutlookOid(int32_t oid) { m_entry.m_nOutlookOid = oid; }
  CPhonebookEntryEx* GetBackup() const { return m_pBackup.get(); }
  void SetOwner(Owner* owner) { m_pOwner = owner; }

  // The item's data-file record (flags, entry, backup, kinds), read with the
  // file's version; null when the record is damaged.
  static std::unique_ptr<CPhonebookItem> Parse(const uint8_t* bytes, size_t length, size_t* consumed,
                                               int32_t version);
  // Appends the record in the newest layout; its length.
  size_t Write(std::vector<uint8_t>& out);

  CPhonebookItem* m_pNext = nullptr;  // the document's sorted index chain
  int32_t m_nShownKind = NUMBER_NONE;
  int32_t m_nSaveToKind = SAVE_TO_MOBILE;
  CPhonebookEntryEx m_entry;
  // The phone and SIM (PhoneIdentity text) the item's memory was last
  // synchronised with; the document keeps it on one record of the memory.
  platform::SharedText m_syncedWith;

 private:
  void EntryKeyChanged() override {
    if (m_pOwner) m_pOwner->ItemKeyChanged(this);
  }
  void EntryNameChanged() override {
    if (m_pOwner) m_pOwner->ItemNameChanged();
  }

  // What the store that holds the item filed it under, kept with the item
  // rather than in a table of the store's.
  friend class CLocalPhonebook;
  struct StoreSlot {
    // The items before and after in store order.
    CPhonebookItem* prev = nullptr;
    CPhonebookItem* next = nullptr;
    uint64_t order = 0;  // store order among items that share a key
    platform::SharedText luid;
    CPhonebookItem* nextAtKey = nullptr;  // the next item filed under the same key
    // The key: an entry's location is 32 bits.
    int32_t keyMemory = MEMORY_CONTACT_LIST, keyLocation = -1;
    LocationKey Key() const { return {keyMemory, keyLocation}; }
    int32_t memory = 0;
    bool filed = false;
    bool live = false;  // not marked deleted
  };

  Owner* m_pOwner = nullptr;
  std::unique_ptr<CPhonebookEntryEx> m_pBackup;
  StoreSlot m_slot;
  int32_t m_nConflictChoice = 0;
  uint8_t m_bTouched = 0, m_bAdded = 0, m_bModified = 0, m_bDeleted = 0;
};
