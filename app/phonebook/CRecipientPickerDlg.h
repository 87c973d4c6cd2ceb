#pragma once
// The contacts picker (dialog 251): recipients from the Pocket Outlook
// contacts of a category, for pages whose frame has no recipients dialog
// of the phonebook.
#include <cstdint>

#include "app/common/CContactPickerList.h"
#include "app/phonebook/CPhonebookDialog.h"

class CNameNumberArray;

class CRecipientPickerDlg : public CPhonebookDialog {
 public:
  static constexpr uint32_t kDialogId = 251;
  static constexpr uint32_t kCategoryCombo = 1178, kSelectAll = 1107, kListPlace = 1104, kContactList = 1235;

  // recipients: appended to on OK (may be null: nothing is handed).
  explicit CRecipientPickerDlg(CNameNumberArray* recipients, ui::Window* parent = nullptr);
  ~CRecipientPickerDlg() override;

  // The creator the frame runs when no page offers a recipients dialog.
  static ui::Dialog* Create(CNameNumberArray* recipients);

  CContactPickerList& List() { return m_list; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnCategoryChosen();
  void OnSelectAll();

  CNameNumberArray* m_pRecipients;
  CContactPickerList m_list;
};
