#pragma once
// "Synchronize with Outlook" (dialog 172): the direction of the Pocket
// Outlook synchronisation; OK keeps it and writes the page's modes to the
// registry.
#include <cstdint>

#include "app/phonebook/CPhonebookDialog.h"

struct PhonebookModes;

class COutlookSyncDlg : public CPhonebookDialog {
 public:
  static constexpr uint32_t kDialogId = 172;
  static constexpr uint32_t kUpdateOutlookRadio = 1033, kUpdateKalumoRadio = 1034, kGroupBox = 1090, kInfoText = 1041;

  explicit COutlookSyncDlg(PhonebookModes& modes, ui::Window* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void ShowInfo(bool updateOutlook);

  PhonebookModes& m_modes;
};
