#pragma once
// The program's own folder browser: a folder path combo, a type combo and
// a list that also creates and renames folders. After OK the folder member
// holds the chosen folder, or the chosen file's full path.
#include "app/shell/CFileBrowseList.h"
#include "platform/ui/Dialog.h"

class CFileBrowseDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 247;
  static constexpr uint32_t kListId = 1230;
  static constexpr uint32_t kFolderCombo = 1183;
  static constexpr uint32_t kTypeCombo = 1185;
  static constexpr uint32_t kListPlace = 1055;
  static constexpr uint32_t kNewButton = 1163;
  static constexpr uint32_t kRenameButton = 1120;

  explicit CFileBrowseDlg(ui::Window* parent = nullptr);

  void FillFolderCombo();
  void RefreshFileList();
  void OnFolderSelEndOk();
  void OnNewFolder();
  void OnRenameFile();

  CFileBrowseList m_list;
  platform::WString m_typeList;
  platform::WString m_folder;
  platform::WString m_extension;
  int32_t m_bFileChosen = 0;

 protected:
  bool OnInitDialog() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
};

const ui::DialogTemplate& FileBrowseTemplate();
