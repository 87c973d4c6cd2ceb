#pragma once
// The file browser's list: folders and the files of one extension; a tap
// opens a row, tap and hold offers Rename and New, and label editing
// renames folders and files.
#include "platform/ui/ListControl.h"

class CFileBrowseDlg;

class CFileBrowseList : public ui::ListControl {
 public:
  static constexpr uint32_t kStyle = 0x50804205;
  static constexpr uintptr_t kFolderRow = 1;

  explicit CFileBrowseList(CFileBrowseDlg* dialog);

  void FillFolder(platform::WStringView folder);
  void OnItemActivate(int row);
  // Whether the list takes the new text (never: the rename sets it).
  bool OnEndLabelEdit(int row, const char16_t* newText);

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnLButtonUp(uint32_t flags, ui::Point point) override;
  void OnTapAndHold(ui::Point point) override;

 private:
  CFileBrowseDlg* m_pDialog;
  gdi::ImageList m_images;
};
