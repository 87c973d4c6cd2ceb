#pragma once
// The phonebook page's synchronisation settings: the mode and conflict
// policy of "Sync. with Phone", the Outlook direction and the media, kept
// as DWORDs under "SOFTWARE\Kelto\Kalumo".
#include <cstdint>

struct PhonebookModes {
  int32_t m_nPhoneMode = 1;     // SyncMode, "PhoneMode"
  int32_t m_nImpactMode = 2;    // ImpactMode, "ImpactMode"
  int32_t m_nOutlookMode = 1;   // 0 update Kalumo, 1 update Outlook, "OutLookMode"
  int32_t m_nMediaMode = 3;     // 1 phone memory, 2 SIM, 4 contact list, "MediaMode"
  int32_t m_bShowTheDeleted = 1;  // "ShowTheDeleted", kept only

  static constexpr int32_t kMediaPhone = 1, kMediaSim = 2, kMediaContacts = 4;

  // Each value that exists replaces the member; a missing "ShowTheDeleted"
  // is written as 1.
  void Read();
  // The first four values; false when the key cannot be written.
  bool Write() const;
};
