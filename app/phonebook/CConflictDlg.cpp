#include "app/phonebook/CConflictDlg.h"

#include "app/phonebook/CPhonebookEntry.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

void RegisterConflictIcons();

namespace {

using D = CConflictDlg;
constexpr uint32_t kText = ui::ES_MULTILINE | ui::ES_READONLY | ui::WS_VSCROLL;

const ui::DialogItem kItems[] = {
    ui::DlgLabel(D::kSelectLabel, u"Select:", 4, 4, 100, 10),
    // The three radios first: they are one group, exchanged as an index.
    ui::DlgRadio(D::kHandheldRadio, u"", 4, 20, 10, 10, ui::WS_GROUP),
    ui::DlgRadio(D::kPhoneRadio, u"", 4, 68, 10, 10),
    ui::DlgRadio(D::kSkipRadio, u"Skip", 4, 112, 80, 10),
    ui::DlgIcon(ui::IDC_STATIC, D::kHandheldIcon, 16, 16),
    ui::DlgEdit(D::kHandheldText, 34, 16, 112, 44, kText),
    ui::DlgIcon(ui::IDC_STATIC, D::kPhoneIcon, 18, 64),
    ui::DlgEdit(D::kPhoneText, 34, 64, 112, 44, kText),
    ui::DlgCheckBox(D::kApplyToAll, u"Apply to All", 4, 126, 100, 10, ui::WS_GROUP),
    ui::DlgDefButton(ui::IDOK, u"OK", 24, 142, 44, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 82, 142, 44, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Conflict Resolving", 150, 162, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

void DescribeEntry(const CPhonebookEntry* e, bool deleted, WString& out) {
  if (!e) {
    out += u"<Empty>\r\n";
    return;
  }
  out += platform::FormatText(u"ID=%d ", e->GetLocation());
  out += deleted ? u"<Deleted>\r\n" : u"\r\n";
  if (const char16_t* name = e->GetName()) out += name;
  if (const char16_t* first = e->GetFirstName()) {
    out += u",";
    out += first;
  }
  out += u"\r\n";
  const std::pair<const char16_t*, const char16_t*> numbers[] = {
      {u"(G)", e->GetGeneralNumber()}, {u"(H)", e->GetHomeNumber()}, {u"(M)", e->GetMobileNumber()},
      {u"(W)", e->GetWorkNumber()},    {u"(F)", e->GetFaxNumber()}};
  for (const auto& [tag, number] : numbers) {
    if (!number) continue;
    out += tag;
    out += number;
    out += u"\r\n";
  }
}

CConflictDlg::CConflictDlg(ui::Window* parent) : ui::Dialog(kTemplate, parent) { RegisterConflictIcons(); }

bool CConflictDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  SetDlgItemText(kHandheldText, m_handheld);
  SetDlgItemText(kPhoneText, m_phone);
  // The focus on the chosen radio, so neither text opens selected.
  const uint32_t radios[] = {kHandheldRadio, kPhoneRadio, kSkipRadio};
  if (ui::Window* radio = GetDlgItem(radios[m_nChoice >= 0 && m_nChoice <= 2 ? m_nChoice : 0])) {
    radio->SetFocus();
    return false;
  }
  return true;
}

void CConflictDlg::DoDataExchange(ui::DataExchange& dx) {
  ui::DDX_Radio(dx, kHandheldRadio, m_nChoice);
  ui::DDX_Check(dx, kApplyToAll, m_bApplyToAll);
}

void CConflictDlg::OnOK() {
  if (theUiHelper) theUiHelper->HideSip(this);
  ui::Dialog::OnOK();
}

void CConflictDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (state != ui::WA_INACTIVE && theUiHelper) theUiHelper->CheckExternalRequest(this);
}
