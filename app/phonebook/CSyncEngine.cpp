#include "app/phonebook/CSyncEngine.h"

#include <unordered_map>

#include "app/phonebook/CPhonebookEntry.h"

using platform::WString;

namespace {

bool Flag(CLocalItem* item, int32_t flag) { return item->GetFlag(flag) != 0; }
bool Flag(CSyncItem* item, int32_t flag) { return item->GetFlag(flag) != 0; }
bool Changed(CLocalItem* item) { return Flag(item, ITEM_ADDED) || Flag(item, ITEM_MODIFIED); }
void Touch(CLocalItem* item) { item->SetFlag(ITEM_TOUCHED, 1); }

LuidKey LuidOf(CLocalItem* item) {
  const LuidKey* k = item->GetLuid();
  return k ? *k : LuidKey{};
}

// The key under which entries of the same person meet when one side has
// no LUID for them.
WString NameKey(const CPhonebookEntry& e) {
  WString key = platform::ToLower(e.GetName() ? e.GetName() : u"");
  key += u'\x01';
  key += platform::ToLower(e.GetFirstName() ? e.GetFirstName() : u"");
  return key;
}

// The phone changed the entry since the last synchronisation (an entry
// added on the handheld has no such state: any phone entry differs).
bool PhoneChanged(CLocalItem* base, CSyncItem* phone) { return base->CompareWithBackup(phone) != 0; }

// Takes the phone's version into the local item, keeping what the phone
// cannot hold.
void TakePhoneFields(CLocalItem* local, CSyncItem* phone) {
  CPhonebookEntryEx merged;
  MergePhoneFields(local, phone, &merged);
  local->FromEntry(&merged);
}

// "Keep the phone's version": a name the phone holds as its cut of the
// name last in step is no change of the phone's; the handheld keeps that
// whole name and takes the rest of the phone's version.
void TakePhoneVersion(CLocalItem* local, CSyncItem* phone) {
  CPhonebookEntryEx merged, base;
  local->ToEntry(&merged);
  if (local->BackupToEntry(&base) && base.GetName()) {
    CPhonebookEntryEx asPhone;
    asPhone.CopyFrom(base);
    phone->MergeInto(&asPhone);
    if (asPhone.GetName() && WString(asPhone.GetName()) == base.GetName()) merged.SetName(base.GetName());
  }
  phone->MergeInto(&merged);
  local->FromEntry(&merged);
}

WString NameOf(const CPhonebookEntry& e) { return e.GetName() ? WString(e.GetName()) : WString(); }

WString NameOf(CLocalItem* item) {
  CPhonebookEntryEx e;
  item->ToEntry(&e);
  return NameOf(e);
}

// A name the phone sent but the driver could not read stands for the name
// last in step only: one typed over that since is a change still to write,
// however alike the rest. (A new entry alike in all else is the one a cut
// run wrote there.)
bool NameTypedOverUnread(CLocalItem* local, CSyncItem* phone) {
  CPhonebookEntryEx p, base;
  phone->ToEntry(&p);
  if (!p.HasUnreadName() || Flag(local, ITEM_ADDED) || !local->BackupToEntry(&base)) return false;
  return NameOf(local) != NameOf(base);
}

}  // namespace

void MergePhoneFields(CLocalItem* local, CSyncItem* phone, CPhonebookEntry* merged) {
  local->ToEntry(merged);
  phone->MergeInto(merged);
}

bool SamePhoneContent(CLocalItem* local, CSyncItem* phone) {
  CPhonebookEntryEx current, merged;
  local->ToEntry(&current);
  MergePhoneFields(local, phone, &merged);
  return current.Compare(merged) == 0;
}

std::vector<CLocalItem*> CSyncEngine::LocalItems() {
  std::vector<CLocalItem*> out;
  m_pLocal->BeginEnum();
  while (!m_pLocal->AtEnd())
    if (CLocalItem* item = m_pLocal->Next()) out.push_back(item);
  return out;
}

std::vector<CSyncItem*> CSyncEngine::PhoneItems() {
  // Collected first: pushes may append to the phone store.
  std::vector<CSyncItem*> out;
  m_pPhone->BeginEnum(0);
  while (!m_pPhone->AtEnd())
    if (CSyncItem* item = m_pPhone->Next()) out.push_back(item);
  return out;
}

