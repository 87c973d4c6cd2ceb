#pragma once
// "Enter Password" (dialog 215): a data file's password, with its
// confirmation for a new one. The input starts masked; "Mask input" shows
// it in plain text on request, moving the text between the edits.
#include <cstdint>

#include "platform/core/Text.h"
#include "app/phonebook/CPhonebookDialog.h"

class CPasswordDlg : public CPhonebookDialog {
 public:
  static constexpr uint32_t kDialogId = 215;
  static constexpr uint32_t kPasswordLabel = 1136, kMaskedPassword = 1084, kPlainPassword = 1087, kMaskInput = 1085,
                            kConfirmLabel = 1091, kMaskedConfirm = 1086, kPlainConfirm = 1088;

  // newPassword: the form with confirmation (a new or re-protected file);
  // otherwise the password of a protected file, which may not be empty.
  explicit CPasswordDlg(bool newPassword, ui::Window* parent = nullptr);
  ~CPasswordDlg() override;

  // After OK (may be empty in the new-password form: no protection).
  const platform::WString& GetPassword() const { return m_password; }
  bool IsMasked() const { return m_bMasked; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void ApplyMask(bool masked);
  uint32_t PasswordEdit() const { return m_bMasked ? kMaskedPassword : kPlainPassword; }
  uint32_t ConfirmEdit() const { return m_bMasked ? kMaskedConfirm : kPlainConfirm; }
  void FocusPassword();

  bool m_bNewPassword;
  bool m_bMasked = true;
  platform::WString m_password;
};
