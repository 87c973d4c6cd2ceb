#pragma once
// "Recipients" (dialog 138): picks message recipients from the phonebook
// lists by medium, from a caller group or from the Pocket Outlook contacts
// into a list of chosen recipients (Add, Delete). In export mode it picks
// phonebook entries instead and hands them over as items.
#include <cstdint>
#include <vector>

#include "app/common/CContactPickerList.h"
#include "app/phonebook/CPhonebookDialog.h"

class CNameNumberArray;
class CPhoneLink;
class CStylusListCtrl;
namespace ui {
class ComboBox;
}

class CRecipientsDlg : public CPhonebookDialog {
 public:
  static constexpr uint32_t kDialogId = 138;
  static constexpr uint32_t kPhonebookRadio = 1175, kContactsRadio = 1176, kGroupRadio = 1177, kFilterCombo = 1178,
                            kListPlace = 1104, kSelectAll = 1107, kAdd = 1163, kChosenList = 1055, kDelete = 1143;
  static constexpr uint32_t kPhonebookList = 1210, kContactList = 1211;
  // The phonebook list's check-list modes.
  static constexpr int kExportListMode = 1, kRecipientListMode = 2;
  enum Source : int32_t { kSourcePhonebook = 0, kSourceContacts = 1, kSourceGroup = 2 };

  // recipients: in and out (may be null in export mode); phonebookList:
  // the phonebook page's second entry list, created over the dialog for
  // the run (null: no phonebook source); exportSelection: export mode.
  CRecipientsDlg(CNameNumberArray* recipients, CStylusListCtrl* phonebookList, bool exportSelection,
                 CPhoneLink* phoneLink, ui::Window* parent = nullptr);
  ~CRecipientsDlg() override;

  // Export mode, after OK: the checked phonebook items (CPhonebookItem*).
  const std::vector<void*>& PickedItems() const { return m_pickedItems; }
  int GetSource() const { return m_nSource; }
  CContactPickerList& Contacts() { return m_contacts; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  bool CreateLists();
  bool CreateContactsList();
  void ChooseSource(int source);
  void OnFilterChosen();
  void OnSelectAll();
  void OnAdd();
  void OnDelete();
  // The checked recipients of the visible source that have a number.
  void CollectVisible(CNameNumberArray& out);
  void ShowSourceList();
  void RedrawPhoneList();
  ui::ComboBox* FilterCombo() const;
  ui::ListControl* ChosenList() const;

  int32_t m_nSource = kSourcePhonebook;
  CNameNumberArray* m_pRecipients;
  CStylusListCtrl* m_pPhonebookList;
  int32_t m_bExportSelection;
  std::vector<void*> m_pickedItems;
  CPhoneLink* m_pPhoneLink;
  CContactPickerList m_contacts;
  ui::Rect m_contactsRect;
  platform::WString m_category;
};