void CSyncEngine::Placed(CLocalItem* item, bool ok) {
  // A push that found no room keeps the local change for a later run.
  if (ok)
    Touch(item);
  else
    ++m_report.notPlaced;
}

void CSyncEngine::Conflict(CLocalItem* item) {
  m_pConflicts->Add(item);
  m_inConflict.insert(item);
}

void CSyncEngine::TellPhoneFull(CLocalItem* item) {
  ++m_report.notPlaced;
  m_report.phoneFull.push_back({item->GetId(), NameOf(item), 0});
}

int32_t CSyncEngine::FreeLocationFor(CLocalItem*) {
  auto usable = [this](int32_t id) {
    CSyncItem* p = m_pPhone->FindById(id);
    return m_pPhone->WasRead(id) && !m_pPhone->IsUnreadLocation(id) && (!p || Flag(p, ITEM_DELETED));
  };
  // A deletion this run settles frees its location: the entry written there
  // replaces the phone's in the same write. One still in question (a
  // conflict, a skip, a location not read) holds it.
  auto freed = [this](CLocalItem* l) {
    // A conflict settled for the deletion (touched) frees it like any other.
    const bool inQuestion = m_inConflict.count(l) && !Flag(l, ITEM_TOUCHED);
    if (!Flag(l, ITEM_DELETED) || inQuestion || m_held.count(l) || m_skipped.count(l) || m_replacedBy.count(l))
      return false;
    CSyncItem* p = m_pPhone->FindById(l->GetId());
    return !p || Flag(p, ITEM_DELETED);
  };
  // A location empty on both sides first; one a deletion frees only when the
  // phone has no other.
  int32_t id = m_pLocal->GetUnheldId(usable);
  return id >= 0 ? id : m_pLocal->GetUnheldId(usable, freed);
}

void CSyncEngine::TellOutsideRange(CLocalItem* item) {
  m_report.outsideRange.push_back({item->GetId(), NameOf(item), 0});
}

void CSyncEngine::Relocate(CLocalItem* item) {
  int32_t free = FreeLocationFor(item);
  if (free >= 0) {
    item->SetId(free);
    ++m_report.moved;
    return;
  }
  // The phone is full: the entry waits above the range, out of the way of
  // what the phone holds, until a later run finds room.
  int32_t parking = m_pLocal->GetParkingId();
  if (parking >= 0) item->SetId(parking);
  m_held.insert(item);
  TellPhoneFull(item);
  m_waitingForRoom.push_back(item);
}

void CSyncEngine::PlaceWaiting() {
  for (CLocalItem* l : m_waitingForRoom) {
    if (IsCancelled()) return;
    const int32_t waitingAt = l->GetId();
    int32_t free = FreeLocationFor(l);
    if (free < 0) continue;
    // "Full" is told only when it stays true.
    for (auto it = m_report.phoneFull.begin(); it != m_report.phoneFull.end(); ++it)
      if (it->id == waitingAt) {
        m_report.phoneFull.erase(it);
        --m_report.notPlaced;
        break;
      }
    m_held.erase(l);
    l->SetId(free);
    ++m_report.moved;
    Placed(l, PushUpdate(l));
  }
  m_waitingForRoom.clear();
}

bool CSyncEngine::PushUpdate(CLocalItem* item) { return m_pPhone->UpdateFrom(item) != nullptr; }
bool CSyncEngine::PushDelete(CLocalItem* item) { return m_pPhone->MarkDeleted(item) != nullptr; }

bool CSyncEngine::PushByLuid(CLocalItem* item) {
  if (!Flag(item, ITEM_DELETED)) return m_pPhone->MergeByLuid(item) != nullptr;
  // Without a LUID the phone holds nothing of it to delete.
  return LuidOf(item).text.empty() || m_pPhone->MarkDeletedByLuid(item) != nullptr;
}

