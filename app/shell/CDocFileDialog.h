#pragma once
// The file open and save dialog as the program uses it for data files,
// message files, logos and ring tones: the framework's own dialog on the
// device's folders.
#include "platform/ui/FileDialog.h"

class CDocFileDialog : public ui::FileDialog {
 public:
  CDocFileDialog(bool open, platform::WStringView defaultExt, platform::WStringView fileName, uint32_t flags,
                 platform::WStringView filter, ui::Window* parent = nullptr);
  void GetPathName(platform::WString& out) const { out = ui::FileDialog::GetPathName(); }
  using ui::FileDialog::GetPathName;

  platform::WString m_defaultExt;
  platform::WString m_fileName;
};
