#include "app/phonebook/CPasswordDlg.h"

#include <algorithm>

#include "app/phonebook/SyncDialogStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/SecretText.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

using D = CPasswordDlg;

const ui::DialogItem kItems[] = {
    ui::DlgLabel(D::kPasswordLabel, u"Password:", 4, 6, 40, 10),
    ui::DlgEdit(D::kMaskedPassword, 46, 4, 110, 12, ui::ES_AUTOHSCROLL | ui::ES_PASSWORD),
    ui::Hidden(ui::DlgEdit(D::kPlainPassword, 46, 4, 110, 12)),
    ui::DlgLabel(D::kConfirmLabel, u"Confirm:", 4, 22, 40, 10),
    ui::DlgEdit(D::kMaskedConfirm, 46, 20, 110, 12, ui::ES_AUTOHSCROLL | ui::ES_PASSWORD),
    ui::Hidden(ui::DlgEdit(D::kPlainConfirm, 46, 20, 110, 12)),
    ui::DlgCheckBox(D::kMaskInput, u"Mask input", 46, 36, 80, 10),
    ui::DlgDefButton(ui::IDOK, u"OK", 24, 52, 44, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 92, 52, 44, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Enter Password", 160, 70, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

void Show(ui::Dialog& d, uint32_t id, bool shown) {
  if (ui::Window* w = d.GetDlgItem(id)) w->ShowWindow(shown ? ui::SW_SHOW : ui::SW_HIDE);
}

// Moves an edit's text to the other edit, leaving no copy behind.
void MoveText(ui::Dialog& d, uint32_t from, uint32_t to) {
  WString text = d.GetDlgItemText(from);
  d.SetDlgItemText(to, text);
  d.SetDlgItemText(from, u"");
  platform::WipeText(text);
}

}  // namespace

CPasswordDlg::CPasswordDlg(bool newPassword, ui::Window* parent)
    : CPhonebookDialog(kTemplate, parent), m_bNewPassword(newPassword) {
  AddSyncDialogStrings();
  MapCommand(kMaskInput, [this] { ApplyMask(IsDlgButtonChecked(kMaskInput) != 0); });
}

CPasswordDlg::~CPasswordDlg() { platform::WipeText(m_password); }

bool CPasswordDlg::OnInitDialog() {
  CPhonebookDialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  // A password is never shown in the clear unless the user asks.
  m_bMasked = true;
  CheckDlgButton(kMaskInput, 1);
  Show(*this, kMaskedPassword, true);
  Show(*this, kPlainPassword, false);
  Show(*this, kConfirmLabel, m_bNewPassword);
  Show(*this, kMaskedConfirm, m_bNewPassword);
  Show(*this, kPlainConfirm, false);
  FocusPassword();
  return false;
}

void CPasswordDlg::FocusPassword() {
  if (ui::Window* edit = GetDlgItem(PasswordEdit())) GotoDlgCtrl(edit);
}

void CPasswordDlg::ApplyMask(bool masked) {
  if (masked == m_bMasked) return;
  uint32_t oldPassword = PasswordEdit(), oldConfirm = ConfirmEdit();
  m_bMasked = masked;
  MoveText(*this, oldPassword, PasswordEdit());
  MoveText(*this, oldConfirm, ConfirmEdit());
  Show(*this, oldPassword, false);
  Show(*this, PasswordEdit(), true);
  Show(*this, oldConfirm, false);
  Show(*this, ConfirmEdit(), m_bNewPassword);
}

void CPasswordDlg::OnOK() {
  WString password = GetDlgItemText(PasswordEdit());
  if (m_bNewPassword) {
    WString confirm = GetDlgItemText(ConfirmEdit());
    bool same = password == confirm;
    platform::WipeText(confirm);
    if (!same) {
      platform::WipeText(password);
      theTextStore.MessageBox(kTextPasswordsDiffer);
      FocusPassword();
      return;
    }
  } else if (password.empty()) {
    // A protected file cannot be opened without its password.
    theTextStore.MessageBox(kTextPasswordEmpty);
    FocusPassword();
    return;
  }
  platform::WipeText(m_password);
  m_password = std::move(password);
  // The edits give their text up too: the caller holds the one copy.
  SetDlgItemText(PasswordEdit(), u"");
  SetDlgItemText(ConfirmEdit(), u"");
  CPhonebookDialog::OnOK();
}

