#include "app/phonebook/CSyncItem.h"

#include "app/phonebook/CPhonebookEntry.h"

void CSyncItem::MergeInto(CPhonebookEntry* entry) {
  if (!entry) return;
  CPhonebookEntryEx phone, keep;
  ToEntry(&phone);
  keep.CopyFrom(*entry);
  entry->CopyFrom(phone);
  // What only the handheld keeps.
  entry->SetMemory(keep.GetMemory());
  entry->m_nLocation = keep.m_nLocation;
  entry->m_nOutlookOid = keep.m_nOutlookOid;
  entry->m_nReservedNumber = keep.m_nReservedNumber;
  entry->m_nReservedFlag = keep.m_nReservedFlag;
  entry->SetExtraText(keep.GetExtraText());
  entry->SetExtraBlock(keep.GetExtraBlock());
  int32_t length = 0;
  const uint8_t* blob = keep.GetBlob(&length);
  entry->SetBlob(blob, length);
  if (!phone.GetLuid()) entry->SetLuid(keep.GetLuid());
}
