#include "app/phonebook/CPhonebookListCtrl.h"

#include <algorithm>

#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/phonebook/PhonebookPageBitmaps.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneGlobals.h"
#include "app/common/CNameNumberArray.h"
#include "drivers/core/GsmAlphabet.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"

using platform::WString;

namespace {

// Posted to the list when its rows were built again while painting: the
// row count may only change outside the toolkit's paint.
constexpr uint32_t kMsgRowsChanged = ui::WM_USER + 0x146;

constexpr int kMediaBitsAll = MEDIA_PHONE | MEDIA_SIM | MEDIA_CONTACT_LIST;

int MediaOfListType(int listType) {
  switch (listType) {
    case 100: return MEDIA_PHONE;
    case 200: return MEDIA_SIM;
    case 250: return MEDIA_CONTACT_LIST;
    default: return kMediaBitsAll;
  }
}

bool Flag(CPhonebookItem* item, int32_t flag) { return item->GetFlag(flag) != 0; }

// Save-to kind by its text id, in the pop-up's order.
struct SaveToChoice {
  uint32_t command;
  int textId;
  int32_t kind;
};
constexpr SaveToChoice kSaveToChoices[] = {
    {CPhonebookListCtrl::kSaveToMobile, kTextSaveToMobile, SAVE_TO_MOBILE},
    {CPhonebookListCtrl::kSaveToPager, kTextSaveToPager, SAVE_TO_PAGER},
    {CPhonebookListCtrl::kSaveToBusiness, kTextSaveToBusiness, SAVE_TO_BUSINESS},
    {CPhonebookListCtrl::kSaveToHome, kTextSaveToHome, SAVE_TO_HOME},
    {CPhonebookListCtrl::kSaveToFax, kTextSaveToFax, SAVE_TO_FAX},
};

int SaveToText(int32_t kind) {
  for (const SaveToChoice& c : kSaveToChoices)
    if (c.kind == kind) return c.textId;
  return kTextSaveToMobile;
}

struct NumberChoice {
  uint32_t command;
  int32_t kind;
  const char16_t* suffix;
};
constexpr NumberChoice kNumberChoices[] = {
    {CPhonebookListCtrl::kNumberWork, NUMBER_WORK, u" W"},
    {CPhonebookListCtrl::kNumberFax, NUMBER_FAX, u" F"},
    {CPhonebookListCtrl::kNumberHome, NUMBER_HOME, u" H"},
    {CPhonebookListCtrl::kNumberMobile, NUMBER_MOBILE, u" M"},
    {CPhonebookListCtrl::kNumberGeneral, NUMBER_GENERAL, u" G"},
};

}  // namespace

CPhonebookListCtrl::CPhonebookListCtrl() {
  AddPhonebookPageStrings();
  MapReflectNotify(ui::LVN_GETDISPINFO, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    OnGetDispInfo(*reinterpret_cast<ui::NMLVDISPINFO*>(hdr));
  });
  MapReflectNotify(ui::LVN_COLUMNCLICK, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    OnHeaderTap(reinterpret_cast<ui::NMLISTVIEW*>(hdr)->iSubItem);
  });
  MapReflectNotify(ui::NM_CLICK, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    auto* nm = reinterpret_cast<ui::NMITEMACTIVATE*>(hdr);
    if (nm->iItem >= 0) OnRowTap(nm->iItem, nm->iSubItem, nm->ptAction);
  });
  MapReflectNotify(ui::LVN_ITEMACTIVATE, [this](ui::NMHDR*, ui::LRESULT*) {
    if (m_nListMode == LIST_MODE_PAGE && m_pOwner && m_pOwner->IsAlive())
      m_pOwner->SendMessage(ui::WM_COMMAND, CPhonebookView::kEdit, 0);
  });
  // Keys and right clicks stay with the list.
  MapReflectNotify(ui::LVN_KEYDOWN, [](ui::NMHDR*, ui::LRESULT*) {});
  MapReflectNotify(ui::NM_RCLICK, [](ui::NMHDR*, ui::LRESULT*) {});
  MapMessage(kMsgRowsChanged, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    if (GetItemCount() != m_nRowCount) SetItemCount(m_nRowCount);
    Invalidate();
    return 0;
  });
}

CPhonebookListCtrl::~CPhonebookListCtrl() {
  if (IsAlive()) DestroyWindow();
}

