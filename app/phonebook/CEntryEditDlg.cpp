#include "app/phonebook/CEntryEditDlg.h"

#include <vector>

#include "app/phonebook/CEntryNumbersDlg.h"
#include "app/phonebook/CGroupEditDlg.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/EntryDialogStrings.h"
#include "app/phonebook/PhoneNameCheck.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneGlobals.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"

using platform::WString;

namespace {

using D = CEntryEditDlg;

const ui::DialogItem kItems[] = {
    ui::DlgLabel(D::kNameLabel, u"Name:", 4, 6, 40, 10),
    ui::DlgEdit(D::kNameEdit, 46, 4, 108, 12),
    ui::Hidden(ui::DlgLabel(D::kSplitNameLabel, u"FN/LN:", 4, 6, 40, 10)),
    ui::Hidden(ui::DlgEdit(D::kFirstNameEdit, 46, 4, 52, 12)),
    ui::Hidden(ui::DlgEdit(D::kLastNameEdit, 102, 4, 52, 12)),
    ui::DlgLabel(ui::IDC_STATIC, u"Number:", 4, 22, 40, 10),
    ui::DlgEdit(D::kNumberEdit, 46, 20, 108, 12),
    ui::DlgCheckBox(D::kIdCheck, u"Id", 4, 37, 40, 10),
    ui::Disabled(ui::DlgEdit(D::kIdEdit, 46, 36, 40, 12, ui::ES_AUTOHSCROLL | ui::ES_NUMBER)),
    ui::DlgLabel(ui::IDC_STATIC, u"Group:", 4, 54, 40, 10),
    ui::DlgCombo(D::kGroupCombo, 46, 52, 70, 80),
    ui::DlgButton(D::kGroupEditButton, u"Edit...", 120, 52, 34, 13),
    ui::DlgButton(D::kMoreButton, u"More...", 4, 70, 44, 13),
    ui::DlgDefButton(ui::IDOK, u"Save", 58, 92, 46, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 108, 92, 46, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Edit", 158, 112, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

bool IsNumberKind(int32_t kind) { return kind >= NUMBER_GENERAL && kind <= NUMBER_MOBILE; }

}  // namespace

CEntryEditDlg::CEntryEditDlg(ui::Window* parent) : CEntryDialogBase(kTemplate, parent) {
  MapCommand(kIdCheck, [this] { OnIdChecked(); });
  MapControl(ui::EN_CHANGE, kNumberEdit, [this] { OnNumberChanged(); });
  MapCommand(kMoreButton, [this] { OnMore(); });
  MapCommand(kGroupEditButton, [this] { OnEditGroups(); });
  MapEditMenu({kNameEdit, kFirstNameEdit, kLastNameEdit, kNumberEdit, kIdEdit});
}

int CEntryEditDlg::HasCapability(int kind) const {
  return m_pPhoneLink ? m_pPhoneLink->HasCapability(kind) : HasProfileCapability(g_pProfile, kind);
}

bool CEntryEditDlg::IsMultiField() const {
  const int32_t memory = m_pEntry->GetMemory();
  return memory == MEMORY_CONTACT_LIST || (memory == MEMORY_PHONE && HasCapability(CAP_MULTI_FIELD_ENTRIES));
}

bool CEntryEditDlg::ShowsSplitName() const {
  return m_pEntry->GetMemory() == MEMORY_CONTACT_LIST || (IsMultiField() && HasCapability(CAP_OBEX_DRIVER));
}

bool CEntryEditDlg::OnInitDialog() {
  CEntryDialogBase::OnInitDialog();
  StartDialog(true);
  ui::InputPanel::Show();
  if (!m_pEntry) {
    EndDialog(ui::IDCANCEL);
    return true;
  }
  // An entry without a kind of its own is edited as general: the typed
  // number must land in one of its numbers.
  if (!IsNumberKind(m_pEntry->m_nPreferredKind)) m_pEntry->m_nPreferredKind = NUMBER_GENERAL;

  const bool split = ShowsSplitName();
  auto text = [](const char16_t* s) { return WString(s ? s : u""); };
  if (split) {
    // A phone entry shown split keeps its whole name as the last name, so
    // saving never takes the hidden name edit's empty text.
    m_firstName = text(m_pEntry->GetFirstName());
    m_lastName = text(m_pEntry->GetName());
    SetDlgItemText(kFirstNameEdit, m_firstName);
    SetDlgItemText(kLastNameEdit, m_lastName);
  } else {
    m_name = text(m_pEntry->GetName());
    SetDlgItemText(kNameEdit, m_name);
  }
  m_number = text(m_pEntry->GetPreferredNumber());
  m_pNumberEdit = GetDlgItemAs<ui::Edit>(kNumberEdit);
  SetDlgItemText(kNumberEdit, m_number);
  m_nId = m_pEntry->GetLocation();
  SetDlgItemInt(kIdEdit, m_nId);
  m_nGroup = m_pEntry->m_nGroup;

  for (uint32_t id : {kSplitNameLabel, kFirstNameEdit, kLastNameEdit})
    if (ui::Window* w = GetDlgItem(id)) w->ShowWindow(split ? ui::SW_SHOW : ui::SW_HIDE);
  for (uint32_t id : {kNameLabel, kNameEdit})
    if (ui::Window* w = GetDlgItem(id)) w->ShowWindow(split ? ui::SW_HIDE : ui::SW_SHOW);
  if (ui::Window* w = GetDlgItem(kMoreButton)) w->ShowWindow(IsMultiField() ? ui::SW_SHOW : ui::SW_HIDE);
  if (ui::Window* w = GetDlgItem(kIdEdit)) w->EnableWindow(false);
  if (ui::Window* w = GetDlgItem(kIdCheck)) w->EnableWindow(!split && m_pEntry->GetMemory() == MEMORY_SIM);
  FillGroups(m_nGroup);
  Focus(split ? kFirstNameEdit : kNameEdit);
  return false;
}

void CEntryEditDlg::FillGroups(int32_t group) {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kGroupCombo);
  if (!combo) return;
  if (theUiHelper) {
    theUiHelper->FillFilterCombo(*combo, CUiHelper::FILTER_GROUPS, false, false, false);
  } else {
    combo->ResetContent();
    combo->SetItemData(combo->AddString(LoadText(65196)), 0);
  }
  combo->SetCurSel(0);
  for (int i = 0; i < combo->GetCount(); ++i)
    if (static_cast<int32_t>(combo->GetItemData(i)) == group) combo->SetCurSel(i);
}

int32_t CEntryEditDlg::ChosenGroup() const {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kGroupCombo);
  int sel = combo ? combo->GetCurSel() : -1;
  return sel >= 0 ? static_cast<int32_t>(combo->GetItemData(sel)) : 0;
}