bool CSyncEngine::Start(int32_t level, int32_t mode, CLocalStore* local, CPhoneStore* phone) {
  if (IsCancelled() || !local || !phone || !IsRunnableMode(mode)) return false;
  m_nLevel = level;
  m_nMode = mode;
  m_pLocal = local;
  m_pPhone = phone;
  m_report = SyncReport();
  m_skipped.clear();
  m_held.clear();
  m_replacedBy.clear();
  m_inConflict.clear();
  m_fromPhone.clear();
  m_waitingForRoom.clear();
  if (!m_pConflicts) m_pConflicts = std::make_unique<CConflictList>();
  m_pConflicts->Reset();
  bool ok = level == STORE_LUID ? SyncIrmc() : SyncIndexed();
  if (m_pConflicts) m_report.unlistedConflicts = m_pConflicts->GetUnlisted();
  return ok;
}

void CSyncEngine::ResetTouched() {
  if (IsCancelled()) return;
  for (CLocalItem* item : LocalItems()) item->SetFlag(ITEM_TOUCHED, 0);
}

bool CSyncEngine::SyncIndexed() {
  if (IsCancelled()) return false;
  if (m_nMode < 0) return true;
  if (TwoWay()) return SyncIndexedTwoWay();
  if (m_nMode == SYNC_MODE_DOWNLOAD) {
    // The phone replaces the handheld, except where the read never looked
    // or could not read what the phone holds.
    std::set<int32_t> unreadable;
    for (CSyncItem* r : PhoneItems())
      if (r->IsUnreadable()) {
        unreadable.insert(r->GetId());
        m_report.unreadable.push_back(r->GetId());
      }
    for (CLocalItem* item : LocalItems()) {
      if (m_pPhone->WasRead(item->GetId()) && !unreadable.count(item->GetId()) && !m_pPhone->HoldsUnread(item))
        m_pLocal->RemoveItem(item);
      else if (m_pPhone->IsOutsideRange(item->GetId()))
        TellOutsideRange(item);
    }
    for (CSyncItem* r : PhoneItems()) {
      if (IsCancelled()) return false;
      if (Flag(r, ITEM_DELETED) || r->IsUnreadable()) continue;
      CLocalItem* s = m_pLocal->Create(r->GetId());
      if (!s) return false;
      s->CopyFrom(r);
      Touch(s);
    }
    return true;
  }
  ResetTouched();
  std::vector<CLocalItem*> items = LocalItems();
  std::set<int32_t> live;
  for (CLocalItem* item : items)
    if (!Flag(item, ITEM_DELETED)) live.insert(item->GetId());
  for (CLocalItem* item : items) {
    if (IsCancelled()) return false;
    bool deleted = Flag(item, ITEM_DELETED);
    if (m_nMode == SYNC_MODE_UPLOAD_CHANGES && !deleted && !Changed(item)) continue;
    if (m_nMode != SYNC_MODE_UPLOAD_ALL && m_nMode != SYNC_MODE_UPLOAD_CHANGES) continue;
    if (m_pPhone->IsOutsideRange(item->GetId())) {
      TellOutsideRange(item);
      continue;
    }
    if (deleted) {
      // A live entry added at the same location replaces it instead; the
      // deleted entry itself is never written as live.
      Placed(item, live.count(item->GetId()) || PushDelete(item));
    } else {
      Placed(item, PushUpdate(item));
    }
  }
  return true;
}

