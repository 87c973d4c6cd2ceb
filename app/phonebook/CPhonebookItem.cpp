#include "app/phonebook/CPhonebookItem.h"

#include <sys/mman.h>

#include <mutex>
#include <new>

#include "platform/core/LeakCheck.h"

int32_t MakeLocationId(int32_t location, int32_t memory) {
  if (memory == MEMORY_PHONE) return location | kPhoneLocationBit;
  if (memory == MEMORY_SIM) return location | kSimLocationBit;
  return location;
}

LocationKey SplitLocationId(int32_t id) {
  uint32_t u = static_cast<uint32_t>(id);
  if (u - kPhoneLocationBit <= 0xFFFF) return {MEMORY_PHONE, id & 0xFFFF};
  if (u - kSimLocationBit <= 0xFFFF) return {MEMORY_SIM, id & 0xFFFF};
  return {MEMORY_CONTACT_LIST, id};
}

CPhonebookItem::CPhonebookItem(const CPhonebookEntry& entry) {
  m_entry.CopyFrom(entry);
  m_entry.SetKeyWatcher(this);
}

int32_t CPhonebookItem::GetId() { return MakeLocationId(m_entry.GetLocation(), m_entry.GetMemory()); }

void CPhonebookItem::SetId(int32_t id) {
  LocationKey key = SplitLocationId(id);
  m_entry.SetLocation(static_cast<int32_t>(key.location & 0xFFFF));
  m_entry.SetMemory(key.memory);
}

void CPhonebookItem::CopyFrom(CSyncItem* item) {
  if (!item) return;
  CPhonebookEntryEx scratch;
  item->ToEntry(&scratch);
  scratch.SetMemory(m_entry.GetMemory());
  int32_t location = m_entry.GetLocation();
  FromEntry(&scratch);
  m_entry.SetLocation(location);
  m_nShownKind = m_entry.m_nPreferredKind;
}

int CPhonebookItem::Compare(CSyncItem* item) {
  if (!item) return 1;
  CPhonebookEntryEx other;
  item->ToEntry(&other);
  return m_entry.Compare(other);
}

void CPhonebookItem::FromEntry(const CPhonebookEntry* entry) {
  if (!entry) return;
  m_entry.CopyFrom(*entry);
  m_entry.MergeNames(NAME_ORDER_CURRENT);
}

void CPhonebookItem::ToEntry(CPhonebookEntry* entry) {
  if (entry) entry->CopyFrom(m_entry);
}

void CPhonebookItem::SetFlag(int32_t flag, ItemFlagValue value) {
  int32_t bit = value ? 1 : 0;
  switch (flag) {
    case ITEM_TOUCHED: m_bTouched = bit; break;
    case ITEM_ADDED: m_bAdded = bit; break;
    case ITEM_MODIFIED: m_bModified = bit; break;
    case ITEM_DELETED:
      if (m_bDeleted == bit) break;
      m_bDeleted = bit;
      EntryKeyChanged();
      break;
    case ITEM_CONFLICT_CHOICE: m_nConflictChoice = static_cast<int32_t>(value); break;
    default: break;
  }
}

ItemFlagValue CPhonebookItem::GetFlag(int32_t flag) {
  switch (flag) {
    case ITEM_TOUCHED: return m_bTouched;
    case ITEM_ADDED: return m_bAdded;
    case ITEM_MODIFIED: return m_bModified;
    case ITEM_DELETED: return m_bDeleted;
    case ITEM_CONFLICT_CHOICE: return m_nConflictChoice;
    default: return 0;
  }
}

void CPhonebookItem::SaveBackup() {
  // The backup is the entry as of the last synchronisation: a later change
  // (a delete after an edit) must not overwrite it.
  if (m_pBackup) return;
  m_pBackup = std::make_unique<CPhonebookEntryEx>();
  m_pBackup->CopyFrom(m_entry);
}

void CPhonebookItem::AcceptChanges() {
  m_bAdded = m_bModified = m_bDeleted = 0;
  m_pBackup.reset();
  // A name in step with the phone is the phone's name now.
  if (m_entry.GetName()) m_entry.SetUnreadName(nullptr);
}

int CPhonebookItem::CompareWithBackup(CSyncItem* item) {
  if (!m_pBackup || !item) return -1;
  // Through the phone's form: only what the phone carries can differ. The
  // place is the backup's own: a phone object found by LUID has no location.
  CPhonebookEntryEx merged;
  merged.CopyFrom(*m_pBackup);
  item->MergeInto(&merged);
  merged.SetMemory(m_pBackup->GetMemory());
  merged.SetLocation(m_pBackup->GetLocation());
  return m_pBackup->Compare(merged);
}

bool CPhonebookItem::BackupToEntry(CPhonebookEntry* entry) {
  if (!m_pBackup || !entry) return false;
  entry->CopyFrom(*m_pBackup);
  return true;
}

const LuidKey* CPhonebookItem::GetLuid() {
  // One holder for all items, as the contract says: callers copy it.
  static LuidKey holder;
  const char16_t* luid = m_entry.GetLuid();
  if (!luid) return nullptr;
  holder.index = -1;
  holder.text = luid;
  return &holder;
}

void CPhonebookItem::SetLuid(const LuidKey* key) { m_entry.SetLuid(key ? key->text.c_str() : nullptr); }

// The memory checker sees each item as an allocation of its own.
#ifdef KALUMO_LEAK_CHECK
void* CPhonebookItem::operator new(size_t size) { return ::operator new(size); }
void CPhonebookItem::operator delete(void* p, size_t) noexcept { ::operator delete(p); }
#else
namespace {

// Slots of one item each, in blocks whose pages the system lays in at once:
// a book of thousands read at the start would otherwise fault in a fresh
// page every fifteen entries, one at a time. A freed slot serves the next
// item; the blocks stay.
class ItemSlots {
 public:
  static constexpr size_t kSlot = (sizeof(CPhonebookItem) + alignof(CPhonebookItem) - 1) & ~(alignof(CPhonebookItem) - 1);

  void* Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free) {
      FreeSlot* slot = m_free;
      m_free = slot->next;
      return slot;
    }
    if (m_left < kSlot) {
      void* block = ::mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      if (block == MAP_FAILED) throw std::bad_alloc();
      m_next = static_cast<char*>(block);
      m_left = kBlock;
    }
    void* slot = m_next;
    m_next += kSlot;
    m_left -= kSlot;
    return slot;
  }
  void Give(void* p) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* slot = static_cast<FreeSlot*>(p);
    slot->next = m_free;
    m_free = slot;
  }

 private:
  static constexpr size_t kBlock = size_t{256} << 10;
  struct FreeSlot {
    FreeSlot* next;
  };
  std::mutex m_mutex;
  FreeSlot* m_free = nullptr;
  char* m_next = nullptr;
  size_t m_left = 0;
};

// Items live as long as the process may free one.
ItemSlots& Slots() {
  static ItemSlots* slots = new ItemSlots;
  return *slots;
}

}  // namespace

void* CPhonebookItem::operator new(size_t size) {
  return size == sizeof(CPhonebookItem) ? Slots().Take() : ::operator new(size);
}

void CPhonebookItem::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (size == sizeof(CPhonebookItem))
    Slots().Give(p);
  else
    ::operator delete(p);
}
#endif
