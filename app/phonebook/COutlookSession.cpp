#include "app/phonebook/COutlookSession.h"

#include "app/phonebook/CPoomApp.h"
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
    CPoomApp* app = CPoomApp::GetInstance();
    if (!app) return nullptr;
    s.reset(new COutlookSession(app));
  }
  return s.get();
}

void COutlookSession::ReleaseInstance() { Instance().reset(); }

void COutlookSession::DropCache() {
  m_cache.clear();
  m_byOid.clear();
  m_bCacheComplete = false;
}

void COutlookSession::OpenItems(platform::WStringView category) {
  m_category = category;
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
  if (m_nMode == 1) {
    m_bItemsOpen = false;
    m_bCacheComplete = true;
  }
  return false;
}

COutlookContact* COutlookSession::NextContact() {
  if (m_nIndex < 1 || m_nIndex > m_nCount || static_cast<size_t>(m_nIndex) > m_cache.size()) return nullptr;
  auto& slot = m_cache[m_nIndex - 1];
  if (!slot && !m_bCacheComplete) slot = Read(m_items[m_nIndex - 1]);
  ++m_nIndex;
  return slot.get();
}

COutlookContact* COutlookSession::GetContact(int index) {
  if (index < 1 || index > m_nCount || static_cast<size_t>(index) > m_cache.size()) return nullptr;
  auto& slot = m_cache[index - 1];
  if (!slot) slot = Read(m_items[index - 1]);
  return slot.get();
}

COutlookContact* COutlookSession::GetContactByOid(int32_t oid) {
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
  m_byOid.push_back(std::move(fresh));
  return m_byOid.back().get();
}

bool COutlookSession::UpdateContact(const COutlookContact& contact) {
  pim::ContactItem item;
  if (!m_pApp->Store()->GetContact(contact.m_nOid, item)) return false;
  contact.WriteTo(item);
  return m_pApp->Store()->UpdateContact(item);
}

bool COutlookSession::Sort(platform::WStringView property, bool descending) {
  const pim::ContactProperty* p = pim::FindPropertyByName(property);
  if (!p) return false;
  m_sortProperty = p->id;
  m_bSortDescending = descending;
  // The cache is by position, which the new order changes.
  int mode = m_nMode;
  DropCache();
  OpenItems(m_category);
  m_cache.resize(m_items.size());
  m_nMode = mode;
  m_nIndex = 1;
  return true;
}