// The handheld's entries meet the phone's by content alone: an entry equal
// in what the phone holds is the same on both sides; the phone's others
// come to the handheld as entries added here, the handheld's others go to
// locations the phone holds nothing at. Every local item keeps its flags:
// what waits for the phone the locations belong to still waits for it.
bool CSyncEngine::MergeIndexed() {
  ResetTouched();
  std::multimap<WString, CLocalItem*> live;
  for (CLocalItem* l : LocalItems()) {
    m_held.insert(l);
    if (Flag(l, ITEM_DELETED)) continue;
    CPhonebookEntryEx e;
    l->ToEntry(&e);
    live.emplace(NameKey(e), l);
  }
  std::vector<CLocalItem*> unmet;
  for (CSyncItem* r : PhoneItems()) {
    if (IsCancelled()) return false;
    if (r->IsUnreadable()) {
      m_report.unreadable.push_back(r->GetId());
      continue;
    }
    if (Flag(r, ITEM_DELETED)) continue;
    CPhonebookEntryEx e;
    r->ToEntry(&e);
    auto range = live.equal_range(NameKey(e));
    auto same = range.first;
    while (same != range.second && !SamePhoneContent(same->second, r)) ++same;
    if (same != range.second) {
      live.erase(same);
      continue;
    }
    // Not where a deletion waits: that stays as it is for its own phone.
    int32_t id = m_pLocal->GetUnheldId(nullptr);
    CLocalItem* s = id < 0 ? nullptr : m_pLocal->Create(id);
    if (!s) {
      ++m_report.notPlaced;  // the handheld's memory is full
      continue;
    }
    s->CopyFrom(r);
    s->SetFlag(ITEM_ADDED, 1);
    m_held.insert(s);
  }
  for (auto& [key, l] : live) unmet.push_back(l);
  auto usable = [this](int32_t id) {
    return m_pPhone->WasRead(id) && !m_pPhone->IsUnreadLocation(id) && !m_pPhone->FindById(id);
  };
  for (CLocalItem* l : unmet) {
    if (IsCancelled()) return false;
    if (m_pPhone->HoldsUnread(l)) continue;
    int32_t free = m_pLocal->GetUnheldId(usable, [](CLocalItem*) { return true; });
    CSyncItem* p = free < 0 ? nullptr : m_pPhone->Create(free);
    if (!p) {
      TellPhoneFull(l);
      continue;
    }
    p->CopyFrom(l);
    p->SetFlag(ITEM_TOUCHED, 1);
  }
  return true;
}

