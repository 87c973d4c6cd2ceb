#pragma once
// The SpeedDial dialog (280): adds, changes and removes speed-dial entries.
#include "app/dialer/CSpeedDialList.h"
#include "platform/ui/Dialog.h"

class CSpeedDialDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 280;
  static constexpr uint32_t kList = 1215, kNameEdit = 1217, kNumberEdit = 1218;
  static constexpr uint32_t kAdd = 1142, kDelete = 1143, kModify = 1219;

  CSpeedDialDlg(CSpeedDialList& list, ui::Window* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  void FillList();
  void UpdateButtons();
  void OnRowChosen();
  // The two checks of Add and Modify; false after telling the user.
  bool CheckEdits(platform::WString& name, platform::WString& number);
  void ClearEdits();
  void OnAdd();
  void OnDelete();
  void OnModify();
  void OnNumberChanged();
  int SelectedRow() const;

  CSpeedDialList& m_list;
  bool m_bFiltering = false;
};
