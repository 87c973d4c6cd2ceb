#include "app/media/CSendLogoDlg.h"

#include <algorithm>

#include "app/common/CLogoPicture.h"
#include "app/media/LogoDialogStrings.h"
#include "app/media/SendRecipients.h"
#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgButton(CSendLogoDlg::kTo, u"To...", 4, 4, 30, 14),
    ui::DlgCombo(CSendLogoDlg::kRecipients, 38, 4, 118, 80, ui::CBS_DROPDOWN | ui::CBS_AUTOHSCROLL),
    ui::DlgRadio(CSendLogoDlg::kOperatorLogo, u"Operator Logo:", 4, 24, 80, 10, ui::WS_GROUP),
    ui::DlgCombo(CSendLogoDlg::kCountryList, 14, 36, 142, 90, ui::CBS_DROPDOWNLIST | ui::CBS_SORT),
    ui::DlgCombo(CSendLogoDlg::kNetworkList, 14, 52, 142, 90, ui::CBS_DROPDOWN | ui::CBS_SORT),
    ui::DlgRadio(CSendLogoDlg::kCallerGroup, u"Caller Group:", 4, 70, 80, 10),
    ui::DlgCombo(CSendLogoDlg::kGroupList, 14, 82, 142, 70),
    ui::DlgDefButton(ui::IDOK, u"OK", 40, 102, 40, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 84, 102, 40, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CSendLogoDlg::kDialogId, u"Send logo", 160, 122, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

constexpr int kGroupTexts[] = {kTextGroupFamily, kTextGroupVip, kTextGroupFriends, kTextGroupColleagues,
                               kTextGroupOther};

}  // namespace

CSendLogoDlg::CSendLogoDlg(CPageView* page, CLogoPicture* picture, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_pPage(page), m_pPicture(picture) {
  AddLogoDialogStrings();
  MapCommand(kTo, [this] { OnTo(); });
  MapControl(ui::BN_CLICKED, kOperatorLogo, [this] { OnRadio(); });
  MapControl(ui::BN_CLICKED, kCallerGroup, [this] { OnRadio(); });
  MapControl(ui::CBN_EDITCHANGE, kRecipients, [this] { m_bPicked = 0; });
  MapControl(ui::CBN_CLOSEUP, kCountryList, [this] {
    ui::ComboBox* countries = Combo(kCountryList);
    ui::ComboBox* networks = Combo(kNetworkList);
    CPhoneLink* link = m_pPage ? m_pPage->m_pPhoneLink : nullptr;
    if (!countries || !networks || !link || countries->GetCurSel() < 0) return;
    link->FillNetworkCombo(static_cast<int>(countries->GetItemData(countries->GetCurSel())), *networks);
  });
}

bool CSendLogoDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  CPhoneLink* link = m_pPage ? m_pPage->m_pPhoneLink : nullptr;
  if (link && Combo(kCountryList) && Combo(kNetworkList)) link->FillOperatorCombos(*Combo(kCountryList), *Combo(kNetworkList));
  if (ui::ComboBox* groups = Combo(kGroupList)) {
    for (int id : kGroupTexts) groups->AddString(LoadText(id));
    groups->SetCurSel(0);
  }
  CheckRadioButton(kOperatorLogo, kCallerGroup, kOperatorLogo);
  OnRadio();
  if (ui::ComboBox* combo = Combo(kRecipients)) m_lastUsed.FillComboBox(*combo);
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (theUiHelper) theUiHelper->ShowSip(this);
  const bool dataFile = m_pPage && m_pPage->m_pServices && m_pPage->m_pServices->IsDataFileOpen();
  if (ui::Window* to = GetDlgItem(kTo)) to->EnableWindow(dataFile);
  if (ui::ComboBox* combo = Combo(kRecipients)) combo->SetFocus();
  return false;
}

void CSendLogoDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (state != 0 && theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CSendLogoDlg::OnRadio() {
  m_nRadio = GetCheckedRadioButton(kOperatorLogo, kCallerGroup) == kCallerGroup ? 1 : 0;
  for (uint32_t id : {kCountryList, kNetworkList})
    if (ui::Window* w = GetDlgItem(id)) w->EnableWindow(m_nRadio == 0);
  if (ui::Window* w = GetDlgItem(kGroupList)) w->EnableWindow(m_nRadio == 1);
}

void CSendLogoDlg::CollectRecipients() {
  ui::ComboBox* combo = Combo(kRecipients);
  if (!combo || m_bPicked) return;
  TakeTypedRecipient(*combo, m_lastUsed, m_recipients);
}

void CSendLogoDlg::OnTo() {
  CollectRecipients();
  if (!m_pPage || !m_pPage->m_pServices) return;
  m_pPage->m_pServices->PickRecipients(&m_recipients);
  if (ui::ComboBox* combo = Combo(kRecipients)) {
    combo->SetCurSel(-1);
    combo->SetWindowText(RecipientsText(m_recipients));
  }
  // After the text, whose change would clear the mark again.
  m_bPicked = 1;
}

bool CSendLogoDlg::WasReached(platform::WStringView number) const {
  return std::find(m_reached.begin(), m_reached.end(), number) != m_reached.end();
}

void CSendLogoDlg::OnOK() {
  OnRadio();
  CollectRecipients();
  if (m_recipients.IsEmpty()) {
    theTextStore.MessageBox(kTextLogoNoRecipients);
    return;
  }
  if (m_pPage && !m_pPage->PromptPhoneReady(kTextLogoPhoneReady)) return;
  CPhoneLink* link = m_pPage ? m_pPage->m_pPhoneLink : nullptr;
  bool failed = false;
  {
    ui::WaitCursor wait;
    if (m_pPicture) {
      // The caller-group smart message has no group field: the group
      // chosen goes nowhere.
      if (m_nRadio == 1) {
        m_pPicture->SetKind(m_pPicture->GetKind(), LOGO_CALLER_GROUP, nullptr);
      } else {
        char code[CPhoneLink::kNetworkCodeBytes] = {};
        ui::ComboBox* networks = Combo(kNetworkList);
        if (link && networks && networks->GetCurSel() >= 0)
          link->GetNetworkCode(static_cast<int>(networks->GetItemData(networks->GetCurSel())), code, sizeof code);
        m_pPicture->SetKind(m_pPicture->GetKind(), LOGO_OPERATOR, code);
      }
    }
    for (const NameNumber& r : m_recipients) {
      WString number;
      if (theUiHelper) theUiHelper->ApplyRemove0(number, r.number);
      else number = r.number;
      if (WasReached(number)) continue;
      const bool sent = link && m_pPicture && CUiHelper::IsDialString(number) &&
                        link->SendLogoBySms(m_pPicture, number.c_str());
      if (sent) m_reached.push_back(number);
      else failed = true;
    }
  }
  if (failed) {
    theTextStore.MessageBox(kTextLogoSendingFailed);
    return;
  }
  if (theUiHelper) theUiHelper->HideSip(this);
  m_lastUsed.AddAll(m_recipients);
  EndDialog(ui::IDOK);
}

void CSendLogoDlg::OnCancel() {
  if (theUiHelper) theUiHelper->HideSip(this);
  ui::Dialog::OnCancel();
}
