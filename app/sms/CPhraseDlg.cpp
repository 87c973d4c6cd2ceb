/*
 * Shows the stored phrases in a one-column list, where they can be added, moved as a block,
 * deleted or picked. ReadPhrases fills the list from the registry in number order, and the edits
 * then change only the list. OnOK writes the rows back under fresh numbers from 0, while a double
 * tap ends the dialog with the picked text and writes nothing. The caller tells the two apart by
 * m_picked, since both end with IDOK.
 */
#include "app/sms/CPhraseDlg.h"

#include <algorithm>

#include "app/shell/CUiHelper.h"
#include "app/sms/SenderStrings.h"
#include "app/sms/SmsStrings.h"
#include "platform/core/Debug.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Edit.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgEdit(CPhraseDlg::kEdit, 4, 4, 118, 12),
    ui::Disabled(ui::DlgButton(CPhraseDlg::kAdd, u"Add", 126, 3, 30, 14)),
    ui::DlgList(CPhraseDlg::kList, 4, 20, 152, 90, ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS | ui::LVS_NOCOLUMNHEADER),
    ui::DlgButton(CPhraseDlg::kUp, u"Up", 4, 114, 36, 14),
    ui::DlgButton(CPhraseDlg::kDown, u"Down", 42, 114, 36, 14),
    ui::DlgButton(CPhraseDlg::kDelete, u"Delete", 80, 114, 36, 14),
    ui::DlgDefButton(ui::IDOK, u"Close", 118, 114, 38, 14),
};
const ui::DialogTemplate kTemplate{CPhraseDlg::kDialogId, u"Message", 160, 132, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

// The number a value is named by; -1 for a name that is not one.
int PhraseNumber(const WString& name) {
  // Six digits at most keep n at 999999 or below, so the sum cannot overflow an int. "12" gives 1,
  // then 1 * 10 + 2 = 12.
  if (name.empty() || name.size() > 6) return -1;
  int n = 0;
  for (char16_t c : name) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n;
}

void LowerInputPanel(ui::Window* window) {
  if (theUiHelper)
    theUiHelper->HideSip(window);
  else
    ui::InputPanel::Hide();
}

}  // namespace

CPhraseDlg::CPhraseDlg(ui::Window* parent) : ui::Dialog(kTemplate, parent) {
  AddSenderStrings();
  MapCommand(kAdd, [this] { OnAdd(); });
  MapCommand(kUp, [this] { MoveBlock(-1); });
  MapCommand(kDown, [this] { MoveBlock(1); });
  MapCommand(kDelete, [this] { OnDelete(); });
  MapControl(ui::EN_CHANGE, kEdit, [this] {
    if (ui::Window* add = GetDlgItem(kAdd)) add->EnableWindow(true);
  });
  MapControl(ui::EN_SETFOCUS, kEdit, [this] {
    if (theUiHelper)
      theUiHelper->ShowSip(this);
    else
      ui::InputPanel::Show();
  });
  MapNotify(ui::NM_DBLCLK, kList, [this](ui::NMHDR*, ui::LRESULT*) { OnDoubleTap(); });
}

std::vector<std::pair<int, WString>> CPhraseDlg::ReadPhrases() {
  std::vector<std::pair<int, WString>> out;
  auto& reg = platform::Registry::Instance();
  auto key = reg.OpenKey(kPhrasesKey);
  // A key that cannot be opened gives an empty list, not an error.
  if (!key) return out;
  auto names = reg.ValueNames(*key);
  if (!names) return out;
  for (const WString& name : *names) {
    int n = PhraseNumber(name);
    WString text;
    // Values with other names, or that cannot be read as strings, are passed over.
    if (n < 0 || reg.GetString(*key, name, &text) != platform::RegResult::Ok) continue;
    out.emplace_back(n, text);
  }
  // Sorting by number puts 10 after 2, which a sort by name would not. Names such as "7" and "07"
  // share a number and keep the order they were read in.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::vector<WString> CPhraseDlg::Rows() const {
  std::vector<WString> out;
  if (!m_list.IsAlive()) return out;
  for (int r = 0; r < m_list.GetItemCount(); ++r) out.push_back(m_list.GetItemText(r, 0));
  return out;
}

