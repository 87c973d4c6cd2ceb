#include "app/phonebook/COutlookSyncDlg.h"

#include "app/phonebook/PhonebookModes.h"
#include "app/phonebook/SyncDialogStrings.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/LinkFailure.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/WindowTextSink.h"

namespace {

using D = COutlookSyncDlg;

const ui::DialogItem kItems[] = {
    ui::DlgRadio(D::kUpdateOutlookRadio, u"Update Outlook", 12, 16, 136, 10, ui::WS_GROUP),
    ui::DlgRadio(D::kUpdateKalumoRadio, u"Update Kalumo", 12, 30, 136, 10),
    ui::DlgGroupBox(D::kGroupBox, u"Synchronize with Outlook", 4, 3, 152, 44),
    ui::DlgLabel(D::kInfoText, u"", 6, 54, 148, 60),
    ui::DlgDefButton(ui::IDOK, u"OK", 24, 122, 44, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 92, 122, 44, 14),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Synchronize with Outlook", 160, 140, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

COutlookSyncDlg::COutlookSyncDlg(PhonebookModes& modes, ui::Window* parent)
    : CPhonebookDialog(kTemplate, parent), m_modes(modes) {
  AddSyncDialogStrings();
  MapCommand(kUpdateOutlookRadio, [this] { ShowInfo(true); });
  MapCommand(kUpdateKalumoRadio, [this] { ShowInfo(false); });
}

bool COutlookSyncDlg::OnInitDialog() {
  CPhonebookDialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  bool updateOutlook = m_modes.m_nOutlookMode == 1;
  CheckRadioButton(kUpdateOutlookRadio, kUpdateKalumoRadio, updateOutlook ? kUpdateOutlookRadio : kUpdateKalumoRadio);
  ShowInfo(updateOutlook);
  return true;
}

void COutlookSyncDlg::ShowInfo(bool updateOutlook) {
  SetDlgItemText(kInfoText, LoadText(updateOutlook ? kTextUpdateOutlookInfo : kTextUpdateKalumoInfo));
}

void COutlookSyncDlg::OnOK() {
  m_modes.m_nOutlookMode = GetCheckedRadioButton(kUpdateOutlookRadio, kUpdateKalumoRadio) == kUpdateOutlookRadio ? 1 : 0;
  // The run goes ahead with the choice either way; only its keeping failed.
  if (!m_modes.Write()) TellSettingNotKept();
  CPhonebookDialog::OnOK();
}

