/*
 * Asks for a folder name and lets OK through only when the name is not empty and not yet in the
 * folder table. The caller may preset m_name, which fills the edit at start, and reads it back
 * after IDOK. A refused name leaves the dialog open.
 */
#include "app/sms/CNewFolderDlg.h"

#include "app/shell/CUiHelper.h"
#include "app/shell/HelpViewer.h"
#include "app/sms/CSmsFolderTable.h"
#include "app/sms/SmsStrings.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/WindowTextSink.h"

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgLabel(CNewFolderDlg::kPrompt, u"Please enter new folder name:", 6, 8, 150, 10),
    ui::DlgEdit(CNewFolderDlg::kNameEdit, 6, 22, 150, 13),
    ui::DlgDefButton(ui::IDOK, u"OK", 30, 44, 50, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 90, 44, 50, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CNewFolderDlg::kDialogId, u"New Folder", 162, 66, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CNewFolderDlg::CNewFolderDlg(const CSmsFolderTable* table, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_pTable(table) {
  AddSmsStrings();
}

bool CNewFolderDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (auto* edit = GetDlgItemAs<ui::Edit>(kNameEdit)) {
    // The table's own name length caps the typing, so a typed name cannot exceed kNameUnits.
    edit->SetLimitText(CSmsFolderTable::kNameUnits);
    edit->SetWindowText(m_name);
    GotoDlgCtrl(edit);
  }
  // False tells the dialog manager to leave the focus where GotoDlgCtrl put it.
  return false;
}

void CNewFolderDlg::DoDataExchange(ui::DataExchange& dx) { ui::DDX_Text(dx, kNameEdit, m_name); }

void CNewFolderDlg::OnOK() {
  // Copies the edit's text into m_name through DoDataExchange; both checks below depend on it.
  if (!UpdateData(true)) return;
  if (m_name.empty()) {
    theTextStore.MessageBox(kTextEnterFolderName);
    return;
  }
  // Without a table the duplicate check is skipped and any name that is not empty is accepted.
  if (m_pTable && m_pTable->FindByName(m_name)) {
    theTextStore.MessageBox(kTextFolderExists);
    m_name.clear();
    return;
  }
  ui::InputPanel::Hide();
  EndDialog(ui::IDOK);
}

void CNewFolderDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

bool CNewFolderDlg::OnHelpInfo() { return ShowProgramHelp(); }
