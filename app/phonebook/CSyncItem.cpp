#include "app/phonebook/CSyncItem.h"

#include "app/phonebook/CPhonebookEntry.h"

void CSyncItem::MergeInto(CPhonebookEntry* entry) {
  if (!entry) return;
  CPhonebookEntryEx phone;
  ToEntry(&phone);
  // A text the phone sent replaces the handheld's; one it did not send may
  // simply be one it does not keep, so the handheld's stays.
  using Get = const char16_t* (CPhonebookEntry::*)() const;
  using Set = void (CPhonebookEntry::*)(const char16_t*);
  const std::pair<Get, Set> texts[] = {
      {&CPhonebookEntry::GetName, &CPhonebookEntry::SetName},
      {&CPhonebookEntry::GetFirstName, &CPhonebookEntry::SetFirstName},
      {&CPhonebookEntry::GetGeneralNumber, &CPhonebookEntry::SetGeneralNumber},
      {&CPhonebookEntry::GetMobileNumber, &CPhonebookEntry::SetMobileNumber},
      {&CPhonebookEntry::GetWorkNumber, &CPhonebookEntry::SetWorkNumber},
      {&CPhonebookEntry::GetFaxNumber, &CPhonebookEntry::SetFaxNumber},
      {&CPhonebookEntry::GetHomeNumber, &CPhonebookEntry::SetHomeNumber},
      {&CPhonebookEntry::GetNote, &CPhonebookEntry::SetNote},
      {&CPhonebookEntry::GetAddress, &CPhonebookEntry::SetAddress},
      {&CPhonebookEntry::GetEmail, &CPhonebookEntry::SetEmail},
      {&CPhonebookEntry::GetCompany, &CPhonebookEntry::SetCompany},
      {&CPhonebookEntry::GetTitle, &CPhonebookEntry::SetTitle},
      {&CPhonebookEntry::GetLuid, &CPhonebookEntry::SetLuid},
  };
  for (const auto& [get, set] : texts)
    if (const char16_t* text = (phone.*get)()) (entry->*set)(text);
  if (NumberOfKind(phone, phone.m_nPreferredKind)) entry->m_nPreferredKind = phone.m_nPreferredKind;
  entry->m_nGroup = phone.m_nGroup;
}
