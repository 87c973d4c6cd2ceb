#pragma once
// The file open and save dialog over the device's folders (paths keep the
// handheld's backslashes; nothing outside the device root is reachable).
// The filter is the handheld's: pairs "description|patterns" ended by
// "||". With no extension typed, the default extension is added. Opening
// with OFN_FILEMUSTEXIST refuses a missing file; saving with
// OFN_OVERWRITEPROMPT asks before an existing file is replaced.
#include <vector>

#include "platform/ui/Dialog.h"

namespace ui {

constexpr uint32_t OFN_READONLY = 0x1;
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr uint32_t OFN_HIDEREADONLY = 0x4;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;

constexpr uint32_t kOpenFileDialogId = 0xF301;
constexpr uint32_t kSaveFileDialogId = 0xF302;
// Its controls (the handheld's numbers).
constexpr uint32_t kFileTypeLabel = 1089;
constexpr uint32_t kFileNameLabel = 1090;
constexpr uint32_t kFileFolderLabel = 1091;
constexpr uint32_t kFileList = 1120;
constexpr uint32_t kFileTypeCombo = 1136;
constexpr uint32_t kFileFolderCombo = 1137;
constexpr uint32_t kFileNameEdit = 1152;

class FileDialog : public Dialog {
 public:
  FileDialog(bool open, platform::WStringView defaultExt, platform::WStringView fileName, uint32_t flags,
             platform::WStringView filter, Window* parent = nullptr);

  void SetTitle(platform::WStringView title);
  platform::WString GetPathName() const { return path_; }
  platform::WString GetFileName() const;   // with extension
  platform::WString GetFileTitle() const;  // without
  platform::WString GetFileExt() const;
  int GetFilterIndex() const { return filterIndex_; }
  // The folder shown (device path, "" for the root).
  platform::WString GetFolder() const { return folder_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void FillFolderCombo();
  void FillList();
  void ChangeFolder(const platform::WString& folder);
  struct FilterEntry {
    platform::WString description;
    std::vector<platform::WString> patterns;
  };
  DialogTemplate tmpl_;
  std::vector<DialogItem> items_;
  std::vector<platform::WString> texts_;
  bool open_;
  platform::WString defaultExt_, initial_, title_, path_, folder_;
  uint32_t flags_;
  std::vector<FilterEntry> filters_;
  int filterIndex_ = 1;
};

}  // namespace ui
