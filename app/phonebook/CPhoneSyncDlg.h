#pragma once
// "Synchronize with Phone" (dialog 171): the direction, the conflict policy
// and the media of "Sync. with Phone", written into the page's modes on OK
// (not to the registry).
#include <cstdint>

#include "app/phonebook/CPhonebookDialog.h"

struct PhonebookModes;
class CPhoneLink;

class CPhoneSyncDlg : public CPhonebookDialog {
 public:
  static constexpr uint32_t kDialogId = 171;
  static constexpr uint32_t kSyncRadio = 1033, kUploadRadio = 1034, kDownloadRadio = 1035, kUploadAllRadio = 1036,
                            kPolicyCombo = 1003, kPhoneCheck = 1054, kSimCheck = 1056, kContactsCheck = 1057,
                            kSyncLabel = 1137, kUpdateLabel = 1133, kBackupLabel = 1202, kMediaLabel = 1139;

  CPhoneSyncDlg(PhonebookModes& modes, CPhoneLink* phoneLink, ui::Window* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnRadio(int index);

  PhonebookModes& m_modes;
  CPhoneLink* m_pPhoneLink;
};
