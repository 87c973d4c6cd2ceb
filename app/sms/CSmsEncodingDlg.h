#pragma once
// "Choose encoding" (dialog 241): the code page of a message text file.
// For an export it converts the message text to the chosen code page and
// writes the file; for an import it previews the start of the file in the
// chosen code page, which the page then reads the file in. The preview
// shows the first characters of the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Text.h"
#include "platform/ui/Dialog.h"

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

  // Import: the start of the file, and the code page proposed for it (0:
  // the handheld's page).
  void SetImport(std::string head, int proposedCodePage);
  // The page proposed for an import file: UTF-8 for one that begins with
  // its byte-order mark, or is valid UTF-8 and not plain ASCII; else 0. The
  // file is read through in pieces up to its first zero byte.
  static int ProposedCodePage(const std::string& hostPath, std::string* head);
  // Export: the message text, written to the device path on OK.
  void SetExport(platform::WString source, platform::WString path);

  int GetCodePage() const { return m_nCodePage; }
  const platform::WString& Converted16() const { return m_converted16; }
  const std::string& Converted8() const { return m_converted8; }
  // Characters the chosen code page cannot carry (export).
  size_t Unmapped() const { return m_nUnmapped; }
  // After OK: the export's file was written.
  bool Succeeded() const { return m_bSucceeded; }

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
  int m_nProposedCodePage = 0;
  size_t m_nLength = 0;
  platform::WString m_converted16;
  std::string m_converted8;
  bool m_bImport = false;
  platform::WString m_path;
  int m_nCodePage = 0;
  bool m_bConverted = false;
  size_t m_nUnmapped = 0;
  bool m_bSucceeded = false;
};
