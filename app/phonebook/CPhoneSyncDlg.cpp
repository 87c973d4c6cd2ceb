#include "app/phonebook/CPhoneSyncDlg.h"

#include "app/phonebook/CConflictPolicy.h"
#include "app/phonebook/CSyncEngine.h"
#include "app/phonebook/PhonebookModes.h"
#include "app/phonebook/SyncDialogStrings.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowTextSink.h"

namespace {

using D = CPhoneSyncDlg;

const ui::DialogItem kItems[] = {
    // The four radios first: one group, in index order.
    ui::DlgRadio(D::kSyncRadio, u"Synchronize Phonebook", 8, 14, 140, 10, ui::WS_GROUP),
    ui::DlgRadio(D::kUploadRadio, u"Upload Phonebook to Phone", 8, 56, 140, 10),
    ui::DlgRadio(D::kDownloadRadio, u"Download Phonebook", 8, 82, 140, 10),
    ui::DlgRadio(D::kUploadAllRadio, u"Upload All entries", 8, 94, 140, 10),
    ui::DlgCombo(D::kPolicyCombo, 20, 27, 136, 60, ui::CBS_DROPDOWNLIST | ui::WS_GROUP),
    ui::DlgLabel(D::kSyncLabel, u"Synchronize:", 4, 3, 120, 10),
    ui::DlgLabel(D::kUpdateLabel, u"Update:", 4, 45, 120, 10),
    ui::DlgLabel(D::kBackupLabel, u"Backup/Restore:", 4, 71, 120, 10),
    ui::DlgLabel(D::kMediaLabel, u"Media:", 4, 109, 120, 10),
    ui::DlgCheckBox(D::kPhoneCheck, u"Phone", 8, 121, 40, 10, ui::WS_GROUP),
    ui::DlgCheckBox(D::kSimCheck, u"SIM Card", 50, 121, 50, 10),
    ui::DlgCheckBox(D::kContactsCheck, u"Contacts", 102, 121, 54, 10),
    ui::DlgDefButton(ui::IDOK, u"OK", 24, 142, 44, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 92, 142, 44, 14),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Synchronize with Phone", 160, 160, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);
constexpr uint32_t kRadios[] = {D::kSyncRadio, D::kUploadRadio, D::kDownloadRadio, D::kUploadAllRadio};

}  // namespace

CPhoneSyncDlg::CPhoneSyncDlg(PhonebookModes& modes, CPhoneLink* phoneLink, ui::Window* parent)
    : CPhonebookDialog(kTemplate, parent), m_modes(modes), m_pPhoneLink(phoneLink) {
  AddSyncDialogStrings();
  for (int i = 0; i < 4; ++i) MapCommand(kRadios[i], [this, i] { OnRadio(i); });
}

bool CPhoneSyncDlg::OnInitDialog() {
  CPhonebookDialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  bool phone = m_pPhoneLink && m_pPhoneLink->HasCapability(6);
  bool contacts = m_pPhoneLink && m_pPhoneLink->HasCapability(7);
  CheckDlgButton(kPhoneCheck, phone ? 1 : 0);
  CheckDlgButton(kSimCheck, 1);
  CheckDlgButton(kContactsCheck, contacts ? 1 : 0);
  if (ui::Window* w = GetDlgItem(kPhoneCheck)) w->EnableWindow(phone);
  if (ui::Window* w = GetDlgItem(kContactsCheck)) w->EnableWindow(contacts);
  if (auto* combo = GetDlgItemAs<ui::ComboBox>(kPolicyCombo)) {
    combo->ResetContent();
    for (int id : {kTextReplaceOnPhone, kTextReplaceOnKalumo, kTextAskUser}) combo->AddString(LoadText(id));
    int policy = m_modes.m_nImpactMode;
    combo->SetCurSel(policy >= 0 && policy < combo->GetCount() ? policy : IMPACT_ASK);
    combo->EnableWindow(false);
  }
  int radio = 0;
  switch (m_modes.m_nPhoneMode) {
    case SYNC_MODE_DOWNLOAD: radio = 2; break;
    case SYNC_MODE_UPLOAD_ALL: radio = 3; break;
    case SYNC_MODE_UPLOAD_CHANGES: radio = 1; break;
    default: radio = 0; break;
  }
  CheckRadioButton(kSyncRadio, kUploadAllRadio, kRadios[radio]);
  if (radio == 0) OnRadio(0);
  return true;
}

void CPhoneSyncDlg::OnRadio(int index) {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kPolicyCombo);
  if (!combo) return;
  // The policy only matters to the two-way run; a download takes the phone's
  // data whole, so its combo is off as well.
  combo->EnableWindow(index == 0);
  if (index == 0) {
    int policy = m_modes.m_nImpactMode;
    combo->SetCurSel(policy >= 0 && policy < combo->GetCount() ? policy : IMPACT_ASK);
  }
}

void CPhoneSyncDlg::OnOK() {
  bool phone = IsDlgButtonChecked(kPhoneCheck) != 0;
  bool sim = IsDlgButtonChecked(kSimCheck) != 0;
  bool contacts = IsDlgButtonChecked(kContactsCheck) != 0;
  if (!phone && !sim && !contacts) {
    theTextStore.MessageBox(kTextNoMediaChosen);
    return;
  }
  auto* combo = GetDlgItemAs<ui::ComboBox>(kPolicyCombo);
  int policy = combo ? combo->GetCurSel() : -1;
  auto takePolicy = [&] {
    if (policy >= 0) m_modes.m_nImpactMode = policy;
  };
  switch (GetCheckedRadioButton(kSyncRadio, kUploadAllRadio)) {
    case kUploadRadio: m_modes.m_nPhoneMode = SYNC_MODE_UPLOAD_CHANGES; break;
    case kDownloadRadio:
      m_modes.m_nPhoneMode = SYNC_MODE_DOWNLOAD;
      takePolicy();
      break;
    case kUploadAllRadio: m_modes.m_nPhoneMode = SYNC_MODE_UPLOAD_ALL; break;
    default:
      m_modes.m_nPhoneMode = SYNC_MODE_TWO_WAY;
      takePolicy();
      break;
  }
  auto setBit = [&](int32_t bit, bool on) {
    m_modes.m_nMediaMode = on ? (m_modes.m_nMediaMode | bit) : (m_modes.m_nMediaMode & ~bit);
  };
  setBit(PhonebookModes::kMediaPhone, phone);
  setBit(PhonebookModes::kMediaSim, sim);
  setBit(PhonebookModes::kMediaContacts, contacts);
  CPhonebookDialog::OnOK();
}