void CEntryEditDlg::Focus(uint32_t id) {
  if (ui::Window* w = GetDlgItem(id)) w->SetFocus();
}

void CEntryEditDlg::OnIdChecked() {
  if (ui::Window* w = GetDlgItem(kIdEdit)) w->EnableWindow(IsDlgButtonChecked(kIdCheck) != 0);
}

void CEntryEditDlg::OnNumberChanged() {
  if (!m_pEntry) return;
  m_number = GetDlgItemText(kNumberEdit);
  SetNumberOfKind(*m_pEntry, m_pEntry->m_nPreferredKind, m_number.c_str());
}

void CEntryEditDlg::OnMore() {
  if (!m_pEntry) return;
  CPhonebookEntryEx& e = *m_pEntry;
  auto text = [](const char16_t* s) { return WString(s ? s : u""); };
  CEntryNumbersDlg numbers(this);
  numbers.m_general = text(e.GetGeneralNumber());
  numbers.m_home = text(e.GetHomeNumber());
  numbers.m_mobile = text(e.GetMobileNumber());
  numbers.m_business = text(e.GetWorkNumber());
  numbers.m_fax = text(e.GetFaxNumber());
  numbers.m_note = text(e.GetNote());
  numbers.m_address = text(e.GetAddress());
  numbers.m_email = text(e.GetEmail());
  numbers.m_company = text(e.GetCompany());
  numbers.m_title = text(e.GetTitle());
  const int32_t kind = e.m_nPreferredKind;
  numbers.m_bGeneralPreferred = kind == NUMBER_GENERAL;
  numbers.m_bHomePreferred = kind == NUMBER_HOME;
  numbers.m_bMobilePreferred = kind == NUMBER_MOBILE;
  numbers.m_bBusinessPreferred = kind == NUMBER_WORK;
  numbers.m_bFaxPreferred = kind == NUMBER_FAX;
  if (numbers.DoModal() != ui::IDOK) return;
  e.SetGeneralNumber(numbers.m_general.c_str());
  e.SetHomeNumber(numbers.m_home.c_str());
  e.SetMobileNumber(numbers.m_mobile.c_str());
  e.SetWorkNumber(numbers.m_business.c_str());
  e.SetFaxNumber(numbers.m_fax.c_str());
  e.SetNote(numbers.m_note.c_str());
  e.SetAddress(numbers.m_address.c_str());
  e.SetEmail(numbers.m_email.c_str());
  e.SetCompany(numbers.m_company.c_str());
  e.SetTitle(numbers.m_title.c_str());
  const std::pair<int, int32_t> flags[] = {{numbers.m_bGeneralPreferred, NUMBER_GENERAL},
                                           {numbers.m_bHomePreferred, NUMBER_HOME},
                                           {numbers.m_bMobilePreferred, NUMBER_MOBILE},
                                           {numbers.m_bBusinessPreferred, NUMBER_WORK},
                                           {numbers.m_bFaxPreferred, NUMBER_FAX}};
  for (const auto& [flag, k] : flags)
    if (flag) e.m_nPreferredKind = k;
  // The number edit shows the preferred number as it now is.
  SetDlgItemText(kNumberEdit, text(e.GetPreferredNumber()));
}

