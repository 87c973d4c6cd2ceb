#pragma once
// "Choose encoding" (dialog 241): the code page of a message text file.
// For an export it converts the message text to the chosen code page and
// writes the file; for an import it converts the file's bytes to UTF-16 and
// files the messages. The preview shows the first characters of the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Text.h"
#include "platform/ui/Dialog.h"

class CSmsStore;
class CSmsFolderTable;
namespace ui {
class ComboBox;
}

class CSmsEncodingDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 241;
  static constexpr uint32_t kChooseLabel = 1171, kCodePageCombo = 1003, kMappingCheck = 1172, kPreviewLabel = 1173,
                            kPreviewEdit = 1174;
  static constexpr size_t kPreviewChars = 100;

  explicit CSmsEncodingDlg(ui::Window* parent = nullptr);

  // Import: the file's bytes into folder (0: by its folder lines).
  void SetImport(std::string source, int folder, CSmsStore* store, CSmsFolderTable* folders);
  // Export: the message text, written to the device path on OK.
  void SetExport(platform::WString source, platform::WString path);

  int GetCodePage() const { return m_nCodePage; }
  const platform::WString& Converted16() const { return m_converted16; }
  const std::string& Converted8() const { return m_converted8; }
  // Characters the chosen code page cannot carry (export).
  size_t Unmapped() const { return m_nUnmapped; }
  // After OK: the file was written, or at least one message was filed.
  bool Succeeded() const { return m_bSucceeded; }
  int Filed() const { return m_nFiled; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  ui::ComboBox* Combo() const;
  void OnCodePageChange();
  void Convert();
  void ShowPreview();
  bool WriteExport();

  std::string m_source8;
  platform::WString m_source16;
  int32_t m_nFolder = 0;
  size_t m_nLength = 0;
  platform::WString m_converted16;
  std::string m_converted8;
  bool m_bImport = false;
  platform::WString m_path;
  CSmsStore* m_pStore = nullptr;
  CSmsFolderTable* m_pFolders = nullptr;
  int m_nCodePage = 0;
  bool m_bConverted = false;
  size_t m_nUnmapped = 0;
  bool m_bSucceeded = false;
  int m_nFiled = 0;
};
