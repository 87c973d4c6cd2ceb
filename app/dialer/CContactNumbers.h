#pragma once
// The numbers of one Pocket Outlook contact that the dialer offers, with the
// one chosen and the row of the information panel that shows it.
#include <cstdint>
#include <vector>

#include "platform/core/Text.h"

class COutlookContact;

struct ContactNumberEntry {
  platform::WString kind;            // "MobileTelephone", ...
  platform::WString number;
  platform::WString labelledNumber;  // "M:" + number, ...
};

class CContactNumbers {
 public:
  // Empties the entries and reads the contact; count 0 when Pocket Outlook
  // or the contact cannot be had.
  void LoadByOid(int32_t oid);
  void LoadFromContact(const COutlookContact& contact);
  // The contact of row (0-based) of the contacts search's list. False, with
  // the numbers held before kept, when the session has no such contact any
  // more (the store changed since the list was filled).
  bool LoadFromSearchRow(int row);
  // The contact's non-empty numbers in the order mobile, home, business,
  // business fax, pager; the count of those added.
  int AddNumbers(const COutlookContact& contact);
  // By the program's name order (nameOrder non-zero: last name first).
  platform::WString GetDisplayName(int nameOrder) const;
  platform::WString GetDisplayName() const;
  const ContactNumberEntry* GetCurrent() const;
  void Cycle(bool forward);

  int GetCount() const { return m_nCount; }
  int GetChosen() const { return m_nChosen; }
  int GetPosition() const { return m_nPosition; }
  int32_t GetOid() const { return m_nOid; }
  const std::vector<ContactNumberEntry>& Entries() const { return m_entries; }

 private:
  void Reset(int32_t oid);
  void TakeNames(const COutlookContact& contact);

  int32_t m_nCount = 0;
  int32_t m_nChosen = 0;
  int32_t m_nPosition = 1;
  int32_t m_nOid = 0;
  std::vector<ContactNumberEntry> m_entries;
  platform::WString m_displayName;
  platform::WString m_firstName;
  platform::WString m_lastName;
};
