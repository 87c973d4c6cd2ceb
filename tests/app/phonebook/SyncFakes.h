#pragma once
// A phone side held in memory for engine tests and benches: items that keep
// a whole entry (as an IrMC phone's cards do) and a store that finds them by
// id and LUID in logarithmic time.
#include <map>
#include <memory>
#include <vector>

#include "app/phonebook/CPhoneStore.h"
#include "app/phonebook/CPhonebookEntry.h"

namespace testsupport {

// Bumped whenever an item's key changes, so the store re-indexes.
inline size_t g_fakeKeyChanges = 0;

class FakePhoneItem : public CSyncItem {
 public:
  CPhonebookEntryEx entry;
  int32_t id = 0;
  ItemFlagValue touched = 0, deleted = 0, partner = 0;

  int32_t GetId() override { return id; }
  void SetId(int32_t i) override {
    id = i;
    ++g_fakeKeyChanges;
  }
  CSyncItem* GetObject() override { return this; }
  void CopyFrom(CLocalItem* l) override {
    platform::WString luid = entry.GetLuid() ? entry.GetLuid() : u"";
    l->ToEntry(&entry);
    entry.SetLuid(luid.empty() ? nullptr : luid.c_str());
  }
  int Compare(CSyncItem*) override { return 0; }
  void FromEntry(const CPhonebookEntry* e) override { entry.CopyFrom(*e); }
  void ToEntry(CPhonebookEntry* e) override { e->CopyFrom(entry); }
  void SetFlag(int32_t f, ItemFlagValue v) override {
    if (f == ITEM_TOUCHED) touched = v ? 1 : 0;
    if (f == ITEM_DELETED) deleted = v ? 1 : 0;
    if (f == ITEM_PARTNER) partner = v;
  }
  ItemFlagValue GetFlag(int32_t f) override {
    return f == ITEM_TOUCHED ? touched : f == ITEM_DELETED ? deleted : f == ITEM_PARTNER ? partner : 0;
  }
  const LuidKey* GetLuid() override {
    static LuidKey holder;
    if (!entry.GetLuid()) return nullptr;
    holder.text = entry.GetLuid();
    return &holder;
  }
  void SetLuid(const LuidKey* key) override {
    entry.SetLuid(key && !key->text.empty() ? key->text.c_str() : nullptr);
    ++g_fakeKeyChanges;
  }
};

// Items are appended in order; lookups go through maps rebuilt lazily.
class FakePhoneStore : public CPhoneStore {
 public:
  std::vector<std::unique_ptr<FakePhoneItem>> items;
  int32_t level = STORE_LUID;
  bool makeNone = false;  // Create and CreateNew answer null (a full phone)

  FakePhoneItem* Put(int32_t id, const char16_t* name, const char16_t* luid = nullptr) {
    auto item = std::make_unique<FakePhoneItem>();
    item->id = id;
    item->entry.SetMemory(level == STORE_LUID ? MEMORY_CONTACT_LIST : (id & 0x20000) ? MEMORY_SIM : MEMORY_PHONE);
    item->entry.m_nLocation = id & 0xFFFF;
    item->entry.SetName(name);
    item->entry.SetLuid(luid);
    ++g_fakeKeyChanges;
    items.push_back(std::move(item));
    return items.back().get();
  }
  FakePhoneItem* ByLuid(const char16_t* luid) {
    LuidKey k{-1, luid};
    return static_cast<FakePhoneItem*>(FindByLuid(&k));
  }

  void Clear() override { items.clear(); }
  void BeginEnum(int32_t) override { pos_ = 0; }
  bool AtEnd() override { return pos_ >= items.size(); }
  CSyncItem* Next() override { return pos_ < items.size() ? items[pos_++].get() : nullptr; }
  void Add(CSyncItem*) override {}
  CSyncItem* Create(int32_t id) override {
    if (makeNone) return nullptr;
    auto* item = Put(id, nullptr);
    return item;
  }
  CSyncItem* FindById(int32_t id) override {
    Index();
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }
  int32_t GetFreeId() override { return 0; }
  CSyncItem* CreateNew() override { return makeNone ? nullptr : Put(-1, nullptr); }
  CSyncItem* FindByLuid(const LuidKey* key) override {
    if (!key || key->text.empty()) return nullptr;
    Index();
    auto it = byLuid_.find(key->text);
    return it == byLuid_.end() ? nullptr : it->second;
  }
  bool GetInfo(IrmcInfo* info) override {
    info->IEL = level == STORE_LUID ? 8 : 4;
    return true;
  }
  bool ReadAll(int32_t) override { return true; }
  bool Write(int32_t, CSyncItem* item) override {
    item->SetFlag(ITEM_TOUCHED, 0);
    return true;
  }
  int ReservedOp() override { return 0; }
  // The phone keeps the object (a new one gets a LUID), or drops it.
  bool WriteNew(const char16_t* luid, CSyncItem* item, int32_t* cc) override {
    auto* f = static_cast<FakePhoneItem*>(item);
    if (!luid && !f->deleted) {
      f->entry.SetLuid(platform::FormatText(u"NEW%d", ++newLuids_).c_str());
      ++g_fakeKeyChanges;
    }
    f->touched = 0;
    if (cc) *cc = 0;
    return true;
  }
  bool ReadByLuid(const char16_t*) override { return false; }
  bool GetChangeCounter(int32_t*) override { return false; }
  bool GetChangeLog(int32_t, IrmcChangeLog*) override { return false; }
  bool GetDeviceInfo(IrmcDeviceInfo*) override { return false; }
  bool Open() override { return true; }
  bool Close() override { return true; }
  int Cancel() override { return 1; }

 private:
  void Index() {
    if (indexed_ == items.size() && changes_ == g_fakeKeyChanges) return;
    changes_ = g_fakeKeyChanges;
    byId_.clear();
    byLuid_.clear();
    for (auto& item : items) {
      byId_.emplace(item->id, item.get());
      if (item->entry.GetLuid()) byLuid_.emplace(item->entry.GetLuid(), item.get());
    }
    indexed_ = items.size();
  }
  size_t pos_ = 0;
  size_t indexed_ = static_cast<size_t>(-1);
  size_t changes_ = 0;
  std::map<int32_t, FakePhoneItem*> byId_;
  std::map<platform::WString, FakePhoneItem*> byLuid_;
  int newLuids_ = 0;
};

}  // namespace testsupport