bool CPhonebookListCtrl::CreateCheckList(const ui::Rect& rect, ui::Window* parent, uint32_t id, bool isVirtual,
                                         int mode) {
  m_nListMode = mode;
  m_checks.clear();
  uint32_t style = kListStyle | (isVirtual ? ui::LVS_OWNERDATA : 0);
  if (!Create(style, rect, parent, id)) return false;
  SetExtendedStyle(GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
  if (!m_bImagesCreated) {
    bool check = IsCheckForm();
    if (auto strip = ui::Resources::LoadBitmap(check ? kCheckImagesBitmap : kRowImagesBitmap))
      m_itemImages.Create(*strip, check ? 16 : 12, gdi::Rgb(255, 255, 255));
    if (auto strip = ui::Resources::LoadBitmap(kHeaderArrowsBitmap))
      m_headerImages.Create(*strip, 14, gdi::Rgb(0, 0, 0));
    m_bImagesCreated = 1;
  }
  SetImageList(m_itemImages, ui::LVSIL_SMALL);
  SetHeaderImageList(m_headerImages);
  SetColumns(m_nListType);
  return true;
}

void CPhonebookListCtrl::SetColumns(int listType) {
  m_nListType = listType;
  if (!IsAlive()) return;
  struct ColumnSpec {
    int textId;
    int width;
  };
  std::vector<ColumnSpec> specs;
  if (IsCheckForm()) {
    specs = {{kTextNameColumn, 70}, {kTextNumberColumn, 85}};
    if (m_nListMode == LIST_MODE_EXPORT) specs.push_back({kTextSaveToColumn, 70});
  } else if (IsPageSimList()) {
    specs = {{kTextIdColumn, 40}, {kTextNameColumn, 90}, {kTextNumberColumn, 95}};
  } else {
    specs = {{kTextNameColumn, 110}, {kTextNumberColumn, 115}};
  }
  std::vector<WString> texts;
  for (const ColumnSpec& c : specs) texts.push_back(LoadText(c.textId));
  bool same = GetColumnCount() == static_cast<int>(specs.size());
  for (int c = 0; same && c < GetColumnCount(); ++c) same = GetColumnText(c) == texts[static_cast<size_t>(c)];
  if (same) {
    // The columns are already these (a refill on every typed key): only
    // their widths go back, each set once, so the list is not rebuilt and
    // repainted for the same columns.
    int last = GetColumnCount() - 1;
    for (int c = 0; c < last; ++c) SetColumnWidth(c, specs[static_cast<size_t>(c)].width);
    int fitted = FittedLastWidth();
    SetColumnWidth(last, fitted > 0 ? fitted : specs.back().width);
  } else {
    while (GetColumnCount() > 0) DeleteColumn(0);
    for (size_t c = 0; c < specs.size(); ++c)
      InsertColumn(static_cast<int>(c), texts[c], ui::LVCFMT_LEFT, specs[c].width);
    FitColumns();
  }
  if (m_nSortColumn >= GetColumnCount()) m_nSortColumn = -1;
  ShowSortArrow();
}

int CPhonebookListCtrl::FittedLastWidth() {
  if (!IsAlive() || IsCheckForm() || GetColumnCount() == 0) return -1;
  // The rows' width: the client less its frame (where the first row starts)
  // and less the scroll bar the rows need.
  int width = GetClientRect().Width();
  // Without a row the frame cannot be measured; a few pixels' slack keeps
  // the header inside the view, so no scroll bar shows under an empty list.
  width -= GetItemCount() > 0 ? 2 * std::max(0, GetItemRect(0).left) : 4;
  if (GetItemCount() > GetCountPerPage()) width -= ui::GetSystemMetrics(ui::SM_CXVSCROLL);
  // The number, last, is the text that runs longest: it takes what is left.
  int last = GetColumnCount() - 1;
  int used = 0;
  for (int c = 0; c < last; ++c) used += GetColumnWidth(c);
  return width - used > 0 ? width - used : -1;
}

void CPhonebookListCtrl::FitColumns() {
  int width = FittedLastWidth();
  if (width > 0) SetColumnWidth(GetColumnCount() - 1, width);
}

int CPhonebookListCtrl::NameOrder() const { return m_pOwner ? m_pOwner->m_nNameOrder : 0; }

int CPhonebookListCtrl::Capability(int kind) const {
  if (m_pOwner && m_pOwner->m_pPhoneLink) return m_pOwner->m_pPhoneLink->HasCapability(kind);
  return HasProfileCapability(g_pProfile, kind);
}

int CPhonebookListCtrl::SortKind() const {
  int column = m_nSortColumn < 0 ? 0 : m_nSortColumn;
  bool ascending = m_nSortColumn < 0 || m_bAscending;
  int base = SORT_NONE;
  if (IsPageSimList())
    base = column == 0 ? SORT_LOCATION_UP : column == 1 ? SORT_NAME_UP : column == 2 ? SORT_NUMBER_UP : SORT_NONE;
  else
    base = column == 0 ? SORT_NAME_UP : column == 1 ? SORT_NUMBER_UP : SORT_NONE;
  if (base == SORT_NONE) return SORT_NONE;
  return ascending ? base : base + 1;
}

int CPhonebookListCtrl::BuildRows() {
  m_rows.clear();
  m_nRowCount = 0;
  if (!m_pDoc || !m_bDataFileOpen) return 0;
  m_pDoc->SetGroupFilter(m_nGroupFilter);
  m_pDoc->SetNameFilter(m_nameFilter.empty() ? nullptr : m_nameFilter.c_str());
  m_pDoc->SetFilterMedia(m_nMedia);
  m_pDoc->SetSortKind(SortKind());
  int count = m_pDoc->BuildIndex();
  // The document must not keep a pointer into this list's text.
  m_pDoc->SetNameFilter(nullptr);
  m_rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) m_rows.push_back(m_pDoc->GetItem(i));
  m_nRowCount = count;
  m_nRemovalsAtFill = m_pDoc->GetLocalStore() ? m_pDoc->GetLocalStore()->RemovalCount() : 0;
  return count;
}

