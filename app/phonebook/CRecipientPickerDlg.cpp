#include "app/phonebook/CRecipientPickerDlg.h"

#include "app/shell/CUiHelper.h"
#include "app/common/CNameNumberArray.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/WindowTextSink.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

using D = CRecipientPickerDlg;

const ui::DialogItem kItems[] = {
    ui::DlgCombo(D::kCategoryCombo, 4, 4, 152, 80),
    ui::DlgCheckBox(D::kSelectAll, u"Select All", 4, 20, 80, 10),
    ui::Hidden(ui::DlgLabel(D::kListPlace, u"", 4, 32, 152, 110)),
    ui::DlgDefButton(ui::IDOK, u"OK", 24, 146, 44, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 92, 146, 44, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Contacts", 160, 164, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CRecipientPickerDlg::CRecipientPickerDlg(CNameNumberArray* recipients, ui::Window* parent)
    : CPhonebookDialog(kTemplate, parent), m_pRecipients(recipients) {
  MapControl(ui::CBN_SELCHANGE, kCategoryCombo, [this] { OnCategoryChosen(); });
  MapCommand(kSelectAll, [this] { OnSelectAll(); });
}

CRecipientPickerDlg::~CRecipientPickerDlg() = default;

ui::Dialog* CRecipientPickerDlg::Create(CNameNumberArray* recipients) { return new CRecipientPickerDlg(recipients); }

bool CRecipientPickerDlg::OnInitDialog() {
  CPhonebookDialog::OnInitDialog();
  ui::InputPanel::Hide();
  ui::Window* place = GetDlgItem(kListPlace);
  auto* combo = GetDlgItemAs<ui::ComboBox>(kCategoryCombo);
  if (!place || !combo ||
      !m_list.Create(ScreenToClient(place->GetWindowRect()), this, kContactList, CContactPickerList::kVirtual)) {
    ui::MessageBox(this, u"Can't initialize controls", u"", ui::MB_OK | ui::MB_ICONERROR);
    EndDialog(ui::IDCANCEL);
    return true;
  }
  m_list.SetSelectAllBox(GetDlgItemAs<ui::Button>(kSelectAll));
  CheckDlgButton(kSelectAll, 0);
  if (theUiHelper) theUiHelper->FillFilterCombo(*combo, CUiHelper::FILTER_CATEGORIES, false, false, false);
  OnCategoryChosen();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  return true;
}

void CRecipientPickerDlg::OnCategoryChosen() {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kCategoryCombo);
  int chosen = combo ? combo->GetCurSel() : -1;
  // The first entry is "All Categories".
  m_list.Load(chosen > 0 ? combo->GetLBText(chosen) : WString());
}

void CRecipientPickerDlg::OnSelectAll() {
  if (IsDlgButtonChecked(kSelectAll))
    m_list.CheckAll();
  else
    m_list.UncheckAll();
}

void CRecipientPickerDlg::OnOK() {
  CheckDlgButton(kSelectAll, 0);
  m_list.Collect();
  if (m_pRecipients) m_list.AppendPickedRecipients(*m_pRecipients);
  m_list.ClearPicked();
  CPhonebookDialog::OnOK();
}

