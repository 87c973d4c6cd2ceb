#pragma once
// "New Folder" (dialog 140): asks for a folder name that the folder table
// does not hold yet (names compared with case).
#include "platform/ui/Dialog.h"

class CSmsFolderTable;

class CNewFolderDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 140;
  static constexpr uint32_t kNameEdit = 1000, kPrompt = 1134;

  explicit CNewFolderDlg(const CSmsFolderTable* table, ui::Window* parent = nullptr);

  platform::WString m_name;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
  bool OnHelpInfo() override;

 private:
  const CSmsFolderTable* m_pTable;
};
