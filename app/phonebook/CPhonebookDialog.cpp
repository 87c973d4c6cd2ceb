#include "app/phonebook/CPhonebookDialog.h"

#include "app/shell/CUiHelper.h"
#include "app/shell/HelpViewer.h"

void CPhonebookDialog::OnOK() {
  if (theUiHelper) theUiHelper->HideSip(this);
  ui::Dialog::OnOK();
}

void CPhonebookDialog::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (state != ui::WA_INACTIVE && theUiHelper) theUiHelper->CheckExternalRequest(this);
}

bool CPhonebookDialog::OnHelpInfo() { return ShowProgramHelp(); }
