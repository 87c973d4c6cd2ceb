#include "app/media/CRingtoneSendDlg.h"

#include <algorithm>

#include "app/common/CMelody.h"
#include "app/media/RingtoneStrings.h"
#include "app/media/SendRecipients.h"
#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgLabel(CRingtoneSendDlg::kModelLabel, u"Phone Model:", 4, 6, 50, 10),
    ui::DlgCombo(CRingtoneSendDlg::kModelList, 56, 4, 100, 50),
    ui::DlgButton(CRingtoneSendDlg::kTo, u"To...", 4, 22, 30, 14),
    ui::DlgCombo(CRingtoneSendDlg::kRecipients, 38, 22, 118, 80, ui::CBS_DROPDOWN | ui::CBS_AUTOHSCROLL),
    ui::DlgDefButton(ui::IDOK, u"OK", 40, 44, 40, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 84, 44, 40, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CRingtoneSendDlg::kDialogId, u"Send Ringtone", 160, 70, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CRingtoneSendDlg::CRingtoneSendDlg(CPageView* page, CMelody* melody, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_pPage(page), m_pMelody(melody) {
  AddRingtoneStrings();
  MapCommand(kTo, [this] { OnTo(); });
  MapControl(ui::CBN_EDITCHANGE, kRecipients, [this] { m_bPickerSet = 0; });
}

bool CRingtoneSendDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (auto* models = GetDlgItemAs<ui::ComboBox>(kModelList)) {
    models->AddString(LoadText(kTextNokia));
    models->AddString(LoadText(kTextMotorola));
    models->SetCurSel(0);
  }
  if (ui::ComboBox* combo = Recipients()) m_lastUsed.FillComboBox(*combo);
  if (theUiHelper) theUiHelper->ShowSip(this);
  bool dataFile = m_pPage && m_pPage->m_pServices && m_pPage->m_pServices->IsDataFileOpen();
  if (ui::Window* to = GetDlgItem(kTo)) to->EnableWindow(dataFile);
  if (ui::ComboBox* combo = Recipients()) combo->SetFocus();
  return false;
}

void CRingtoneSendDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CRingtoneSendDlg::CollectRecipients() {
  ui::ComboBox* combo = Recipients();
  if (!combo || m_bPickerSet) return;
  TakeTypedRecipient(*combo, m_lastUsed, m_recipients);
}

void CRingtoneSendDlg::OnTo() {
  CollectRecipients();
  if (!m_pPage || !m_pPage->m_pServices) return;
  m_pPage->m_pServices->PickRecipients(&m_recipients);
  if (ui::ComboBox* combo = Recipients()) {
    combo->SetCurSel(-1);
    combo->SetWindowText(RecipientsText(m_recipients));
  }
  // After the text, whose change would clear the mark again.
  m_bPickerSet = 1;
}

bool CRingtoneSendDlg::WasReached(platform::WStringView number) const {
  return std::find(m_reached.begin(), m_reached.end(), number) != m_reached.end();
}

void CRingtoneSendDlg::OnOK() {
  CollectRecipients();
  if (m_recipients.IsEmpty()) {
    theTextStore.MessageBox(kTextNoRecipients);
    return;
  }
  if (m_pPage && !m_pPage->PromptPhoneReady(kTextPhoneReady)) return;
  CPhoneLink* link = m_pPage ? m_pPage->m_pPhoneLink : nullptr;
  auto* models = GetDlgItemAs<ui::ComboBox>(kModelList);
  int variant = models && models->GetCurSel() == 1 ? 1 : 0;
  bool failed = false;
  {
    ui::WaitCursor wait;
    for (const NameNumber& r : m_recipients) {
      WString number = r.number;
      if (theUiHelper) theUiHelper->ApplyRemove0(number, r.number);
      if (WasReached(number)) continue;
      bool sent = link && m_pMelody && CUiHelper::IsDialString(number) &&
                  link->SendRingtoneBySms(m_pMelody, variant, number.c_str());
      if (sent) m_reached.push_back(number);
      else failed = true;
    }
  }
  if (failed) {
    theTextStore.MessageBox(kTextSendingFailed);
    return;
  }
  if (theUiHelper) theUiHelper->HideSip(this);
  m_lastUsed.AddAll(m_recipients);
  EndDialog(ui::IDOK);
}