bool CPhraseDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  LowerInputPanel(this);
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (!m_list.SubclassDlgItem(kList, this)) {
    ui::AppMessageBox(kCannotInitControls);
    return true;
  }
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
  // Room for a vertical scroll bar is left out of the column, so a long list needs no sideways
  // scrolling.
  int width = m_list.GetClientRect().Width() - ui::GetSystemMetrics(ui::SM_CXVSCROLL) - 2;
  m_list.InsertColumn(0, u"0", ui::LVCFMT_LEFT, std::max(width, 10));
  int row = 0;
  for (const auto& [number, text] : ReadPhrases()) {
    int at = m_list.InsertItem(row++, text);
    // The item data holds the phrase's number from the registry, which may have gaps, not its row.
    if (at >= 0) m_list.SetItemData(at, static_cast<uintptr_t>(number));
  }
  if (m_list.GetItemCount() > 0) SelectOnly(0, 0);
  m_list.SetFocus();
  // The focus was set by hand, so the dialog manager must not move it.
  return false;
}

void CPhraseDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CPhraseDlg::SelectOnly(int first, int last) {
  // Index -1 addresses all rows, which clears the old selection before the new range is set.
  m_list.SetItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  for (int r = first; r <= last; ++r) m_list.SetItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  m_list.SetItemState(first, ui::LVIS_FOCUSED, ui::LVIS_FOCUSED);
  m_list.SetSelectionMark(first);
  m_list.EnsureVisible(first);
}

void CPhraseDlg::OnAdd() {
  LowerInputPanel(this);
  WString text = GetDlgItemText(kEdit);
  if (!text.empty()) {
    // The new phrase goes on top with number 0, so each number already in the list moves up by one
    // first.
    for (int r = 0; r < m_list.GetItemCount(); ++r) m_list.SetItemData(r, m_list.GetItemData(r) + 1);
    m_list.InsertItem(0, text);
    m_list.SetItemData(0, 0);
    SelectOnly(0, 0);
  }
  SetDlgItemText(kEdit, u"");
  m_list.SetFocus();
}

// Moves the rows from the first to the last selected one by a single step; unselected rows between
// them go along and end up selected too. With A B C D and B, C selected, a step of -1 takes A out
// of row 0 and puts it back at row 2, giving B C A D with rows 0 and 1 selected.
void CPhraseDlg::MoveBlock(int step) {
  int first = m_list.GetNextItem(-1, ui::LVNI_SELECTED);
  if (first < 0) return;
  int last = first;
  for (int r = first; r >= 0; r = m_list.GetNextItem(r, ui::LVNI_SELECTED)) last = r;
  const int count = m_list.GetItemCount();
  if ((step < 0 && first == 0) || (step > 0 && last == count - 1)) return;
  // The row beside the block goes round to its other side.
  int from = step < 0 ? first - 1 : last + 1;
  // The target is counted after the removal. Moving down, D leaves row 3 and goes in at row 1,
  // giving A D B C.
  int to = step < 0 ? last : first;
  WString text = m_list.GetItemText(from, 0);
  uintptr_t data = m_list.GetItemData(from);
  m_list.DeleteItem(from);
  int at = m_list.InsertItem(to, text);
  m_list.SetItemData(at, data);
  SelectOnly(first + step, last + step);
}

void CPhraseDlg::OnDelete() {
  if (m_list.GetSelectedCount() == 0) return;
  if (theTextStore.MessageBox(kTextDeleteSelected, CTextStore::kMbYesNo) != ui::IDYES) return;
  // Runs from the bottom up, since a deletion shifts the rows below it and would make a rising
  // index skip one.
  for (int r = m_list.GetItemCount() - 1; r >= 0; --r)
    if (m_list.GetItemState(r, ui::LVIS_SELECTED) & ui::LVIS_SELECTED) m_list.DeleteItem(r);
  for (int r = 0; r < m_list.GetItemCount(); ++r) m_list.SetItemData(r, static_cast<uintptr_t>(r));
  if (m_list.GetItemCount() > 0) SelectOnly(0, 0);
}

void CPhraseDlg::OnDoubleTap() {
  int row = m_list.GetNextItem(-1, ui::LVNI_SELECTED);
  if (row < 0) return;
  m_picked = m_list.GetItemText(row, 0);
  // Ends the dialog without OnOK, which would clear m_picked and write the list.
  EndDialog(ui::IDOK);
}

void CPhraseDlg::OnOK() {
  std::vector<std::pair<WString, WString>> values;
  const std::vector<WString> rows = Rows();
  // Names come from the row index, not the item data, so the stored order is the shown order and
  // has no gaps.
  for (size_t i = 0; i < rows.size(); ++i) values.emplace_back(platform::FormatText(u"%d", static_cast<int>(i)), rows[i]);
  // One transaction: a failed write keeps the old list.
  if (!platform::Registry::Instance().ReplaceKeyWithStrings(kPhrasesKey, values))
    platform::DebugOutput("Kalumo: the phrases could not be written\n");
  // An empty pick tells the caller that the dialog was closed without choosing a phrase.
  m_picked.clear();
  LowerInputPanel(this);
  EndDialog(ui::IDOK);
}
