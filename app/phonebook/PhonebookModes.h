#pragma once
// The phonebook page's synchronisation and display settings, kept as
// DWORD values under "SOFTWARE\Kelto\Kalumo".
#include <cstdint>

enum PhonebookMedia : int32_t {
  MEDIA_LIST_ALL = 50,
  MEDIA_LIST_PHONE = 100,
  MEDIA_LIST_SIM = 200,
  MEDIA_LIST_CONTACTS = 250,
};

struct PhonebookModes {
  int32_t phoneMode = 1;    // "PhoneMode": SyncMode of "Sync. with Phone"
  int32_t impactMode = 2;   // "ImpactMode": 0 handheld wins, 1 phone wins, 2 ask
  int32_t outlookMode = 1;  // "OutLookMode": 0 from Outlook, 1 to Outlook
  int32_t mediaMode = 3;    // "MediaMode": 1 phone memory, 2 SIM, 4 contact list
  int32_t showDeleted = 1;  // "ShowTheDeleted": kept, nothing depends on it

  // Each value present replaces the member; a missing "ShowTheDeleted" is
  // written as 1.
  void Read();
  // The first four values (the Synchronize with Outlook dialog's OK).
  void Write() const;
};

// True for 50, 100, 200 and 250.
bool IsPhonebookMedia(uint32_t value);
