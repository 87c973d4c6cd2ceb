/*
 * Gives the program one shared session over the contact store. Opening a category or starting a
 * pass lists the object ids in m_items and makes an equally long m_cache of empty slots; the first
 * access to an empty slot loads the empty ones together. Contacts asked for by id outside a
 * complete cache live in m_byOid. Returned pointers belong to the session and end when DropCache
 * runs, while the batch methods work on the caller's own copies and leave both caches alone.
 */
#include "app/common/COutlookSession.h"

#include <algorithm>

#include "app/common/CPoomApp.h"
#include "platform/pim/ContactProperties.h"

namespace {
std::unique_ptr<COutlookSession>& Instance() {
  static std::unique_ptr<COutlookSession> session;
  return session;
}
}  // namespace

COutlookSession* COutlookSession::GetInstance() {
  auto& s = Instance();
  if (!s) {
    // Without an application object no session is kept, so the next call tries the log-on again.
    CPoomApp* app = CPoomApp::GetInstance();
    if (!app) return nullptr;
    s.reset(new COutlookSession(app));
  }
  return s.get();
}

void COutlookSession::ReleaseInstance() { Instance().reset(); }

// Destroys the records that NextContact, GetContact and GetContactByOid handed out. Pointers to
// them must not be used after OpenCategory, Sort or a BeginEnum with reset.
void COutlookSession::DropCache() {
  m_cache.clear();
  m_byOid.clear();
  m_bCacheComplete = false;
}

void COutlookSession::OpenItems(platform::WStringView category) {
  m_category = category;
  // Replaces the id list only. The caller has to resize m_cache to match, since a slot and its id
  // are paired by position.
  m_items = m_pApp->Store()->Items(m_category, m_sortProperty, m_bSortDescending);
  m_nCount = static_cast<int>(m_items.size());
  m_bItemsOpen = true;
}

std::unique_ptr<COutlookContact> COutlookSession::Read(int32_t oid) {
  pim::ContactItem item;
  if (!m_pApp->Store()->GetContact(oid, item)) return nullptr;
  auto c = std::make_unique<COutlookContact>();
  c->ReadFrom(item);
  c->FillDerived();
  return c;
}

bool COutlookSession::OpenCategory(platform::WStringView category, int* count) {
  DropCache();
  // Opening goes back to the store's own order, so Sort has to be called after this.
  m_sortProperty = 0;
  m_bSortDescending = false;
  // The category is handed to the store as data, never as query text.
  OpenItems(category);
  m_cache.resize(m_items.size());
  m_nMode = 0;
  if (count) *count = m_nCount;
  return true;
}

bool COutlookSession::BeginEnum(bool reset) {
  m_nMode = 1;
  if (reset) DropCache();
  // A complete cache from an earlier pass is used again without asking the store. Otherwise the
  // contacts are listed anew, without a category; records in m_byOid survive this when reset is
  // false.
  if (!m_bCacheComplete) {
    m_cache.clear();
    m_sortProperty = 0;
    OpenItems({});
    m_cache.resize(m_items.size());
  }
  m_bItemsOpen = true;
  m_nIndex = 1;
  return true;
}

bool COutlookSession::HasMore() {
  if (m_nIndex <= m_nCount) return true;
  // Only a sequential pass that reached its end makes the cache complete. A category view never
  // does, so BeginEnum cannot mistake its part of the contacts for the whole. With 3 contacts this
  // happens once m_nIndex is 4.
  if (m_nMode == 1) {
    m_bItemsOpen = false;
    m_bCacheComplete = true;
  }
  return false;
}

void COutlookSession::FillCache() {
  std::vector<int32_t> wanted;
  for (size_t i = 0; i < m_cache.size() && i < m_items.size(); ++i)
    if (!m_cache[i]) wanted.push_back(m_items[i]);
  std::vector<pim::ContactItem> items;
  if (wanted.empty() || !m_pApp->Store()->GetContacts(wanted, items)) return;
  size_t next = 0;
  for (size_t i = 0; i < m_cache.size() && i < m_items.size() && next < items.size(); ++i) {
    // The store leaves out contacts that are gone, and the matching relies on the rest keeping the
    // order asked for. For ids 7, 9, 12 with 9 missing, the items are 7 and 12: the slot of 9 is
    // passed over and 12 lands in its own slot.
    if (m_cache[i] || m_items[i] != items[next].oid) continue;
    auto c = std::make_unique<COutlookContact>();
    c->ReadFrom(std::move(items[next++]));
    c->FillDerived();
    m_cache[i] = std::move(c);
  }
}

COutlookContact* COutlookSession::NextContact() {
  if (m_nIndex < 1 || m_nIndex > m_nCount || static_cast<size_t>(m_nIndex) > m_cache.size()) return nullptr;
  auto& slot = m_cache[m_nIndex - 1];
  if (!slot && !m_bCacheComplete) FillCache();
  // The index moves on even when the slot stayed empty. A null result inside the range therefore
  // means one unreadable contact, and HasMore, not null, tells the end of the pass.
  ++m_nIndex;
  return slot.get();
}

