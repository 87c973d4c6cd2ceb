#pragma once
// The group editor (235): the caller groups of the registry (key
// "SOFTWARE\Kelto\Kalumo\Group", one DWORD value per group: name = id),
// adding a group under the smallest free id and deleting groups.
#include <cstdint>
#include <vector>

#include "app/phonebook/CEntryDialogBase.h"

class CGroupEditDlg : public CEntryDialogBase {
 public:
  static constexpr uint32_t kDialogId = 235;
  static constexpr uint32_t kDeleteButton = 1114, kAddButton = 1163, kNameEdit = 1164, kList = 1165;
  static constexpr const char16_t* kGroupKey = u"SOFTWARE\\Kelto\\Kalumo\\Group";

  explicit CGroupEditDlg(ui::Window* parent = nullptr);

  // The ids of the groups deleted while the dialog was open.
  const std::vector<int32_t>& DeletedGroups() const { return m_deleted; }

 protected:
  bool OnInitDialog() override;

 private:
  void OnNameChanged();
  void OnAdd();
  void OnDelete();
  void SelectRow(int row);

  std::vector<int32_t> m_deleted;
};
