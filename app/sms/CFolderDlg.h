#pragma once
// "Folders" (dialog 146): creates, renames and deletes user folders (manage
// mode), copies and moves messages into a folder (copy/move mode) and
// chooses the folder of an import or export (folder-choice mode).
#include <cstdint>
#include <vector>

#include "app/sms/CFolderTree.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/Dialog.h"

class CSmsStore;
class CSmsMessage;
class CSmsFolderTable;
class IFrameServices;

class CFolderDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 146;
  static constexpr uint32_t kTreePlace = 1046, kCopy = 1117, kMove = 1121, kNew = 1111, kRename = 1120,
                            kDelete = 1114, kExportAll = 1107, kSelectLabel = 1110;
  static constexpr uint32_t kDealDeleting = 33036;
  enum Mode : int32_t { kManage = 0, kCopyMove = 1 };

  explicit CFolderDlg(CSmsFolderTable& table, ui::Window* parent = nullptr);

  // Set by the caller.
  CSmsStore* m_pStore = nullptr;
  platform::WString m_dataPath;
  int32_t m_nCurrentFolder = 400;
  IFrameServices* m_pServices = nullptr;
  std::vector<CSmsMessage*> m_messages;
  int32_t m_nMode = kManage;
  int32_t m_bFolderChoice = 0;
  int32_t m_bImportExport = 0;
  int32_t m_bImport = 0;
  // Read after the run.
  int32_t m_nChosenFolder = -1;
  int32_t m_bExportAll = 0;

  CFolderTree& Tree() { return m_tree; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
  bool OnHelpInfo() override;

 private:
  void FillTree();
  void PlaceButton(uint32_t id, uint32_t atId, bool keepSize = false);
  // The selected folder for a change; 0 (after the message) when none may be.
  int ChangeableFolder();
  void OnCopyMove(bool move);
  void OnNewFolder();
  void OnDeleteFolder();
  void OnRenameFolder();
  bool SaveStore();

  CSmsFolderTable& m_table;
  CFolderTree m_tree;
  gdi::ImageList m_images;
};