void CPhonebookListCtrl::EnsureRows() {
  if (!m_pDoc || !m_bDataFileOpen || !m_pDoc->GetLocalStore()) return;
  if (m_pDoc->GetLocalStore()->RemovalCount() == m_nRemovalsAtFill) return;
  int before = m_nRowCount;
  BuildRows();
  // Check marks belonged to rows that may be gone.
  if (IsCheckForm()) m_checks.assign(static_cast<size_t>(m_nRowCount), 0);
  if (before != m_nRowCount && IsAlive()) PostMessage(kMsgRowsChanged, 0, 0);
}

void CPhonebookListCtrl::Fill(int media, platform::WStringView nameFilter, int group) {
  (void)media;  // the list type decides the media
  m_nameFilter = WString(nameFilter);
  m_nGroupFilter = group;
  m_rows.clear();
  m_nRowCount = 0;
  m_checks.clear();
  m_nMedia = MediaOfListType(m_nListType);
  if (m_bDataFileOpen && m_pDoc) BuildRows();
  if (IsCheckForm()) m_checks.assign(static_cast<size_t>(m_nRowCount), 0);
  if (!IsAlive()) return;
  SetItemCount(m_nRowCount);
  // A scroll bar may have come or gone with the rows.
  FitColumns();
  Invalidate();
  if (m_nRowCount > 0) ChooseRow(0);
}

void CPhonebookListCtrl::Refresh() { Fill(-1, m_nameFilter, m_nGroupFilter); }

void CPhonebookListCtrl::Redraw() {
  Refresh();
  if (IsAlive()) UpdateWindow();
}

void CPhonebookListCtrl::Refill(int listType, int group) {
  m_nListType = listType;
  Fill(-1, u"", group);
}

void CPhonebookListCtrl::SetRedrawEnabled(bool enabled) {
  m_bRedraw = enabled ? 1 : 0;
  if (IsAlive()) Invalidate();
}

CPhonebookItem* CPhonebookListCtrl::GetRowItem(int row) {
  if (!m_bRedraw) return nullptr;
  EnsureRows();
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
  return m_rows[static_cast<size_t>(row)];
}

bool CPhonebookListCtrl::IsRowChecked(int row) const {
  return row >= 0 && row < static_cast<int>(m_checks.size()) && m_checks[static_cast<size_t>(row)] != 0;
}

void CPhonebookListCtrl::SetRowChecked(int row, bool checked) {
  if (row < 0 || row >= static_cast<int>(m_checks.size())) return;
  m_checks[static_cast<size_t>(row)] = checked ? 1 : 0;
  if (IsAlive()) RedrawItems(row, row);
}

void CPhonebookListCtrl::CheckAll() {
  std::fill(m_checks.begin(), m_checks.end(), 1);
  // The rows' marks are their images: the list reads them again, as it does
  // for one row ticked by a tap (a repaint alone shows the old ones).
  if (IsAlive()) RedrawItems(0, static_cast<int>(m_checks.size()) - 1);
}

void CPhonebookListCtrl::UncheckAll() {
  std::fill(m_checks.begin(), m_checks.end(), 0);
  if (IsAlive()) RedrawItems(0, static_cast<int>(m_checks.size()) - 1);
}

