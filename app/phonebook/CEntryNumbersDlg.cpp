#include "app/phonebook/CEntryNumbersDlg.h"

#include "app/phonebook/EntryDialogStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/InputPanel.h"

using platform::WString;

namespace {

using D = CEntryNumbersDlg;
constexpr int16_t kEditX = 46, kEditW = 92, kCheckX = 142;

// Number edits with their labels and the check box that makes each the
// preferred one, top to bottom.
struct NumberRow {
  uint32_t edit, check;
};
constexpr NumberRow kRows[] = {{D::kGeneralEdit, D::kGeneralCheck},
                               {D::kHomeEdit, D::kHomeCheck},
                               {D::kMobileEdit, D::kMobileCheck},
                               {D::kBusinessEdit, D::kBusinessCheck},
                               {D::kFaxEdit, D::kFaxCheck}};

const ui::DialogItem kItems[] = {
    ui::DlgLabel(ui::IDC_STATIC, u"General:", 4, 4, 40, 10),
    ui::DlgEdit(D::kGeneralEdit, kEditX, 2, kEditW, 12),
    ui::DlgCheckBox(D::kGeneralCheck, u"", kCheckX, 3, 12, 10),
    ui::DlgLabel(ui::IDC_STATIC, u"Home:", 4, 18, 40, 10),
    ui::DlgEdit(D::kHomeEdit, kEditX, 16, kEditW, 12),
    ui::DlgCheckBox(D::kHomeCheck, u"", kCheckX, 17, 12, 10),
    ui::DlgLabel(ui::IDC_STATIC, u"Mobile:", 4, 32, 40, 10),
    ui::DlgEdit(D::kMobileEdit, kEditX, 30, kEditW, 12),
    ui::DlgCheckBox(D::kMobileCheck, u"", kCheckX, 31, 12, 10),
    ui::DlgLabel(ui::IDC_STATIC, u"Business:", 4, 46, 40, 10),
    ui::DlgEdit(D::kBusinessEdit, kEditX, 44, kEditW, 12),
    ui::DlgCheckBox(D::kBusinessCheck, u"", kCheckX, 45, 12, 10),
    ui::DlgLabel(ui::IDC_STATIC, u"Fax:", 4, 60, 40, 10),
    ui::DlgEdit(D::kFaxEdit, kEditX, 58, kEditW, 12),
    ui::DlgCheckBox(D::kFaxCheck, u"", kCheckX, 59, 12, 10),
    // The buttons beside the combo: with the input panel up the dialog
    // keeps little more than a hundred units.
    ui::DlgCombo(D::kTextCombo, 4, 74, 60, 80),
    ui::DlgDefButton(ui::IDOK, u"Save", 68, 73, 42, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 114, 73, 42, 14),
    ui::DlgEdit(D::kTextEdit, 4, 90, 152, 22, ui::ES_MULTILINE | ui::ES_AUTOVSCROLL | ui::WS_VSCROLL),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"More", 160, 114, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CEntryNumbersDlg::CEntryNumbersDlg(ui::Window* parent) : CEntryDialogBase(kTemplate, parent) {
  MapControl(ui::CBN_SELCHANGE, kTextCombo, [this] { OnTextChosen(); });
  for (const NumberRow& row : kRows) MapCommand(row.check, [this, id = row.check] { OnPreferredChecked(id); });
  MapEditMenu({kGeneralEdit, kHomeEdit, kMobileEdit, kBusinessEdit, kFaxEdit});
}

WString* CEntryNumbersDlg::ExtraField(int index) {
  WString* fields[TEXT_COUNT] = {&m_email, &m_address, &m_company, &m_title, &m_note};
  return index >= 0 && index < TEXT_COUNT ? fields[index] : nullptr;
}

bool CEntryNumbersDlg::OnInitDialog() {
  CEntryDialogBase::OnInitDialog();
  StartDialog(true);
  if (auto* combo = GetDlgItemAs<ui::ComboBox>(kTextCombo)) {
    for (int id : {kTextEmail, kTextAddress, kTextCompany, kTextTitle, kTextNote}) combo->AddString(LoadText(id));
    combo->SetCurSel(TEXT_EMAIL);
  }
  m_nShownText = TEXT_EMAIL;
  SetDlgItemText(kTextEdit, m_email);
  ui::InputPanel::Show();
  if (ui::Window* w = GetDlgItem(kGeneralEdit)) {
    w->SetFocus();
    return false;
  }
  return true;
}

void CEntryNumbersDlg::DoDataExchange(ui::DataExchange& dx) {
  ui::DDX_Text(dx, kGeneralEdit, m_general);
  ui::DDX_Text(dx, kHomeEdit, m_home);
  ui::DDX_Text(dx, kMobileEdit, m_mobile);
  ui::DDX_Text(dx, kBusinessEdit, m_business);
  ui::DDX_Text(dx, kFaxEdit, m_fax);
  ui::DDX_Check(dx, kGeneralCheck, m_bGeneralPreferred);
  ui::DDX_Check(dx, kHomeCheck, m_bHomePreferred);
  ui::DDX_Check(dx, kMobileCheck, m_bMobilePreferred);
  ui::DDX_Check(dx, kBusinessCheck, m_bBusinessPreferred);
  ui::DDX_Check(dx, kFaxCheck, m_bFaxPreferred);
}

void CEntryNumbersDlg::OnTextChosen() {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kTextCombo);
  if (!combo) return;
  if (WString* shown = ExtraField(m_nShownText)) *shown = GetDlgItemText(kTextEdit);
  m_nShownText = combo->GetCurSel();
  WString* next = ExtraField(m_nShownText);
  SetDlgItemText(kTextEdit, next ? *next : WString());
}

void CEntryNumbersDlg::OnPreferredChecked(uint32_t checkId) {
  if (!IsDlgButtonChecked(checkId)) return;
  for (const NumberRow& row : kRows)
    if (row.check != checkId) CheckDlgButton(row.check, 0);
}

void CEntryNumbersDlg::OnOK() {
  for (const NumberRow& row : kRows) {
    WString number = GetDlgItemText(row.edit);
    int text = 0;
    if (IsDlgButtonChecked(row.check) && number.empty())
      text = kTextPreferredEmpty;
    else if (!number.empty() && !CUiHelper::IsDialString(number))
      text = kTextOnlyDialChars;
    if (!text) continue;
    Ask(text);
    if (ui::Window* w = GetDlgItem(row.edit)) w->SetFocus();
    return;
  }
  if (WString* shown = ExtraField(m_nShownText)) *shown = GetDlgItemText(kTextEdit);
  if (!UpdateData(true)) return;
  ui::InputPanel::Hide();
  EndDialog(ui::IDOK);
}
