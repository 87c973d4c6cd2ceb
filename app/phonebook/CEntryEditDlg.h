#pragma once
// The entry edit dialog (148 "Edit"): adds or changes one entry of the
// phonebook document: name (or first and last name of a contact-list
// entry), the number of its preferred kind, its location ("Id", for SIM
// entries) and its caller group, with the numbers dialog for multi-number
// entries and the group editor.
#include <cstdint>

#include "app/phonebook/CEntryDialogBase.h"
#include "platform/core/Text.h"

class CPhonebookDoc;
class CPhonebookEntryEx;
class CPhoneLink;
namespace ui {
class Edit;
}

class CEntryEditDlg : public CEntryDialogBase {
 public:
  static constexpr uint32_t kDialogId = 148;
  static constexpr uint32_t kGroupCombo = 1003, kIdCheck = 1013, kNameLabel = 1015, kNameEdit = 1020,
                            kNumberEdit = 1021, kIdEdit = 1022, kMoreButton = 1144, kGroupEditButton = 1145,
                            kFirstNameEdit = 1186, kLastNameEdit = 1187, kSplitNameLabel = 1188;

  explicit CEntryEditDlg(ui::Window* parent = nullptr);

  // The entry stays the caller's; the dialog keeps the typed number in it.
  void SetEntry(CPhonebookEntryEx* entry) { m_pEntry = entry; }
  void SetListType(int32_t listType) { m_nListType = listType; }
  void SetDocument(CPhonebookDoc* doc) { m_pDoc = doc; }
  void SetPhoneLink(CPhoneLink* link) { m_pPhoneLink = link; }
  void SetAddMode(bool add) { m_bAddMode = add ? 1 : 0; }
  bool IsAddMode() const { return m_bAddMode != 0; }

  platform::WString m_name;
  platform::WString m_number;
  int32_t m_nId = 0;
  platform::WString m_firstName;
  platform::WString m_lastName;
  int32_t m_bIdChanged = 0;
  int32_t m_bOverwrite = 0;
  int32_t m_bAddMode = 0;
  ui::Edit* m_pNumberEdit = nullptr;
  CPhonebookEntryEx* m_pEntry = nullptr;
  int32_t m_nGroup = -1;
  CPhonebookDoc* m_pDoc = nullptr;
  int32_t m_nListType = 0;
  CPhoneLink* m_pPhoneLink = nullptr;
  // The group editor deleted groups and other entries lost them: the
  // document changed even when the dialog is cancelled.
  int32_t m_bGroupsCleared = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  int HasCapability(int kind) const;
  bool IsMultiField() const;
  bool ShowsSplitName() const;
  void FillGroups(int32_t group);
  int32_t ChosenGroup() const;
  void OnIdChecked();
  void OnNumberChanged();
  void OnMore();
  void OnEditGroups();
  // The location typed into the Id edit; false (with the message shown)
  // when it is not one of the memory's.
  bool ReadId(int32_t& id);
  void Focus(uint32_t id);
  void Finish(intptr_t result);
};
