#include "app/phonebook/COutlookImportDlg.h"

#include "app/phonebook/SyncDialogStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

using D = COutlookImportDlg;

const ui::DialogItem kItems[] = {
    ui::DlgLabel(ui::IDC_STATIC, u"Select Category:", 4, 4, 64, 10),
    ui::DlgCombo(D::kCategoryCombo, 70, 2, 86, 80),
    ui::Hidden(ui::DlgList(D::kListPlace, 4, 16, 152, 100)),
    ui::DlgCheckBox(D::kSelectAll, u"Select All", 4, 120, 70, 10),
    ui::DlgLabel(ui::IDC_STATIC, u"Media:", 4, 134, 40, 10),
    ui::DlgCombo(D::kMediaCombo, 46, 132, 110, 60),
    ui::DlgDefButton(ui::IDOK, u"OK", 24, 148, 44, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 92, 148, 44, 14),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Import from Outlook", 160, 166, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

COutlookImportDlg::COutlookImportDlg(int listType, bool phoneUsable, bool contactListUsable, ui::Window* parent)
    : CPhonebookDialog(kTemplate, parent), m_nListType(listType), m_bPhone(phoneUsable), m_bContactList(contactListUsable) {
  AddSyncDialogStrings();
  MapControl(ui::CBN_SELCHANGE, kCategoryCombo, [this] { OnCategoryChosen(); });
  MapCommand(kSelectAll, [this] { OnSelectAll(); });
}

bool COutlookImportDlg::OnInitDialog() {
  CPhonebookDialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  ui::Window* place = GetDlgItem(kListPlace);
  // The contacts of all categories fill the list as it opens.
  if (!place || !m_list.Create(ScreenToClient(place->GetWindowRect()), this, kContactList, CContactPickerList::kVirtual)) {
    ui::MessageBox(this, u"Can't initialize controls", u"", ui::MB_OK | ui::MB_ICONERROR);
    EndDialog(ui::IDCANCEL);
    return true;
  }
  m_list.SetSelectAllBox(GetDlgItemAs<ui::Button>(kSelectAll));
  if (auto* categories = GetDlgItemAs<ui::ComboBox>(kCategoryCombo); categories && theUiHelper)
    theUiHelper->FillFilterCombo(*categories, CUiHelper::FILTER_CATEGORIES, false, false, false);
  if (auto* media = GetDlgItemAs<ui::ComboBox>(kMediaCombo)) {
    media->ResetContent();
    auto add = [&](int textId, int medium) {
      int i = media->AddString(LoadText(textId));
      if (i >= 0) media->SetItemData(i, static_cast<uintptr_t>(medium));
    };
    if (m_bContactList) add(65236, 250);
    if (m_bPhone) add(65011, 100);
    add(65012, 200);
    int chosen = 0;
    for (int i = 0; i < media->GetCount(); ++i)
      if (static_cast<int>(media->GetItemData(i)) == m_nListType) chosen = i;
    media->SetCurSel(chosen);
  }
  return true;
}

void COutlookImportDlg::OnCategoryChosen() {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kCategoryCombo);
  int chosen = combo ? combo->GetCurSel() : -1;
  bool all = IsDlgButtonChecked(kSelectAll) != 0;
  m_list.Load(chosen > 0 ? combo->GetLBText(chosen) : WString());
  // "Select All" holds for the new category's contacts too.
  if (all) {
    m_list.CheckAll();
    CheckDlgButton(kSelectAll, m_list.GetContactCount() > 0 ? 1 : 0);
  }
}

void COutlookImportDlg::OnSelectAll() {
  if (IsDlgButtonChecked(kSelectAll))
    m_list.CheckAll();
  else
    m_list.UncheckAll();
}

void COutlookImportDlg::OnOK() {
  ui::WaitCursor wait;
  if (auto* media = GetDlgItemAs<ui::ComboBox>(kMediaCombo); media && media->GetCurSel() >= 0)
    m_nMedium = static_cast<int>(media->GetItemData(media->GetCurSel()));
  m_list.Collect();
  m_contacts = m_list.Picked();
  m_list.ClearPicked();
  CPhonebookDialog::OnOK();
}

