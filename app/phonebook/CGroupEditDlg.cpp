#include "app/phonebook/CGroupEditDlg.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/phonebook/EntryDialogStrings.h"
#include "app/shell/LinkFailure.h"
#include "platform/core/Registry.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/SystemMetrics.h"

using platform::WString;

namespace {

using D = CGroupEditDlg;

const ui::DialogItem kItems[] = {
    ui::DlgEdit(D::kNameEdit, 4, 4, 106, 12),
    ui::Disabled(ui::DlgButton(D::kAddButton, u"Add", 114, 4, 40, 13)),
    ui::DlgList(D::kList, 4, 20, 150, 64,
                ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS | ui::LVS_NOCOLUMNHEADER),
    ui::DlgButton(D::kDeleteButton, u"Delete", 4, 88, 44, 14),
    ui::DlgDefButton(ui::IDCANCEL, u"Close", 110, 88, 44, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Group", 158, 106, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

// (id, name) of every group, by id.
std::vector<std::pair<uint32_t, WString>> ReadGroups() {
  std::vector<std::pair<uint32_t, WString>> groups;
  auto& reg = platform::Registry::Instance();
  auto key = reg.OpenKey(D::kGroupKey);
  auto names = key ? reg.ValueNames(*key) : std::nullopt;
  for (const WString& name : names.value_or(std::vector<WString>{})) {
    uint32_t id = 0;
    if (reg.GetDword(*key, name, &id) == platform::RegResult::Ok) groups.emplace_back(id, name);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return groups;
}

void SortById(ui::ListControl& list) {
  list.SortItems([](uintptr_t a, uintptr_t b) { return a < b ? -1 : (a > b ? 1 : 0); });
}

}  // namespace

CGroupEditDlg::CGroupEditDlg(ui::Window* parent) : CEntryDialogBase(kTemplate, parent) {
  MapCommand(kAddButton, [this] { OnAdd(); });
  MapCommand(kDeleteButton, [this] { OnDelete(); });
  MapControl(ui::EN_CHANGE, kNameEdit, [this] { OnNameChanged(); });
  MapControl(ui::EN_SETFOCUS, kNameEdit, [] { ui::InputPanel::Show(); });
}

bool CGroupEditDlg::OnInitDialog() {
  CEntryDialogBase::OnInitDialog();
  StartDialog(false);
  if (ui::Window* w = GetDlgItem(kAddButton)) w->EnableWindow(false);
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  if (list) {
    list->InsertColumn(0, u"", ui::LVCFMT_LEFT,
                       list->GetClientRect().Width() - ui::GetSystemMetrics(ui::SM_CXVSCROLL));
    for (const auto& [id, name] : ReadGroups()) {
      int row = list->InsertItem(list->GetItemCount(), name);
      if (row >= 0) list->SetItemData(row, id);
    }
    SelectRow(0);
  }
  if (ui::Window* w = GetDlgItem(kDeleteButton)) w->EnableWindow(list && list->GetItemCount() > 0);
  return true;
}

void CGroupEditDlg::SelectRow(int row) {
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  if (!list || row < 0 || row >= list->GetItemCount()) return;
  list->SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  list->SetSelectionMark(row);
  list->EnsureVisible(row);
}

void CGroupEditDlg::OnNameChanged() {
  if (ui::Window* w = GetDlgItem(kAddButton)) w->EnableWindow(!GetDlgItemText(kNameEdit).empty());
}

void CGroupEditDlg::OnAdd() {
  WString name = GetDlgItemText(kNameEdit);
  SetDlgItemText(kNameEdit, u"");
  if (name.empty()) return;
  std::set<uint32_t> used;
  for (const auto& [id, existing] : ReadGroups()) {
    if (platform::CompareNoCase(existing, name) == 0) {
      Ask(kTextGroupExists);
      if (ui::Window* w = GetDlgItem(kNameEdit)) w->SetFocus();
      return;
    }
    used.insert(id);
  }
  uint32_t id = 1;
  while (used.count(id)) ++id;
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(kGroupKey);
  if (!key || reg.SetDword(*key, name, id) != platform::RegResult::Ok) {
    TellSettingNotKept();
    return;
  }
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  if (!list) return;
  int row = list->InsertItem(list->GetItemCount(), name);
  if (row < 0) return;
  list->SetItemData(row, id);
  SortById(*list);
  for (int i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, 0, ui::LVIS_SELECTED);
  for (int i = 0; i < list->GetItemCount(); ++i)
    if (list->GetItemData(i) == id) SelectRow(i);
  if (ui::Window* w = GetDlgItem(kDeleteButton)) w->EnableWindow(true);
}

void CGroupEditDlg::OnDelete() {
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  if (!list) return;
  auto& reg = platform::Registry::Instance();
  auto key = reg.OpenKey(kGroupKey);
  int position = -1;
  for (int row = list->GetItemCount() - 1; row >= 0; --row) {
    if (!(list->GetItemState(row, ui::LVIS_SELECTED) & ui::LVIS_SELECTED)) continue;
    // A group that cannot be removed from the store stays listed.
    if (!key || reg.DeleteValue(*key, list->GetItemText(row, 0)) != platform::RegResult::Ok) {
      TellSettingNotKept();
      break;
    }
    m_deleted.push_back(static_cast<int32_t>(list->GetItemData(row)));
    list->DeleteItem(row);
    position = row;
  }
  const int count = list->GetItemCount();
  if (position >= 0 && count > 0) SelectRow(std::min(position, count - 1));
  if (ui::Window* w = GetDlgItem(kDeleteButton)) w->EnableWindow(count > 0);
}
