#include "app/phonebook/COutlookListItem.h"

#include "app/common/COutlookSession.h"
#include "app/shell/NumberCleanup.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneGlobals.h"
#include "drivers/core/GsmAlphabet.h"
#include "platform/core/Registry.h"

using platform::WString;
using platform::WStringView;

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

int ContactPositionOfSaveTo(int32_t saveTo) {
  switch (saveTo) {
    case SAVE_TO_MOBILE: return COutlookContact::MOBILE;
    case SAVE_TO_HOME: return COutlookContact::HOME;
    case SAVE_TO_BUSINESS: return COutlookContact::BUSINESS;
    case SAVE_TO_FAX: return COutlookContact::BUSINESS_FAX;
    default: return COutlookContact::PAGER;
  }
}

namespace {

// -1: not held; otherwise whether "RemoveX" is 1.
thread_local int t_removeX = -1;

bool RemoveX() {
  if (t_removeX >= 0) return t_removeX == 1;
  auto& reg = platform::Registry::Instance();
  uint32_t removeX = 0;
  auto key = reg.OpenKey(u"SOFTWARE\\Kelto\\Kalumo");
  return key && reg.GetDword(*key, u"RemoveX", &removeX) == platform::RegResult::Ok && removeX == 1;
}

}  // namespace

CContactNumberOption::CContactNumberOption() : m_outer(t_removeX) {
  if (m_outer < 0) t_removeX = RemoveX() ? 1 : 0;
}

CContactNumberOption::~CContactNumberOption() { t_removeX = m_outer; }

WString CleanContactNumber(WStringView number) { return RemoveX() ? DropBracketedZero(number) : WString(number); }

void COutlookListItem::CopyFrom(CLocalItem* item) {
  if (!item) return;
  CPhonebookEntryEx scratch;
  item->ToEntry(&scratch);
  int32_t oid = m_contact.m_nOid;
  FromEntry(&scratch);
  m_contact.m_nOid = oid;
}

void COutlookListItem::FromEntry(const CPhonebookEntry* e) {
  if (!e) return;
  COutlookContact& c = m_contact;
  // A text cleared in the entry is cleared in the contact. A text the data
  // file cut to its 255 characters keeps the contact's longer original.
  auto put = [&](int position, const char16_t* text) {
    WStringView t = text ? WStringView(text) : WStringView();
    const WString& old = c.Get(position);
    if (t.size() == kDataFileTextChars && old.size() > t.size() && WStringView(old).substr(0, t.size()) == t) return;
    c.Set(position, text);
  };
  put(COutlookContact::EMAIL, e->GetEmail());
  put(COutlookContact::COMPANY, e->GetCompany());
  put(COutlookContact::JOB_TITLE, e->GetTitle());
  put(COutlookContact::ADDRESS, e->GetAddress());
  put(COutlookContact::NOTE, e->GetNote());

  if (e->GetMemory() == MEMORY_CONTACT_LIST) {
    put(COutlookContact::LAST_NAME, e->GetName());
    put(COutlookContact::FIRST_NAME, e->GetFirstName());
  } else {
    WStringView name = e->GetName() ? WStringView(e->GetName()) : WStringView();
    size_t start = name.find_first_not_of(u' ');
    name = start == WStringView::npos ? WStringView() : name.substr(start);
    WString last, first;
    size_t blank = name.find(u' ');
    if (blank != WStringView::npos) {
      // The name is split as JoinNames joined it: a name with a blank is
      // simple text, first name first unless the settings say otherwise.
      WString head(name.substr(0, blank)), rest(name.substr(blank + 1));
      if (g_nNameOrder != NAME_ORDER_NAME_FIRST) {
        first = head;
        last = rest;
      } else {
        last = head;
        first = rest;
      }
    } else if (!name.empty() && !IsSimpleText(WString(name).c_str())) {
      // A name in a script without blanks: the family name is its first
      // character (both halves of a surrogate pair).
      size_t n = name.size() > 1 && IsHighSurrogate(name[0]) ? 2 : 1;
      last = name.substr(0, n);
      first = name.substr(n);
    } else {
      last = name;
    }
    put(COutlookContact::LAST_NAME, last.c_str());
    put(COutlookContact::FIRST_NAME, first.c_str());
  }

  bool allNumbers = e->GetMemory() == MEMORY_CONTACT_LIST ||
                    (e->GetMemory() == MEMORY_PHONE && HasProfileCapability(g_pProfile, CAP_MULTI_FIELD_ENTRIES));
  if (allNumbers) {
    const std::pair<const char16_t*, int> numbers[] = {
        {e->GetGeneralNumber(), COutlookContact::PAGER}, {e->GetMobileNumber(), COutlookContact::MOBILE},
        {e->GetHomeNumber(), COutlookContact::HOME},     {e->GetWorkNumber(), COutlookContact::BUSINESS},
        {e->GetFaxNumber(), COutlookContact::BUSINESS_FAX},
    };
    for (const auto& [number, position] : numbers) c.Set(position, number);
  } else if (const char16_t* preferred = NumberOfKind(*e, e->m_nPreferredKind)) {
    c.Set(ContactPositionOfSaveTo(m_nSaveToKind), preferred);
  }
}

