#pragma once
// A phone side held in memory for engine tests and benches: items that keep
// a whole entry (as an IrMC phone's cards do) and a store that finds them by
// id and LUID in logarithmic time.
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CPhoneStore.h"
#include "app/phonebook/CSyncEngine.h"
#include "app/phonebook/IConflictResolver.h"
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
    item->entry.SetLocation(id & 0xFFFF);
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
  bool WriteNew(const char16_t* luid, CSyncItem* item, uint32_t* cc) override {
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
  bool GetChangeCounter(uint32_t*) override { return false; }
  bool GetChangeLog(uint32_t, IrmcChangeLog*) override { return false; }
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

// Answers every conflict with one choice, or by the item's location.
class FixedResolver : public IConflictResolver {
 public:
  explicit FixedResolver(int32_t choice = CONFLICT_KEEP_HANDHELD) : choice_(choice) {}
  std::function<int32_t(CLocalItem*)> byItem;
  int asked = 0;
  int32_t ResolveConflict(CLocalItem* local, CSyncItem*) override {
    ++asked;
    return byItem ? byItem(local) : choice_;
  }

 private:
  int32_t choice_;
};

// One memory's run as the phone session drives it: read, compare, settle
// the conflicts, push, commit the touched items (stopping at the first
// failure) and accept what reached the phone. What the step that failed
// was: "" when none.
struct ChainResult {
  bool ok = true;
  std::string failed;
  int32_t written = 0;
};
// onStep sees each step before it runs ("read", "start", "resolve",
// "push", "write" before every commit write), so a test can cancel there.
inline ChainResult RunSyncChain(CSyncEngine& engine, CLocalPhonebook& local, CPhoneStore& phone, int32_t level,
                                int32_t mode, int32_t memory, IConflictResolver& resolver,
                                const std::function<void(const char*)>& onStep = {}) {
  ChainResult out;
  auto step = [&](const char* name) {
    if (onStep) onStep(name);
  };
  auto fail = [&](const char* step) {
    out.ok = false;
    out.failed = step;
    return out;
  };
  local.SetMemory(memory);
  step("read");
  if ((mode < 3 || mode == SYNC_MODE_DOWNLOAD) && !phone.ReadAll(level)) return fail("read");
  step("start");
  if (!engine.Start(level, mode, &local, &phone)) return fail("start");
  if (mode < 3) {
    if (engine.IsCancelled()) return fail("cancelled");
    step("resolve");
    CConflictList* list = engine.GetConflictList();
    if (list && list->Rewind() > 0) {
      while (CLocalItem* l = list->Next()) {
        CSyncItem* partner = nullptr;
        if (level == STORE_LUID) {
          const LuidKey* k = l->GetLuid();
          LuidKey key = k ? *k : LuidKey{};
          partner = key.text.empty() ? nullptr : phone.FindByLuid(&key);
        } else {
          partner = phone.FindById(l->GetId());
        }
        l->SetFlag(ITEM_CONFLICT_CHOICE, resolver.ResolveConflict(l, partner));
      }
      engine.ApplyChoices();
    }
  }
  step("push");
  engine.PushPending();
  if (engine.IsCancelled()) return fail("cancelled");
  std::vector<CSyncItem*> touched;
  phone.BeginEnum(memory);
  while (!phone.AtEnd())
    if (CSyncItem* r = phone.Next(); r && r->GetFlag(ITEM_TOUCHED)) touched.push_back(r);
  for (CSyncItem* r : touched) {
    step("write");
    if (engine.IsCancelled()) return fail("cancelled");
    if (level == STORE_LUID) {
      const LuidKey* k = r->GetLuid();
      platform::WString luid = k ? k->text : platform::WString();
      uint32_t cc = 0;
      if (!phone.WriteNew(luid.empty() ? nullptr : luid.c_str(), r, &cc)) return fail("commit");
      if (auto* partner = reinterpret_cast<CLocalItem*>(r->GetFlag(ITEM_PARTNER))) partner->SetLuid(r->GetLuid());
    } else if (!phone.Write(r->GetId(), r)) {
      return fail("commit");
    }
    ++out.written;
  }
  engine.PurgeLocal();
  return out;
}

}  // namespace testsupport