bool CSyncEngine::SyncIndexedTwoWay() {
  if (m_bMergeOnly) return MergeIndexed();
  ResetTouched();
  // Local items by id; a location may hold a live item and the deleted one
  // it replaces.
  std::map<int32_t, std::pair<CLocalItem*, CLocalItem*>> byId;  // live, deleted
  for (CLocalItem* item : LocalItems()) {
    auto& slot = byId[item->GetId()];
    CLocalItem*& place = Flag(item, ITEM_DELETED) ? slot.second : slot.first;
    if (!place) place = item;
  }
  std::vector<std::pair<CLocalItem*, CSyncItem*>> sameSpot;
  // Phone entries new to the handheld in this run, with their local items.
  // Entries added on the handheld where the phone holds one it could not
  // read.
  std::vector<CLocalItem*> overUnreadable;
  // Entries added where the handheld deleted one the phone changed since.
  std::vector<CLocalItem*> displaced;
  for (CSyncItem* r : PhoneItems()) {
    if (IsCancelled()) return false;
    int32_t id = r->GetId();
    auto it = byId.find(id);
    CLocalItem* live = it == byId.end() ? nullptr : it->second.first;
    CLocalItem* del = it == byId.end() ? nullptr : it->second.second;

    if (r->IsUnreadable()) {
      // Nothing of it can be compared, taken or written over: what the
      // handheld holds there waits, and an entry added there moves.
      m_report.unreadable.push_back(id);
      if (del) m_held.insert(del);
      if (live && Flag(live, ITEM_ADDED) && !del)
        overUnreadable.push_back(live);
      else if (live)
        m_held.insert(live);
      continue;
    }
    if (del && live) {
      if (Flag(live, ITEM_ADDED) && !SamePhoneContent(live, r) && PhoneChanged(del, r)) {
        // The phone changed the entry the handheld deleted: that is the
        // conflict. The new entry is no version of it: it takes another
        // location.
        Conflict(del);
        displaced.push_back(live);
        continue;
      }
      // Replaced by a live entry: it goes with that entry's fate (settled
      // by PushPending unless the replacement's conflict was skipped).
      m_replacedBy[del] = live;
    } else if (del && Flag(del, ITEM_ADDED)) {
      // Never on the phone: its deletion concerns the handheld only.
      Touch(del);
      {
        CLocalItem* s = m_pLocal->Create(id);
        if (!s) {
          ++m_report.notPlaced;
          continue;
        }
        s->CopyFrom(r);
        Touch(s);
        continue;
      }
    } else if (del) {
      if (PhoneChanged(del, r))
        Conflict(del);
      else
        Placed(del, PushDelete(del));
      continue;
    }
    if (!live) {
      // New to the handheld.
      CLocalItem* s = m_pLocal->Create(id);
      if (!s) {
        ++m_report.notPlaced;
        continue;
      }
      s->CopyFrom(r);
      Touch(s);
      m_fromPhone.emplace_back(s, r);
      continue;
    }
    CLocalItem* s = live;
    if (!Changed(s)) {
      // The phone's change wins over an unchanged entry, field by field.
      if (!SamePhoneContent(s, r)) TakePhoneFields(s, r);
      Touch(s);
      continue;
    }
    if (SamePhoneContent(s, r) && !NameTypedOverUnread(s, r)) {
      Touch(s);  // both sides hold the same already
      continue;
    }
    // The state of the location at the last synchronisation: the replaced
    // entry's when a new one took its place (a new entry edited since keeps
    // a backup of its own, which is no state of the phone's).
    CLocalItem* base = del && (Flag(s, ITEM_ADDED) || !Flag(s, ITEM_MODIFIED)) ? del : s;
    if (!PhoneChanged(base, r)) {
      Placed(s, PushUpdate(s));
    } else if (Flag(s, ITEM_ADDED) && !del) {
      sameSpot.emplace_back(s, r);
    } else {
      Conflict(s);
    }
  }
  for (CLocalItem* s : displaced) Relocate(s);
  // Added on both sides at one location: the handheld's entry moves to a
  // location that nothing holds on either side (a pending deletion still
  // holds its location: its conflict may bring the phone's entry back), so
  // neither overwrites the other.
  // An entry added where the phone holds one it could not read moves the
  // same way, and nothing of the phone's is taken over.
  for (CLocalItem* s : overUnreadable) sameSpot.emplace_back(s, m_pPhone->FindById(s->GetId()));
  for (auto [s, r] : sameSpot) {
    const bool unreadable = r->IsUnreadable();
    // A run cut after the move reached the phone left the handheld's entry
    // there already: it takes that location instead of a second copy.
    CLocalItem* copy = nullptr;
    for (auto& [c, rc] : m_fromPhone)
      if (c && SamePhoneContent(s, rc)) {
        copy = c;
        c = nullptr;
        break;
      }
    int32_t free = copy ? copy->GetId() : FreeLocationFor(s);
    if (free < 0 && unreadable) {
      TellPhoneFull(s);
      m_held.insert(s);
      continue;
    }
    if (free < 0) {
      // The phone is full: its entry comes to the handheld at its location,
      // and the handheld's waits above the range, pending; neither is a
      // version of the other.
      int32_t parking = m_pLocal->GetParkingId();
      m_held.insert(s);
      if (parking >= 0) s->SetId(parking);
      TellPhoneFull(s);
      if (parking < 0) continue;
      m_waitingForRoom.push_back(s);
      if (CLocalItem* taken = m_pLocal->Create(r->GetId())) {
        taken->CopyFrom(r);
        Touch(taken);
      }
      continue;
    }
    CLocalItem* taken = !unreadable ? m_pLocal->Create(r->GetId()) : nullptr;
    if (!taken && !unreadable) {
      Conflict(s);
      continue;
    }
    if (copy) m_pLocal->RemoveItem(copy);
    s->SetId(free);
    if (copy) Touch(s);
    if (taken) {
      taken->CopyFrom(r);
      Touch(taken);
    }
    ++m_report.moved;
  }
  return true;
}