void CPhonebookListCtrl::CollectCheckedNumbers(CNameNumberArray* out) {
  if (!out) return;
  for (int row = 0; row < static_cast<int>(m_checks.size()); ++row) {
    if (!m_checks[static_cast<size_t>(row)]) continue;
    CPhonebookItem* item = GetRowItem(row);
    if (!item) continue;
    const char16_t* name = item->m_entry.GetDisplayName(NAME_ORDER_CURRENT);
    const char16_t* number = item->m_entry.GetMobileNumber();
    if (!number) number = item->GetShownNumber();
    NameNumber pair;
    pair.name = name ? name : u"";
    pair.number = number ? number : u"";
    out->Add(pair);
  }
}

void CPhonebookListCtrl::CollectCheckedItems(std::vector<void*>* out) {
  if (!out) return;
  for (int row = 0; row < static_cast<int>(m_checks.size()); ++row)
    if (m_checks[static_cast<size_t>(row)])
      if (CPhonebookItem* item = GetRowItem(row)) out->push_back(item);
}

WString CPhonebookListCtrl::NameText(const char16_t* firstName, const char16_t* name, int nameOrder) {
  WString f = firstName ? firstName : u"";
  WString n = name ? name : u"";
  if (f.empty()) return n;
  if (n.empty()) return f;
  WString joined = n + f;
  bool simple = IsSimpleText(joined.c_str());
  if (simple) return nameOrder == 1 ? n + u" " + f : f + u" " + n;
  // Names outside the simple alphabet (Chinese, Japanese, ...) go family
  // name first without a blank, whatever the order.
  return joined;
}

int CPhonebookListCtrl::RowImage(int row) {
  CPhonebookItem* item = GetRowItem(row);
  if (!item) return -1;
  if (IsCheckForm()) return IsRowChecked(row) ? 1 : 0;
  bool deleted = Flag(item, ITEM_DELETED);
  if (m_nListType == 50 && !deleted) {
    int32_t memory = item->m_entry.GetMemory();
    return memory == MEMORY_PHONE ? 6 : memory == MEMORY_SIM ? 5 : 7;
  }
  if (deleted) return 4;
  if (Flag(item, ITEM_ADDED)) return 2;
  if (Flag(item, ITEM_MODIFIED)) return 3;
  return item->GetOutlookOid() > 0 ? 0 : 1;
}

WString CPhonebookListCtrl::RowText(int row, int column) {
  CPhonebookItem* item = GetRowItem(row);
  if (!item) return {};
  CPhonebookEntryEx& e = item->m_entry;
  auto name = [&] {
    // Never an empty row: the phone holds a name there.
    if (e.HasUnreadName()) return LoadText(kTextUnreadNameShown);
    return NameText(e.GetFirstName(), e.GetName(), NameOrder());
  };
  auto number = [&] {
    const char16_t* n = item->GetShownNumber();
    return WString(n ? n : u"");
  };
  bool sim = IsPageSimList();
  switch (column) {
    case 0: return sim ? platform::FormatText(u"%d", e.GetLocation()) : name();
    case 1: return sim ? name() : number();
    case 2:
      if (sim) return number();
      if (m_nListMode == LIST_MODE_EXPORT) {
        int32_t memory = e.GetMemory();
        if (memory == MEMORY_SIM || (memory == MEMORY_PHONE && !Capability(CAP_MULTI_FIELD_ENTRIES)))
          return LoadText(SaveToText(item->m_nSaveToKind));
        return LoadText(kTextSaveToDefault);
      }
      return {};
    default: return {};
  }
}

void CPhonebookListCtrl::OnGetDispInfo(ui::NMLVDISPINFO& info) {
  ui::LVITEM& it = info.item;
  if (it.mask & ui::LVIF_TEXT) {
    WString text = RowText(it.iItem, it.iSubItem);
    if (it.pszText && it.cchTextMax > 0) platform::CopyText(it.pszText, static_cast<size_t>(it.cchTextMax), text);
  }
  if ((it.mask & ui::LVIF_IMAGE) && it.iSubItem == 0) it.iImage = RowImage(it.iItem);
}

void CPhonebookListCtrl::ShowSortArrow() {
  if (!IsAlive()) return;
  for (int c = 0; c < GetColumnCount(); ++c) SetHeaderImage(c, -1);
  if (m_nSortColumn >= 0) SetHeaderImage(m_nSortColumn, m_bAscending ? 0 : 1);
}