COutlookContact* COutlookSession::GetContact(int index) {
  if (index < 1 || index > m_nCount || static_cast<size_t>(index) > m_cache.size()) return nullptr;
  auto& slot = m_cache[index - 1];
  if (!slot) FillCache();
  return slot.get();
}

COutlookContact* COutlookSession::GetContactByOid(int32_t oid) {
  // A hit here returns the record as the pass read it, without looking at the store again.
  if (m_bCacheComplete)
    for (auto& c : m_cache)
      if (c && c->m_nOid == oid) return c.get();
  // Not in a complete cache: the contact may be newer than the pass.
  auto fresh = Read(oid);
  if (!fresh) return nullptr;
  for (auto& c : m_byOid) {
    if (c->m_nOid == oid) {
      c->Assign(*fresh);  // keeps the record that callers may hold
      return c.get();
    }
  }
  // The vector holds pointers, so its growth does not move records already handed out.
  m_byOid.push_back(std::move(fresh));
  return m_byOid.back().get();
}

bool COutlookSession::UpdateContact(const COutlookContact& contact) {
  pim::ContactItem item;
  // The stored item is read first and the twenty texts are laid over it, so that its other
  // properties are written back as they were.
  if (!m_pApp->Store()->GetContact(contact.m_nOid, item)) return false;
  contact.WriteTo(item);
  return m_pApp->Store()->UpdateContact(item);
}

bool COutlookSession::FetchContacts(const std::vector<int32_t>& oids, std::vector<COutlookContact>& out) {
  out.clear();
  std::vector<pim::ContactItem> items;
  if (!m_pApp->Store()->GetContacts(oids, items)) return false;
  // Absent contacts make this shorter than oids, so callers match by m_nOid and not by position.
  // After a failed read out is empty.
  out.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    out[i].ReadFrom(std::move(items[i]));
    out[i].FillDerived();
  }
  return true;
}

bool COutlookSession::WriteContacts(std::vector<COutlookContact> creates,
                                    const std::vector<COutlookContact>& updates,
                                    const std::vector<COutlookContact>& read, std::vector<int32_t>* created,
                                    std::vector<int32_t>* gone, std::vector<int32_t>* moved) {
  // updates[i] and read[i] must be the same contact, as they are compared text by text. Unequal
  // lengths fail before the store is touched.
  if (read.size() != updates.size()) return false;
  pim::ContactStore* store = m_pApp->Store();
  std::vector<pim::ContactItem> newItems(creates.size()), changed(updates.size()), was(read.size());
  for (size_t i = 0; i < creates.size(); ++i) std::move(creates[i]).WriteTo(newItems[i]);
  // Both sides hold only the texts the update changed: what it leaves
  // (the other texts, further properties, categories) stays as stored.
  for (size_t i = 0; i < updates.size(); ++i) {
    changed[i].oid = updates[i].m_nOid;
    was[i].oid = read[i].m_nOid;
    for (int t = 0; t < COutlookContact::kTexts; ++t) {
      // If only the mobile number differs, both items carry that one property: the new value in
      // changed and the value as read in was, which lets the store notice a change made in
      // between.
      if (updates[i].Get(t) == read[i].Get(t)) continue;
      changed[i].SetById(COutlookContact::PropertyOf(t), updates[i].Get(t));
      was[i].SetById(COutlookContact::PropertyOf(t), read[i].Get(t));
    }
  }
  std::vector<pim::Oid> newOids, goneOids, movedOids;
  if (!store->WriteContacts(newItems, changed, &newOids, &goneOids, &was, &movedOids)) return false;
  // The result lists are optional and are filled only after the write succeeded; on failure they
  // keep their old content.
  if (created) created->assign(newOids.begin(), newOids.end());
  if (gone) gone->assign(goneOids.begin(), goneOids.end());
  if (moved) moved->assign(movedOids.begin(), movedOids.end());
  return true;
}

pim::StoreResult COutlookSession::LastStoreResult() const { return m_pApp->Store()->LastResult(); }
pim::ContactStore* COutlookSession::Store() { return m_pApp->Store(); }

bool COutlookSession::Sort(platform::WStringView property, bool descending) {
  const pim::ContactProperty* p = pim::FindPropertyByName(property);
  // An unknown name leaves the order, the cache and the records handed out untouched.
  if (!p) return false;
  m_sortProperty = p->id;
  m_bSortDescending = descending;
  // The cache is by position, which the new order changes.
  int mode = m_nMode;
  DropCache();
  // The category is kept, so a category view stays one in the new order; a pass starts again at
  // its first contact.
  OpenItems(m_category);
  m_cache.resize(m_items.size());
  m_nMode = mode;
  m_nIndex = 1;
  return true;
}