bool CSyncEngine::SyncIrmc() {
  if (IsCancelled()) return false;
  if (m_nMode < 0) return true;
  if (TwoWay()) return SyncIrmcTwoWay();
  if (m_nMode == SYNC_MODE_DOWNLOAD) {
    if (m_pPhone->UnreadCount() == 0) {
      m_pLocal->ClearMemory();
    } else {
      // An entry whose card could not be read is not one the phone lost.
      for (CLocalItem* item : LocalItems())
        if (!m_pPhone->HoldsUnread(item)) m_pLocal->RemoveItem(item);
    }
    for (CSyncItem* r : PhoneItems()) {
      if (IsCancelled()) return false;
      if (Flag(r, ITEM_DELETED)) continue;
      if (!m_pLocal->MergeByLuid(r)) return false;
    }
    return true;
  }
  ResetTouched();
  for (CLocalItem* item : LocalItems()) {
    if (IsCancelled()) return false;
    bool deleted = Flag(item, ITEM_DELETED);
    if (m_nMode == SYNC_MODE_UPLOAD_ALL) {
      // The handheld as it stands: a deleted entry is not sent at all.
      Placed(item, deleted || m_pPhone->MergeByLuid(item));
    } else if (m_nMode == SYNC_MODE_UPLOAD_CHANGES && (deleted || Changed(item))) {
      Placed(item, PushByLuid(item));
    }
  }
  return true;
}

bool CSyncEngine::SyncIrmcTwoWay() {
  ResetTouched();
  const std::vector<CLocalItem*> items = LocalItems();
  // By the hash of the LUID alone, each hit checked against the item's own
  // LUID: a table of tens of thousands of LUID strings, each a block of its
  // own, costs cache misses per card that grow with the phonebook. The
  // cards mostly come in the handheld's order, so the entry after the last
  // one found is looked at first, unless an earlier entry shares its hash.
  std::unordered_multimap<size_t, size_t> byLuid;  // to the place in items
  byLuid.reserve(items.size());
  std::vector<bool> shadowed(items.size());
  std::multimap<WString, CLocalItem*> unlinked;  // live items without LUID, by name
  for (size_t i = 0; i < items.size(); ++i) {
    CLocalItem* item = items[i];
    const LuidKey* luid = item->GetLuid();
    if (luid && !luid->text.empty()) {
      const size_t hash = std::hash<WString>{}(luid->text);
      shadowed[i] = byLuid.count(hash) != 0;
      byLuid.emplace(hash, i);
    } else if (!Flag(item, ITEM_DELETED) || m_bRelink) {
      CPhonebookEntryEx e;
      item->ToEntry(&e);
      unlinked.emplace(NameKey(e), item);
    }
  }
  size_t next = 0;
  auto holds = [&](size_t i, const WString& luid) {
    const LuidKey* own = items[i]->GetLuid();
    return own && own->text == luid;
  };
  auto holding = [&](const WString& luid) -> CLocalItem* {
    if (next < items.size() && !shadowed[next] && holds(next, luid)) return items[next++];
    auto [first, last] = byLuid.equal_range(std::hash<WString>{}(luid));
    size_t found = items.size();
    for (auto it = first; it != last; ++it)
      if (it->second < found && holds(it->second, luid)) found = it->second;
    if (found == items.size()) return nullptr;
    next = found + 1;
    return items[found];
  };
  LuidKey key;  // the card's, kept over the cards so that its text is not made anew for each
  for (CSyncItem* r : PhoneItems()) {
    if (IsCancelled()) return false;
    if (const LuidKey* luid = r->GetLuid()) {
      key.index = luid->index;
      key.text.assign(luid->text);
    } else {
      key.index = -1;
      key.text.clear();
    }
    bool gone = Flag(r, ITEM_DELETED);
    CLocalItem* s = key.text.empty() ? nullptr : holding(key.text);
    if (!s && !gone) {
      // A card the handheld holds without its LUID (a first run, a phone
      // whose LUIDs were renewed) is matched by content, not duplicated.
      CPhonebookEntryEx e;
      r->ToEntry(&e);
      auto range = unlinked.equal_range(NameKey(e));
      for (auto m = range.first; m != range.second; ++m) {
        if (!SamePhoneContent(m->second, r)) continue;
        s = m->second;
        unlinked.erase(m);
        if (!key.text.empty()) s->SetLuid(&key);
        if (!Flag(s, ITEM_DELETED)) {
          Touch(s);
          break;
        }
        // Deleted on the handheld: the phone's equal card goes too.
        break;
      }
      if (s && !Flag(s, ITEM_DELETED)) continue;
      if (!s && m_bRelink && range.first != range.second) {
        // Another phonebook: an entry of the same name is the same person,
        // but which version is newer nobody knows.
        s = range.first->second;
        unlinked.erase(range.first);
        if (!key.text.empty()) s->SetLuid(&key);
        if (!Flag(s, ITEM_DELETED)) {
          Conflict(s);
          continue;
        }
      }
    }
    if (!s) {
      if (gone) continue;
      int32_t id = m_pLocal->GetFreeId();
      CLocalItem* made = id < 0 ? nullptr : m_pLocal->Create(id);
      if (!made) {
        ++m_report.notPlaced;  // the handheld's memory is full
        continue;
      }
      made->CopyFrom(r);
      made->SetLuid(key.text.empty() ? nullptr : &key);
      continue;
    }
    if (Flag(s, ITEM_DELETED)) {
      if (gone)
        Touch(s);
      else if (!PhoneChanged(s, r))
        Placed(s, PushByLuid(s));  // a full read lists unchanged cards too
      else
        m_pConflicts->Add(s);
    } else if (Changed(s)) {
      if (!gone && SamePhoneContent(s, r))
        Touch(s);
      else if (!gone && !PhoneChanged(s, r))
        Placed(s, PushByLuid(s));
      else
        m_pConflicts->Add(s);
    } else {
      if (gone)
        s->SetFlag(ITEM_DELETED, 1);
      else if (!SamePhoneContent(s, r))
        TakePhoneFields(s, r);
      Touch(s);
    }
  }
  return true;
}

