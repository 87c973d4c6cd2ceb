#pragma once
// "Import from Outlook" (dialog 170): Pocket Outlook contacts of a
// category, checked to import, and the medium they go to.
#include <cstdint>
#include <vector>

#include "app/common/CContactPickerList.h"
#include "app/phonebook/CPhonebookDialog.h"

class COutlookContact;

class COutlookImportDlg : public CPhonebookDialog {
 public:
  static constexpr uint32_t kDialogId = 170;
  static constexpr uint32_t kCategoryCombo = 1072, kListPlace = 1055, kContactList = 1001, kSelectAll = 1054,
                            kMediaCombo = 1003;

  // listType: the page's (preselected when offered); the two flags say
  // whether the phone memory and the phone's contact list can be used.
  COutlookImportDlg(int listType, bool phoneUsable, bool contactListUsable, ui::Window* parent = nullptr);

  // After OK: the checked contacts (in the Outlook session's cache) and the
  // chosen medium (250, 100 or 200).
  const std::vector<COutlookContact*>& Contacts() const { return m_contacts; }
  int GetMedium() const { return m_nMedium; }
  CContactPickerList& List() { return m_list; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnCategoryChosen();
  void OnSelectAll();

  int32_t m_nListType;
  bool m_bPhone;
  bool m_bContactList;
  int32_t m_nMedium = 200;
  std::vector<COutlookContact*> m_contacts;
  CContactPickerList m_list;
};
