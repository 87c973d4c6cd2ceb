#include "app/dialer/CContactNumbers.h"

#include "app/dialer/DialerRegistry.h"
#include "app/common/COutlookContact.h"
#include "app/common/COutlookSession.h"

using platform::WString;

void CContactNumbers::Reset(int32_t oid) {
  m_entries.clear();
  m_nOid = oid;
  m_nCount = 0;
  m_nChosen = 0;
  m_nPosition = 1;
  m_displayName.clear();
  m_firstName.clear();
  m_lastName.clear();
}

void CContactNumbers::TakeNames(const COutlookContact& contact) {
  m_firstName = contact.Get(COutlookContact::FIRST_NAME);
  m_lastName = contact.Get(COutlookContact::LAST_NAME);
  if (m_firstName.empty() && m_lastName.empty())
    m_displayName = !contact.Get(COutlookContact::COMPANY).empty() ? contact.Get(COutlookContact::COMPANY)
                                                                   : contact.m_displayName;
}

void CContactNumbers::LoadByOid(int32_t oid) {
  Reset(oid);
  COutlookSession* session = COutlookSession::GetInstance();
  if (!session) return;
  const COutlookContact* contact = session->GetContactByOid(oid);
  if (!contact) return;
  TakeNames(*contact);
  AddNumbers(*contact);
}

void CContactNumbers::LoadFromContact(const COutlookContact& contact) {
  Reset(0);
  TakeNames(contact);
  AddNumbers(contact);
}

bool CContactNumbers::LoadFromSearchRow(int row) {
  COutlookSession* session = COutlookSession::GetInstance();
  const COutlookContact* contact = session && row >= 0 ? session->GetContact(row + 1) : nullptr;
  if (!contact) return false;
  LoadFromContact(*contact);
  return true;
}

int CContactNumbers::AddNumbers(const COutlookContact& contact) {
  static const struct {
    int position;
    const char16_t* kind;
    const char16_t* label;
  } kNumbers[] = {
      {COutlookContact::MOBILE, u"MobileTelephone", u"M:"},
      {COutlookContact::HOME, u"HomeTelephone", u"H:"},
      {COutlookContact::BUSINESS, u"BusinessTelephone", u"O:"},
      {COutlookContact::BUSINESS_FAX, u"BusinessFax", u"F:"},
      {COutlookContact::PAGER, u"Pager", u"P:"},
  };
  int added = 0;
  for (const auto& k : kNumbers) {
    const WString& number = contact.Get(k.position);
    if (number.empty()) continue;
    m_entries.push_back({k.kind, number, WString(k.label) + number});
    ++added;
  }
  m_nCount += added;
  return added;
}

WString CContactNumbers::GetDisplayName(int nameOrder) const {
  const WString& a = nameOrder ? m_lastName : m_firstName;
  const WString& b = nameOrder ? m_firstName : m_lastName;
  if (!a.empty() && !b.empty()) return a + u" " + b;
  if (!a.empty()) return a;
  if (!b.empty()) return b;
  return m_displayName;
}

WString CContactNumbers::GetDisplayName() const { return GetDisplayName(ReadNameOrder()); }

const ContactNumberEntry* CContactNumbers::GetCurrent() const {
  return m_nChosen >= 0 && m_nChosen < m_nCount ? &m_entries[m_nChosen] : nullptr;
}

void CContactNumbers::Cycle(bool forward) {
  int n = m_nCount;
  if (n <= 1) return;
  if (n == 2) {
    m_nChosen = (m_nChosen + 1) % 2;
    m_nPosition = m_nChosen + 1;
    return;
  }
  if (forward) {
    m_nChosen = (m_nChosen + 1) % n;
    if (m_nPosition == 1 || m_nPosition == 2) ++m_nPosition;
  } else {
    m_nChosen = (m_nChosen + n - 1) % n;
    if (m_nPosition == 2 || m_nPosition == 3) --m_nPosition;
  }
}
