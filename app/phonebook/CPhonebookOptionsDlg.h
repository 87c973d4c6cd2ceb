#pragma once
// The phonebook options (dialog 252): name order, number clean-up, the
// Unicode phonebook and connect on demand; OK writes them to the registry
// and to the phone link.
#include <cstdint>

#include "app/phonebook/CPhonebookDialog.h"

class CPhoneLink;

class CPhonebookOptionsDlg : public CPhonebookDialog {
 public:
  static constexpr uint32_t kDialogId = 252;
  static constexpr uint32_t kNameOrderCombo = 1192, kRemoveX = 1196, kUnicodePhonebook = 1199,
                            kConnectOnDemand = 1200;

  CPhonebookOptionsDlg(CPhoneLink* phoneLink, ui::Window* parent = nullptr);

  // In and out.
  int32_t m_bRemoveX = 1;
  int32_t m_bUnicodePB = 1;
  int32_t m_nNameOrder = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  CPhoneLink* m_pPhoneLink;
};
