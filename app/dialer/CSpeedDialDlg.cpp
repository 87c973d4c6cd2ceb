#include "app/dialer/CSpeedDialDlg.h"

#include "app/dialer/DialerStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Notify.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgList(CSpeedDialDlg::kList, 1, 0, 118, 64,
                ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS),
    ui::DlgLabel(ui::IDC_STATIC, u"Name", 4, 70, 30, 10),
    ui::DlgEdit(CSpeedDialDlg::kNameEdit, 36, 68, 80, 12),
    ui::DlgLabel(ui::IDC_STATIC, u"Number", 4, 86, 30, 10),
    ui::DlgEdit(CSpeedDialDlg::kNumberEdit, 36, 84, 80, 12),
    ui::DlgButton(CSpeedDialDlg::kAdd, u"Add", 4, 102, 35, 14),
    ui::DlgButton(CSpeedDialDlg::kDelete, u"Delete", 42, 102, 35, 14),
    ui::DlgButton(CSpeedDialDlg::kModify, u"Modify", 80, 102, 36, 14),
    ui::DlgButton(ui::IDCANCEL, u"Close", 42, 122, 35, 14),
    ui::Hidden(ui::DlgDefButton(ui::IDOK, u"OK", 80, 122, 36, 14)),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CSpeedDialDlg::kDialogId, u"SpeedDial", 120, 142, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

bool IsSpeedDialChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'#' || c == u'*' || c == u'+' || c == u'p' || c == u'w';
}

}  // namespace

CSpeedDialDlg::CSpeedDialDlg(CSpeedDialList& list, ui::Window* parent) : ui::Dialog(kTemplate, parent), m_list(list) {
  AddDialerStrings();
  MapCommand(kAdd, [this] { OnAdd(); });
  MapCommand(kDelete, [this] { OnDelete(); });
  MapCommand(kModify, [this] { OnModify(); });
  MapControl(ui::EN_CHANGE, kNumberEdit, [this] { OnNumberChanged(); });
  MapNotify(ui::NM_CLICK, kList, [this](ui::NMHDR*, ui::LRESULT*) { UpdateButtons(); });
  MapNotify(ui::LVN_ITEMCHANGED, kList, [this](ui::NMHDR*, ui::LRESULT*) { OnRowChosen(); });
}

bool CSpeedDialDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (auto* list = GetDlgItemAs<ui::ListControl>(kList)) {
    int width = GetClientRect().Width();
    list->SetWindowPos(0, 1, 0, width - 2, 105, ui::SWP_NOZORDER);
    list->SetExtendedStyle(list->GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
    list->InsertColumn(0, LoadText(kTextName), ui::LVCFMT_LEFT, 100);
    list->InsertColumn(1, LoadText(kTextNumber), ui::LVCFMT_LEFT, width - 26);
  }
  FillList();
  UpdateButtons();
  if (ui::Window* name = GetDlgItem(kNameEdit)) GotoDlgCtrl(name);
  if (theUiHelper) theUiHelper->ShowSip(this);
  return false;
}

void CSpeedDialDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CSpeedDialDlg::FillList() {
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  if (!list) return;
  list->DeleteAllItems();
  for (int i = 0; i < m_list.GetCount(); ++i) {
    const CSpeedDialList::Entry* e = m_list.GetAt(i);
    int row = list->InsertItem(i, e->name);
    list->SetItemText(row, 1, e->number);
  }
  UpdateButtons();
}

int CSpeedDialDlg::SelectedRow() const {
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  return list ? list->GetNextItem(-1, ui::LVNI_SELECTED) : -1;
}

void CSpeedDialDlg::UpdateButtons() {
  bool selected = SelectedRow() >= 0;
  for (uint32_t id : {kDelete, kModify})
    if (ui::Window* b = GetDlgItem(id)) b->EnableWindow(selected);
}

void CSpeedDialDlg::OnRowChosen() {
  UpdateButtons();
  if (const CSpeedDialList::Entry* e = m_list.GetAt(SelectedRow())) {
    SetDlgItemText(kNameEdit, e->name);
    SetDlgItemText(kNumberEdit, e->number);
  }
}

void CSpeedDialDlg::ClearEdits() {
  SetDlgItemText(kNameEdit, u"");
  SetDlgItemText(kNumberEdit, u"");
}

bool CSpeedDialDlg::CheckEdits(WString& name, WString& number) {
  name = GetDlgItemText(kNameEdit);
  number = GetDlgItemText(kNumberEdit);
  if (name.empty()) {
    theTextStore.MessageBox(kTextNameEmpty);
    return false;
  }
  if (number.empty()) {
    theTextStore.MessageBox(kTextNumberEmpty);
    return false;
  }
  return true;
}

void CSpeedDialDlg::OnAdd() {
  if (m_list.GetCount() >= CSpeedDialList::kMaxEntries) {
    theTextStore.MessageBox(kTextSpeedDialFull);
    ClearEdits();
    return;
  }
  WString name, number;
  if (CheckEdits(name, number)) {
    m_list.Add(name, number);
    ClearEdits();
    FillList();
  }
  if (ui::Window* edit = GetDlgItem(kNameEdit)) GotoDlgCtrl(edit);
}

void CSpeedDialDlg::OnDelete() {
  if (!m_list.Remove(SelectedRow())) return;
  ClearEdits();
  FillList();
}

void CSpeedDialDlg::OnModify() {
  int row = SelectedRow();
  WString name, number;
  if (row < 0 || !CheckEdits(name, number)) return;
  m_list.Replace(row, name, number);
  ClearEdits();
  FillList();
}

void CSpeedDialDlg::OnNumberChanged() {
  if (m_bFiltering) return;
  WString text = GetDlgItemText(kNumberEdit);
  WString kept;
  for (char16_t c : text)
    if (IsSpeedDialChar(c)) kept.push_back(c);
  if (kept == text) return;
  theTextStore.MessageBox(kTextOnlyDialChars);
  m_bFiltering = true;  // setting the text raises EN_CHANGE again
  SetDlgItemText(kNumberEdit, kept);
  if (auto* edit = GetDlgItemAs<ui::Edit>(kNumberEdit)) edit->SetSel(static_cast<int>(kept.size()), static_cast<int>(kept.size()));
  m_bFiltering = false;
}