void CSyncEngine::ApplyChoices() {
  if (IsCancelled() || !m_pConflicts || m_pConflicts->Rewind() == 0) return;
  while (CLocalItem* l = m_pConflicts->Next()) {
    int32_t choice = static_cast<int32_t>(l->GetFlag(ITEM_CONFLICT_CHOICE));
    bool deleted = Flag(l, ITEM_DELETED);
    if (choice == CONFLICT_KEEP_HANDHELD) {
      bool ok = m_nLevel == STORE_LUID ? PushByLuid(l) : deleted ? PushDelete(l) : PushUpdate(l);
      Placed(l, ok);
    } else if (choice == CONFLICT_KEEP_PHONE) {
      CSyncItem* p = nullptr;
      if (m_nLevel == STORE_LUID) {
        LuidKey key = LuidOf(l);
        p = key.text.empty() ? nullptr : m_pPhone->FindByLuid(&key);
      } else {
        p = m_pPhone->FindById(l->GetId());
      }
      if (!p || Flag(p, ITEM_DELETED)) {
        // The phone's version is that there is no entry.
        m_pLocal->RemoveItem(l);
        continue;
      }
      // The whole phone entry, also over a local deletion.
      TakePhoneVersion(l, p);
      l->SetFlag(ITEM_DELETED, 0);
      Touch(l);
    } else {
      m_skipped.insert(l);
    }
  }
  m_pConflicts.reset();
}

