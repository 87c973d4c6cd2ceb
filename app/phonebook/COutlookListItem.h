#pragma once
// The phonebook's Pocket Outlook side: one contact as a synchronisation
// item, converted to and from phonebook entries, and the list of them.
#include <list>
#include <memory>

#include "app/common/COutlookContact.h"
#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/CSyncItem.h"

class COutlookListItem : public CSyncItem {
 public:
  COutlookListItem() = default;
  explicit COutlookListItem(const COutlookContact& contact) { m_contact.Assign(contact); }

  int32_t GetId() override { return m_contact.m_nOid; }
  void SetId(int32_t id) override { m_contact.m_nOid = id; }
  CSyncItem* GetObject() override { return this; }
  void CopyFrom(CLocalItem* item) override;
  int Compare(CSyncItem*) override { return 0; }
  void FromEntry(const CPhonebookEntry* entry) override;
  void ToEntry(CPhonebookEntry* entry) override;
  void SetFlag(int32_t, ItemFlagValue) override {}
  ItemFlagValue GetFlag(int32_t) override { return -1; }
  const LuidKey* GetLuid() override { return nullptr; }
  void SetLuid(const LuidKey*) override {}

  COutlookContact m_contact;
  int32_t m_nSaveToKind = SAVE_TO_MOBILE;
};

// The contact's number position that a save-to kind names.
int ContactPositionOfSaveTo(int32_t saveTo);

// A number as the phonebook takes it from Pocket Outlook: with "RemoveX" = 1
// the bracketed trunk zero and every separator go, otherwise unchanged.
platform::WString CleanContactNumber(platform::WStringView number);

// While one lives on a thread, CleanContactNumber reads "RemoveX" once: an
// exchange of thousands of contacts asks the registry once, not per number.
class CContactNumberOption {
 public:
  CContactNumberOption();
  ~CContactNumberOption();
  CContactNumberOption(const CContactNumberOption&) = delete;
  CContactNumberOption& operator=(const CContactNumberOption&) = delete;

 private:
  int m_outer;
};

class COutlookContactList {
 public:
  virtual ~COutlookContactList() = default;
  virtual void Clear();
  virtual void BeginEnum();
  virtual bool AtEnd();
  virtual COutlookListItem* Next();
  // Takes ownership.
  virtual void Add(COutlookListItem* item);
  // Reads the contact afresh and replaces or appends its item; null for
  // OID -1 and for contacts Pocket Outlook does not have.
  COutlookListItem* FindOrLoad(int32_t oid);
  // Writes the listed item back to its contact; null when none is listed
  // or the write failed.
  COutlookListItem* WriteBack(int32_t oid);
  size_t Count() const { return m_items.size(); }

 private:
  std::list<std::unique_ptr<COutlookListItem>> m_items;
  std::list<std::unique_ptr<COutlookListItem>>::iterator m_cursor = m_items.end();
};
