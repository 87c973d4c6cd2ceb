#pragma once
// The phone-side item of the AT store: one PhonebookRecord, converted to
// and from phonebook entries.
#include <cstdint>

#include "app/phonebook/CSyncItem.h"
#include "driverapi/DriverTypes.h"
#include "platform/core/Text.h"

class CPhoneRecord : public CSyncItem {
 public:
  CPhoneRecord();
  explicit CPhoneRecord(const PhonebookRecord& record);

  int32_t GetId() override;
  void SetId(int32_t id) override;
  CSyncItem* GetObject() override { return this; }
  void CopyFrom(CLocalItem* item) override;
  // 0 always: the engine compares through the local item.
  int Compare(CSyncItem*) override { return 0; }
  void FromEntry(const CPhonebookEntry* entry) override;
  void ToEntry(CPhonebookEntry* entry) override;
  void SetFlag(int32_t flag, ItemFlagValue value) override;
  ItemFlagValue GetFlag(int32_t flag) override;
  const LuidKey* GetLuid() override;
  void SetLuid(const LuidKey* key) override;
  void MergeInto(CPhonebookEntry* entry) override;
  bool IsUnreadable() override { return m_record.unreadable != 0; }

  PhonebookRecord& Record() { return m_record; }
  // Phone memory of a model that keeps several numbers and texts per
  // entry (the profile's MultiFieldEntries).
  bool MultiNumberMode() const;
  // The phone's text length for names in this record's memory (its
  // +CPBR/+CPBW text length); 0 when unknown.
  // With it, the character sets the driver writes names in there
  // (PhonebookCharset bits; 0 when it did not say).
  void SetNameLimit(int32_t limit, uint32_t charsets) {
    m_nNameLimit = limit;
    m_nCharsets = charsets;
  }
  // The part of a name that the phone keeps: what the driver writes of it
  // in those sets; without them, cut to the text length in the coding it is
  // written in (GSM septets, else UCS2 characters).
  static platform::WString PhoneCut(platform::WStringView name, int32_t limit, uint32_t charsets);
  // Whether a name read with the phone's "?" for letters the set it came in
  // lacks (nameReplaced) may be the phone's form of name: each "?" where
  // name has "?" or such a letter, the rest alike, whole or cut to the text
  // length. The set is 8859-1 when charsets say names are read in it, else
  // GSM.
  static bool MayStandFor(platform::WStringView read, platform::WStringView name, int32_t limit, uint32_t charsets);
  // The entry's whole name as FromEntry took it; after a write, the record's
  // name is what the phone keeps of it.
  const platform::WString& EntryName() const { return m_entryName; }

 private:
  PhonebookRecord m_record;
  int32_t m_bTouched = 0;
  int32_t m_bDeleted = 0;
  int32_t m_nUnused = 0;
  int32_t m_nNameLimit = 0;
  uint32_t m_nCharsets = 0;
  platform::WString m_entryName;
};