void CSyncEngine::PushPending() {
  if (IsCancelled()) return;
  if (TwoWay()) {
    if (m_nLevel != STORE_LUID) {
      // A run cut after an entry added here reached the phone at another
      // location (moved, or placed from beyond the range) left it there:
      // the entry takes that location instead of a second copy.
      std::set<CLocalItem*> gone;
      for (CLocalItem* l : LocalItems()) {
        if (gone.count(l)) continue;
        if (Flag(l, ITEM_TOUCHED) || Flag(l, ITEM_DELETED) || !Flag(l, ITEM_ADDED) || m_skipped.count(l) ||
            m_held.count(l))
          continue;
        for (auto& [c, rc] : m_fromPhone) {
          if (!c || !SamePhoneContent(l, rc)) continue;
          l->SetId(c->GetId());
          gone.insert(c);
          m_pLocal->RemoveItem(c);
          c = nullptr;
          Touch(l);
          break;
        }
      }
    }
    std::vector<CLocalItem*> items = LocalItems();
    // By location only: LUID objects hold no location.
    std::set<int32_t> liveIds;
    if (m_nLevel != STORE_LUID)
      for (CLocalItem* l : items)
        if (!Flag(l, ITEM_DELETED)) liveIds.insert(l->GetId());
    // Entries added on the handheld outside the phone's range.
    std::vector<CLocalItem*> toPlace;
    for (CLocalItem* l : items) {
      if (IsCancelled()) return;
      if (Flag(l, ITEM_TOUCHED) || m_skipped.count(l) || m_held.count(l)) continue;
      // The phone's entry could not be read: nothing is known to compare
      // with, so neither side is written, and a local change waits.
      if (m_pPhone->HoldsUnread(l)) continue;
      bool deleted = Flag(l, ITEM_DELETED);
      if (m_nLevel == STORE_LUID) {
        if (!deleted && Flag(l, ITEM_MODIFIED) && !Flag(l, ITEM_ADDED) && LuidOf(l).text.empty() &&
            !m_bWriteUnlinked) {
          // The phone's card of it has no LUID to write to: a new object
          // would double it. The change waits here, told.
          ++m_report.heldWithoutLuid;
          continue;
        }
        // An entry the phone lacks is written to it, unless it was the
        // phone's and the phone deleted it (a deletion the engine saw).
        if (deleted || Changed(l) || (m_bWriteUnlinked && LuidOf(l).text.empty()))
          Placed(l, PushByLuid(l));
        else
          Touch(l);
        continue;
      }
      if (m_pPhone->IsOutsideRange(l->GetId())) {
        // Never written there: the phone may hold an entry of its own there,
        // unseen. One the handheld added takes a location the phone gives.
        if (!deleted && Flag(l, ITEM_ADDED))
          toPlace.push_back(l);
        else
          TellOutsideRange(l);
        continue;
      }
      bool read = m_pPhone->WasRead(l->GetId());
      if (deleted) {
        auto replaced = m_replacedBy.find(l);
        if (replaced != m_replacedBy.end() && m_skipped.count(replaced->second)) continue;
        // A live entry at the location replaces it; beyond where the read
        // stopped the phone may still hold it.
        Placed(l, read || liveIds.count(l->GetId()) || PushDelete(l));
      } else if (!read && !Changed(l)) {
        // Unchanged and never compared with the phone: writing it could
        // overwrite a newer phone entry with stale data.
      } else {
        // Also restores an entry the phone lost, which the user hears of.
        if (!Changed(l) && read && !m_pPhone->FindById(l->GetId()))
          m_report.restored.push_back({l->GetId(), NameOf(l), 0});
        Placed(l, PushUpdate(l));
      }
    }
    for (CLocalItem* l : toPlace) {
      if (IsCancelled()) return;
      int32_t free = FreeLocationFor(l);
      if (free < 0) {
        TellPhoneFull(l);
        continue;
      }
      l->SetId(free);
      Placed(l, PushUpdate(l));
    }
    if (m_nLevel != STORE_LUID) PlaceWaiting();
  }
  PurgeLocal();
}

bool CSyncEngine::PhoneWritePending(CLocalItem* item, const std::map<CLocalItem*, CSyncItem*>& partners) {
  CSyncItem* p = nullptr;
  if (m_nLevel == STORE_LUID) {
    auto it = partners.find(item);
    if (it != partners.end()) {
      p = it->second;
    } else {
      LuidKey key = LuidOf(item);
      p = key.text.empty() ? nullptr : m_pPhone->FindByLuid(&key);
    }
  } else {
    p = m_pPhone->FindById(item->GetId());
  }
  return p && Flag(p, ITEM_TOUCHED);
}

void CSyncEngine::PurgeLocal() {
  if (IsCancelled() || !m_pLocal || !m_pPhone) return;
  std::map<CLocalItem*, CSyncItem*> partners;
  if (m_nLevel == STORE_LUID)
    for (CSyncItem* p : PhoneItems())
      if (ItemFlagValue partner = p->GetFlag(ITEM_PARTNER)) partners[reinterpret_cast<CLocalItem*>(partner)] = p;
  for (CLocalItem* l : LocalItems()) {
    if (!Flag(l, ITEM_TOUCHED)) continue;
    // Not yet on the phone: the change stays pending until the commit.
    if (PhoneWritePending(l, partners)) continue;
    if (Flag(l, ITEM_DELETED))
      m_pLocal->RemoveItem(l);
    else
      l->AcceptChanges();
  }
}
