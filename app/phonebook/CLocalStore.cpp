#include "app/phonebook/CLocalStore.h"

CLocalItem* CLocalStore::UpdateFrom(CSyncItem* item) {
  if (!item) return nullptr;
  int32_t id = item->GetId();
  CLocalItem* local = FindById(id);
  if (!local) local = Create(id);
  if (!local) return nullptr;
  local->CopyFrom(item);
  local->SetFlag(ITEM_TOUCHED, 1);
  return local;
}

CLocalItem* CLocalStore::FindByLuid(const LuidKey*) { return nullptr; }

CLocalItem* CLocalStore::MergeByLuid(CSyncItem* item) {
  if (!item) return nullptr;
  LuidKey key;
  if (const LuidKey* k = item->GetLuid()) key = *k;
  CLocalItem* local = key.text.empty() ? nullptr : FindByLuid(&key);
  if (local) {
    local->CopyFrom(item);
    return local;
  }
  // A full memory makes no item (never one at id -1); the caller reports it.
  int32_t id = GetFreeId();
  if (id < 0 || !(local = Create(id))) return nullptr;
  local->CopyFrom(item);
  local->SetLuid(key.text.empty() ? nullptr : &key);
  return local;
}

void CLocalStore::RemoveItem(CLocalItem* item) {
  if (item) Remove(item->GetId());
}

int32_t CLocalStore::GetUnheldId(const std::function<bool(int32_t)>& usable,
                                 const std::function<bool(CLocalItem*)>&) {
  int32_t id = GetFreeId();
  return id >= 0 && !FindById(id) && (!usable || usable(id)) ? id : -1;
}
