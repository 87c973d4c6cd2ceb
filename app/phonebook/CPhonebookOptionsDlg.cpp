#include "app/phonebook/CPhonebookOptionsDlg.h"

#include "app/phonebook/SyncDialogStrings.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/LinkFailure.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowTextSink.h"

namespace {

using D = CPhonebookOptionsDlg;

const ui::DialogItem kItems[] = {
    ui::DlgLabel(ui::IDC_STATIC, u"Name order:", 4, 6, 50, 10),
    ui::DlgCombo(D::kNameOrderCombo, 56, 4, 100, 40),
    ui::DlgCheckBox(D::kRemoveX, u"Remove (x) from contact ", 4, 22, 150, 10),
    ui::DlgCheckBox(D::kUnicodePhonebook, u"UNICODE Phonebook", 4, 36, 150, 10),
    ui::DlgCheckBox(D::kConnectOnDemand, u"Connect on Demand", 4, 50, 150, 10),
    ui::DlgDefButton(ui::IDOK, u"OK", 24, 68, 44, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 92, 68, 44, 14),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Options", 160, 86, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

bool WriteDword(const char16_t* keyPath, const char16_t* name, uint32_t value) {
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(keyPath);
  return key && reg.SetDword(*key, name, value) == platform::RegResult::Ok;
}

}  // namespace

CPhonebookOptionsDlg::CPhonebookOptionsDlg(CPhoneLink* phoneLink, ui::Window* parent)
    : CPhonebookDialog(kTemplate, parent), m_pPhoneLink(phoneLink) {
  AddSyncDialogStrings();
}

bool CPhonebookOptionsDlg::OnInitDialog() {
  CPhonebookDialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (auto* combo = GetDlgItemAs<ui::ComboBox>(kNameOrderCombo)) {
    combo->ResetContent();
    combo->AddString(LoadText(kTextFirstThenLast));
    combo->AddString(LoadText(kTextLastThenFirst));
    combo->SetCurSel(m_nNameOrder ? 1 : 0);
  }
  CheckDlgButton(kRemoveX, m_bRemoveX ? 1 : 0);
  CheckDlgButton(kUnicodePhonebook, m_bUnicodePB ? 1 : 0);
  int explicitConnect = 0;
  bool onDemand = m_pPhoneLink && m_pPhoneLink->GetLinkOnDemand(&explicitConnect);
  CheckDlgButton(kConnectOnDemand, onDemand ? 1 : 0);
  if (ui::Window* w = GetDlgItem(kConnectOnDemand)) w->EnableWindow(explicitConnect != 0);
  return true;
}

void CPhonebookOptionsDlg::OnOK() {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kNameOrderCombo);
  m_nNameOrder = combo && combo->GetCurSel() == 1 ? 1 : 0;
  m_bRemoveX = IsDlgButtonChecked(kRemoveX) ? 1 : 0;
  m_bUnicodePB = IsDlgButtonChecked(kUnicodePhonebook) ? 1 : 0;
  bool kept = WriteDword(u"SOFTWARE\\Kelto\\Kalumo", u"NameOrder", static_cast<uint32_t>(m_nNameOrder));
  kept = WriteDword(u"SOFTWARE\\Kelto\\Kalumo", u"RemoveX", static_cast<uint32_t>(m_bRemoveX)) && kept;
  // Read by the AT driver when it sets the phone up.
  kept = WriteDword(u"SOFTWARE\\Kelto\\Dorsan", u"UnicodePB", static_cast<uint32_t>(m_bUnicodePB)) && kept;
  if (!kept) TellSettingNotKept();
  if (m_pPhoneLink) m_pPhoneLink->SetLinkOnDemand(IsDlgButtonChecked(kConnectOnDemand) != 0);
  CPhonebookDialog::OnOK();
}