void CEntryEditDlg::OnEditGroups() {
  const int32_t chosen = ChosenGroup();
  CGroupEditDlg groups(this);
  groups.DoModal();
  FillGroups(chosen);
  if (m_pDoc && !groups.DeletedGroups().empty()) {
    // Every entry of the document, so a new group that takes a freed id
    // gathers none of the old members.
    m_pDoc->ClearDeletedGroups(groups.DeletedGroups());
    m_bGroupsCleared = 1;
  }
}

bool CEntryEditDlg::ReadId(int32_t& id) {
  bool ok = false;
  int value = GetDlgItemInt(kIdEdit, &ok);
  const int32_t memory = m_pEntry->GetMemory();
  if (ok && m_pDoc && m_pDoc->IsLocationInRange(memory, value)) {
    id = value;
    return true;
  }
  int32_t first = 0, last = 0;
  if (m_pDoc) m_pDoc->GetLocationRange(memory, first, last);
  ui::AppMessageBox(platform::FormatText(LoadText(kTextIdOutOfRange).c_str(), first, last), ui::MB_OK,
                    kTextIdOutOfRange);
  Focus(kIdEdit);
  return false;
}

void CEntryEditDlg::OnOK() {
  if (!m_pEntry || !m_pDoc) return;
  const WString number = GetDlgItemText(kNumberEdit);
  if (number.empty() || !CUiHelper::IsDialString(number)) {
    Ask(number.empty() ? kTextEmptyNumber : kTextOnlyDialChars);
    Focus(kNumberEdit);
    return;
  }
  const bool split = ShowsSplitName();
  const int32_t memory = m_pEntry->GetMemory();
  // Phone memory and SIM take names in AT commands: what the phone cannot
  // take is refused here, not at the next synchronisation.
  if (memory == MEMORY_PHONE || memory == MEMORY_SIM) {
    const NameWriting writing = NameWritingOf(g_pProfile);
    const std::vector<uint32_t> names =
        split ? std::vector<uint32_t>{kFirstNameEdit, kLastNameEdit} : std::vector<uint32_t>{kNameEdit};
    for (uint32_t id : names) {
      if (IsNameSendable(GetDlgItemText(id), writing)) continue;
      Ask(kTextNameNotSendable);
      Focus(id);
      return;
    }
  }
  int32_t id = m_pEntry->GetLocation();
  if (GetDlgItemText(kIdEdit) != platform::FormatText(u"%d", m_pEntry->GetLocation()) && !ReadId(id)) return;
  m_nId = id;
  m_bIdChanged = id != m_pEntry->GetLocation();

  CPhonebookEntryEx copy;
  copy.CopyFrom(*m_pEntry);
  if (split) {
    m_firstName = GetDlgItemText(kFirstNameEdit);
    m_lastName = GetDlgItemText(kLastNameEdit);
    copy.SetName(m_lastName.c_str());
    copy.SetFirstName(m_firstName.c_str());
  } else {
    m_name = GetDlgItemText(kNameEdit);
    copy.SetName(m_name.c_str());
    copy.SetFirstName(nullptr);
  }
  SetNumberOfKind(copy, copy.m_nPreferredKind, number.c_str());
  copy.m_nGroup = ChosenGroup();

  if (!m_bIdChanged && !m_bAddMode) {
    // An item marked deleted meanwhile cannot be replaced: it is added anew.
    if (!m_pDoc->ReplaceEntry(copy)) m_pDoc->AddEntry(copy);
    Finish(ui::IDOK);
    return;
  }
  copy.SetLocation(id);
  if (!m_pDoc->AddEntry(copy)) {
    switch (Ask(kTextDuplicatedId, ui::MB_YESNOCANCEL)) {
      case ui::IDYES:
        m_bOverwrite = 1;
        m_pDoc->ReplaceEntry(copy);
        break;
      case ui::IDNO:
        OnCancel();
        return;
      default:
        Focus(kIdEdit);
        return;
    }
  }
  // The entry has moved: its old location goes.
  if (!m_bAddMode && m_bIdChanged) m_pDoc->DeleteEntry(*m_pEntry);
  Finish(ui::IDOK);
}

void CEntryEditDlg::Finish(intptr_t result) {
  ui::InputPanel::Hide();
  EndDialog(result);
}

void CEntryEditDlg::OnCancel() {
  m_bAddMode = 0;
  Finish(ui::IDCANCEL);
}
