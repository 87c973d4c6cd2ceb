#pragma once
// The numbers dialog (233): the five numbers of a multi-number entry, which
// of them is the preferred one, and its extra texts (e-mail, address,
// company, title, note) shown one at a time through a combo.
#include <cstdint>

#include "app/phonebook/CEntryDialogBase.h"
#include "platform/core/Text.h"

class CEntryNumbersDlg : public CEntryDialogBase {
 public:
  static constexpr uint32_t kDialogId = 233;
  static constexpr uint32_t kTextEdit = 1161, kTextCombo = 1162;
  static constexpr uint32_t kGeneralEdit = 1159, kHomeEdit = 1155, kMobileEdit = 1157, kBusinessEdit = 1149,
                            kFaxEdit = 1151;
  static constexpr uint32_t kGeneralCheck = 1152, kHomeCheck = 1154, kMobileCheck = 1156, kBusinessCheck = 1148,
                            kFaxCheck = 1150;
  // The extra texts in the combo's order.
  enum ExtraText { TEXT_EMAIL = 0, TEXT_ADDRESS, TEXT_COMPANY, TEXT_TITLE, TEXT_NOTE, TEXT_COUNT };

  explicit CEntryNumbersDlg(ui::Window* parent = nullptr);

  platform::WString m_email, m_address, m_company, m_title, m_note;
  platform::WString m_general, m_home, m_mobile, m_business, m_fax;
  int m_bFaxPreferred = 0, m_bGeneralPreferred = 0, m_bHomePreferred = 0, m_bMobilePreferred = 0,
      m_bBusinessPreferred = 0;
  int m_nShownText = TEXT_EMAIL;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(ui::DataExchange& dx) override;

 private:
  platform::WString* ExtraField(int index);
  void OnTextChosen();
  void OnPreferredChecked(uint32_t checkId);
};