void CPhonebookListCtrl::OnHeaderTap(int column) {
  if (column < 0) return;
  if (column == m_nSortColumn) {
    m_bAscending = m_bAscending ? 0 : 1;
  } else {
    m_nSortColumn = column;
    m_bAscending = 1;
  }
  ShowSortArrow();
  Refresh();
}

void CPhonebookListCtrl::ChooseRow(int row) {
  if (!IsAlive() || row < 0 || row >= GetItemCount()) return;
  SetItemState(-1, 0, ui::LVIS_SELECTED);
  if (m_nSelectionMark) SetSelectionMark(row);
  SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
}

void CPhonebookListCtrl::OnRowTap(int row, int column, ui::Point point) {
  CPhonebookItem* item = GetRowItem(row);
  if (!item) return;
  int32_t memory = item->m_entry.GetMemory();
  if (IsCheckForm()) {
    ui::Rect bounds = GetItemRect(row, ui::LVIR_BOUNDS);
    if (column == 0 && point.x - bounds.left < kCheckHitWidth) {
      SetRowChecked(row, !IsRowChecked(row));
    } else if (column == 2 && m_nListMode == LIST_MODE_EXPORT &&
               (memory == MEMORY_SIM || (memory == MEMORY_PHONE && !Capability(CAP_MULTI_FIELD_ENTRIES)))) {
      ShowSaveToMenu(item, point);
      return;
    }
  }
  m_nClickedRow = row;
  if (column == 1 && !IsPageSimList() && (memory == MEMORY_PHONE || memory == MEMORY_CONTACT_LIST))
    ShowNumberMenu(item, point);
}

void CPhonebookListCtrl::ShowNumberMenu(CPhonebookItem* item, ui::Point point) {
  const char16_t* shown = item->GetShownNumber();
  ui::Menu menu;
  bool marked = false;
  int count = 0;
  for (const NumberChoice& c : kNumberChoices) {
    const char16_t* number = item->m_entry.GetNumberOfKind(c.kind);
    if (!number || !*number) continue;
    bool mark = !marked && shown && platform::CompareNoCase(number, shown) == 0;
    marked = marked || mark;
    menu.AppendMenu(ui::MF_STRING, c.command, WString(mark ? u"*" : u"  ") + number + c.suffix);
    ++count;
  }
  if (count == 0) return;
  ui::Point screen = ClientToScreen(point);
  uint32_t chosen = menu.TrackPopupMenu(ui::TPM_LEFTALIGN | ui::TPM_RETURNCMD, screen.x, screen.y, this);
  // The menu's modal loop may have let a delete free the item.
  item = GetRowItem(m_nClickedRow);
  if (!item) return;
  for (const NumberChoice& c : kNumberChoices)
    if (c.command == chosen) {
      item->m_nShownKind = c.kind;
      Invalidate();
    }
}

void CPhonebookListCtrl::ShowSaveToMenu(CPhonebookItem* item, ui::Point point) {
  int row = -1;
  for (int r = 0; r < m_nRowCount; ++r)
    if (m_rows[static_cast<size_t>(r)] == item) row = r;
  ui::Menu menu;
  for (uint32_t command = kSaveToMobile; command <= kSaveToFax; ++command)
    menu.AppendMenu(ui::MF_STRING, command, LoadText(kTextSaveToMobile + static_cast<int>(command - kSaveToMobile)));
  ui::Point screen = ClientToScreen(point);
  uint32_t chosen = menu.TrackPopupMenu(ui::TPM_LEFTALIGN | ui::TPM_RETURNCMD, screen.x, screen.y, this);
  item = GetRowItem(row);
  if (!item) return;
  for (const SaveToChoice& c : kSaveToChoices)
    if (c.command == chosen) {
      item->m_nSaveToKind = c.kind;
      Invalidate();
    }
}

bool CPhonebookListCtrl::JumpToInitial(char16_t c) {
  if (!m_pDoc || !m_bDataFileOpen || !IsAlive()) return false;
  // The document's index is shared: build it with this list's filters so
  // the position it answers is one of this list's rows.
  BuildRows();
  if (GetItemCount() != m_nRowCount) SetItemCount(m_nRowCount);
  int row = m_pDoc->FindByInitial(c);
  if (row < 0 || row >= m_nRowCount) return false;
  EnsureVisible(row);
  ChooseRow(row);
  return true;
}

void CPhonebookListCtrl::OnChar(uint32_t ch, uint32_t, uint32_t) {
  if (ch >= 0x20 && ch != 0x7F) JumpToInitial(static_cast<char16_t>(ch));
}