void COutlookListItem::ToEntry(CPhonebookEntry* e) {
  if (!e) return;
  const COutlookContact& c = m_contact;
  auto text = [&](int position) { return c.Get(position).empty() ? nullptr : c.Get(position).c_str(); };
  auto number = [&](int position) { return CleanContactNumber(c.Get(position)); };
  e->SetLocation(-1);
  e->m_nOutlookOid = c.m_nOid;
  e->SetFirstName(text(COutlookContact::FIRST_NAME));
  e->SetName(text(COutlookContact::LAST_NAME));
  e->SetEmail(text(COutlookContact::EMAIL));
  e->SetCompany(text(COutlookContact::COMPANY));
  e->SetTitle(text(COutlookContact::JOB_TITLE));
  e->SetAddress(text(COutlookContact::ADDRESS));
  e->SetNote(text(COutlookContact::NOTE));
  e->SetMobileNumber(number(COutlookContact::MOBILE).c_str());
  e->SetHomeNumber(number(COutlookContact::HOME).c_str());
  e->SetWorkNumber(number(COutlookContact::BUSINESS).c_str());
  e->SetFaxNumber(number(COutlookContact::BUSINESS_FAX).c_str());
  e->SetGeneralNumber(number(COutlookContact::PAGER).c_str());
}

// ---------------------------------------------------------------------------
// COutlookContactList

void COutlookContactList::Clear() {
  m_items.clear();
  m_cursor = m_items.end();
}

void COutlookContactList::BeginEnum() { m_cursor = m_items.begin(); }
bool COutlookContactList::AtEnd() { return m_cursor == m_items.end(); }

COutlookListItem* COutlookContactList::Next() {
  if (m_cursor == m_items.end()) return nullptr;
  COutlookListItem* item = m_cursor->get();
  ++m_cursor;
  return item;
}

void COutlookContactList::Add(COutlookListItem* item) {
  if (item) m_items.emplace_back(item);
}

COutlookListItem* COutlookContactList::FindOrLoad(int32_t oid) {
  if (oid == -1) return nullptr;
  COutlookSession* session = COutlookSession::GetInstance();
  COutlookContact* fresh = session ? session->GetContactByOid(oid) : nullptr;
  if (!fresh) return nullptr;
  auto item = std::make_unique<COutlookListItem>(*fresh);
  COutlookListItem* result = item.get();
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if ((*it)->GetId() == oid) {
      // An enumeration standing on the replaced item moves to its successor.
      bool atCursor = it == m_cursor;
      auto next = m_items.erase(it);
      auto placed = m_items.insert(next, std::move(item));
      if (atCursor) m_cursor = placed;
      return result;
    }
  }
  m_items.push_back(std::move(item));
  return result;
}

COutlookListItem* COutlookContactList::WriteBack(int32_t oid) {
  COutlookSession* session = COutlookSession::GetInstance();
  for (auto& item : m_items) {
    // A write that failed is no written item.
    if (item->GetId() == oid) return session && session->UpdateContact(item->m_contact) ? item.get() : nullptr;
  }
  return nullptr;
}
