#pragma once
// The one view of the Pocket Outlook contacts that the phonebook, message
// and dialer code share: a collection of contacts (all, or one category's),
// sorted on request, read once into a cache whose records stay valid until
// the collection is opened anew.
#include <memory>
#include <vector>

#include "app/common/COutlookContact.h"
#include "platform/core/Text.h"
#include "platform/pim/ContactStore.h"

class CPoomApp;

class COutlookSession {
 public:
  // Null when Pocket Outlook cannot be reached.
  static COutlookSession* GetInstance();
  static void ReleaseInstance();

  bool OpenCategory(platform::WStringView category, int* count);
  bool BeginEnum(bool reset);
  bool HasMore();
  COutlookContact* NextContact();
  // 1-based; null outside 1..count.
  COutlookContact* GetContact(int index);
  COutlookContact* GetContactByOid(int32_t oid);
  bool UpdateContact(const COutlookContact& contact);

  // Batches, each one read or one transaction of the store. The contacts
  // with these OIDs (absent ones left out); false when the store could not
  // be read (held by another process past the wait, or failing).
  bool FetchContacts(const std::vector<int32_t>& oids, std::vector<COutlookContact>& out);
  // Creates and updates together, all or nothing; created receives the new
  // OIDs in order, gone the OIDs of updated contacts that no longer exist.
  // read holds each update's contact as it was read: an update writes only
  // the texts it changed from it, and a contact that another program
  // changed since in any of those is not written (its OID goes to moved).
  // The creates' texts are taken over.
  bool WriteContacts(std::vector<COutlookContact> creates, const std::vector<COutlookContact>& updates,
                     const std::vector<COutlookContact>& read, std::vector<int32_t>* created,
                     std::vector<int32_t>* gone, std::vector<int32_t>* moved);
  // How the last store call went: a held store is no missing contact.
  pim::StoreResult LastStoreResult() const;
  pim::ContactStore* Store();
  // By a property name ("FirstName", "LastName"); false for an unknown one.
  bool Sort(platform::WStringView property, bool descending);

  int GetCount() const { return m_nCount; }
  int GetMode() const { return m_nMode; }

 private:
  explicit COutlookSession(CPoomApp* app) : m_pApp(app) {}
  void DropCache();
  void OpenItems(platform::WStringView category);
  std::unique_ptr<COutlookContact> Read(int32_t oid);
  // Reads every empty slot of the cache in one query.
  void FillCache();

  CPoomApp* m_pApp;
  int m_nMode = -1;  // -1 nothing open, 0 category view, 1 sequential pass
  bool m_bItemsOpen = false;
  bool m_bCacheComplete = false;
  int m_nIndex = 1;
  int m_nCount = 0;
  platform::WString m_category;
  uint32_t m_sortProperty = 0;
  bool m_bSortDescending = false;
  std::vector<pim::Oid> m_items;
  std::vector<std::unique_ptr<COutlookContact>> m_cache;   // one slot per item
  std::vector<std::unique_ptr<COutlookContact>> m_byOid;   // fetched by OID
};
