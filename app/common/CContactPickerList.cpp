#include "app/common/CContactPickerList.h"

#include <algorithm>

#include "app/common/COutlookContact.h"
#include "app/common/COutlookSession.h"
#include "app/common/RecipientResources.h"
#include "platform/text/CTextStore.h"
#include "app/common/CNameNumberArray.h"
#include "drivers/core/GsmAlphabet.h"
#include "platform/core/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr const char16_t* kMainKey = u"SOFTWARE\\Kelto\\Kalumo";

int ReadNameOrder() {
  auto& reg = platform::Registry::Instance();
  uint32_t order = 0;
  auto key = reg.OpenKey(kMainKey);
  if (!key || reg.GetDword(*key, u"NameOrder", &order) != platform::RegResult::Ok) return 0;
  return order ? 1 : 0;
}

bool StartsWithNoCase(WStringView text, WStringView prefix) {
  return !prefix.empty() && text.size() >= prefix.size() && platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The number pop-up's order: its command, letter and the kind it chooses.
struct NumberChoice {
  uint32_t command;
  char16_t letter;
  int kind;
};
constexpr NumberChoice kNumberChoices[] = {
    {CContactPickerList::kBusinessItem, u'W', SAVE_TO_BUSINESS}, {CContactPickerList::kFaxItem, u'F', SAVE_TO_FAX},
    {CContactPickerList::kHomeItem, u'H', SAVE_TO_HOME},         {CContactPickerList::kMobileItem, u'M', SAVE_TO_MOBILE},
    {CContactPickerList::kPagerItem, u'P', SAVE_TO_PAGER},
};

}  // namespace

CContactPickerList::CContactPickerList() {
  AddRecipientResources();
  MapReflectNotify(ui::NM_CLICK, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    auto* nm = reinterpret_cast<ui::NMITEMACTIVATE*>(hdr);
    OnClick(nm->iItem, nm->iSubItem, nm->ptAction);
  });
  MapReflectNotify(ui::LVN_GETDISPINFO, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    GetDispInfo(reinterpret_cast<ui::NMLVDISPINFO*>(hdr)->item);
  });
}

CContactPickerList::~CContactPickerList() {
  if (IsAlive()) DestroyWindow();
}

bool CContactPickerList::Create(const ui::Rect& rect, ui::Window* parent, uint32_t id, uint32_t modes) {
  m_picked.clear();
  m_checks.clear();
  m_nCount = 0;
  m_nModes = modes;
  uint32_t style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP | ui::LVS_REPORT |
                   ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS;
  if (modes & kVirtual) style |= ui::LVS_OWNERDATA | ui::LVS_NOSORTHEADER;
  if (modes & kNoHeader) style |= ui::LVS_NOCOLUMNHEADER;
  if (!ui::ListControl::Create(style, rect, parent, id)) return false;
  SetExtendedStyle(GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
  if (!(modes & kSingleChoice)) {
    if (auto strip = ui::Resources::LoadBitmap(kCheckMarkBitmap))
      if (m_images.Create(*strip, kCheckMarkWidth, gdi::Rgb(255, 255, 255))) SetImageList(m_images, ui::LVSIL_SMALL);
  }
  return true;
}

int CContactPickerList::OnCreate(ui::CreateStruct& cs) {
  if (ui::ListControl::OnCreate(cs) < 0) return -1;
  m_nNameOrder = ReadNameOrder();
  WString name, number;
  theTextStore.LoadString(kTextNameColumn, name);
  theTextStore.LoadString(kTextNumberColumn, number);
  InsertColumn(0, name, ui::LVCFMT_LEFT, 100);
  InsertColumn(1, number, ui::LVCFMT_LEFT, 100);
  Load({});
  return 0;
}

bool CContactPickerList::Load(WStringView category) {
  DeleteAllItems();
  if (m_nModes & kVirtual) SetItemCount(0);
  m_nCount = 0;
  m_checks.clear();
  m_picked.clear();
  m_nLastRow = -1;
  m_category = category;
  bool opened = false;
  if (COutlookSession* session = COutlookSession::GetInstance()) {
    int count = 0;
    if (session->OpenCategory(category, &count)) {
      opened = true;
      session->Sort(m_nNameOrder == 0 ? u"FirstName" : u"LastName", false);
      m_nCount = std::max(0, session->GetCount());
    }
  }
  m_checks.assign(static_cast<size_t>(m_nCount), 0);
  if (m_nModes & kVirtual) {
    SetItemCount(m_nCount);
  } else {
    for (int row = 0; row < m_nCount; ++row) {
      COutlookContact* c = ContactAt(row);
      WString name = c ? DisplayName(*c, m_nNameOrder) : WString();
      int index = InsertItem(row, name, (m_nModes & kSingleChoice) ? -1 : 0);
      if (index < 0) continue;
      if (c) {
        SetItemText(index, 1, NumberOfKind(*c, c->m_nKind));
        SetItemData(index, reinterpret_cast<uintptr_t>(c));
      }
    }
  }
  SyncSelectAll();
  return opened;
}

COutlookContact* CContactPickerList::ContactAt(int row) const {
  if (row < 0 || row >= m_nCount) return nullptr;
  COutlookSession* session = COutlookSession::GetInstance();
  // The session serves one collection at a time; rows only mean ours.
  if (!session || session->GetCount() != m_nCount) return nullptr;
  return session->GetContact(row + 1);
}

bool CContactPickerList::IsChecked(int row) const {
  return row >= 0 && static_cast<size_t>(row) < m_checks.size() && m_checks[static_cast<size_t>(row)] != 0;
}

bool CContactPickerList::AllChecked() const {
  return !m_checks.empty() && std::all_of(m_checks.begin(), m_checks.end(), [](uint8_t c) { return c != 0; });
}

void CContactPickerList::ShowCheck(int row) {
  if (!(m_nModes & kVirtual) && !(m_nModes & kSingleChoice)) {
    ui::LVITEM item;
    item.mask = ui::LVIF_IMAGE;
    item.iItem = row;
    item.iImage = IsChecked(row) ? 1 : 0;
    SetItem(item);
  }
  Update(row);
}

void CContactPickerList::SyncSelectAll() {
  if (m_pSelectAll && m_pSelectAll->IsAlive()) m_pSelectAll->SetCheck(AllChecked() ? 1 : 0);
}

void CContactPickerList::ToggleCheck(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_checks.size()) return;
  m_checks[static_cast<size_t>(row)] ^= 1;
  ShowCheck(row);
  SyncSelectAll();
}

void CContactPickerList::CheckAll() {
  std::fill(m_checks.begin(), m_checks.end(), uint8_t{1});
  for (int row = 0; row < m_nCount && !(m_nModes & kVirtual); ++row) ShowCheck(row);
  Invalidate();
}

void CContactPickerList::UncheckAll() {
  std::fill(m_checks.begin(), m_checks.end(), uint8_t{0});
  for (int row = 0; row < m_nCount && !(m_nModes & kVirtual); ++row) ShowCheck(row);
  Invalidate();
}

void CContactPickerList::Collect() {
  m_picked.clear();
  if (m_nModes & kSingleChoice) {
    if (COutlookContact* c = ContactAt(GetNextItem(-1, ui::LVNI_SELECTED))) m_picked.push_back(c);
    return;
  }
  for (int row = 0; row < m_nCount; ++row)
    if (IsChecked(row))
      if (COutlookContact* c = ContactAt(row)) m_picked.push_back(c);
}

void CContactPickerList::AppendPickedRecipients(CNameNumberArray& out) const {
  for (const COutlookContact* c : m_picked) {
    const WString& number = NumberOfKind(*c, c->m_nKind);
    if (number.empty()) continue;
    out.Add(NameNumber{DisplayName(*c, m_nNameOrder), number});
  }
}

WString CContactPickerList::DisplayName(const COutlookContact& c, int nameOrder) {
  WString first = c.Get(COutlookContact::FIRST_NAME) + c.Get(COutlookContact::FIRST_NAME + 1);
  const WString& last = c.Get(COutlookContact::LAST_NAME);
  if (first.empty() && last.empty()) return c.Get(COutlookContact::COMPANY);
  const WString& a = nameOrder == 0 ? first : last;
  const WString& b = nameOrder == 0 ? last : first;
  WString joined = a + b;
  if (!IsSimpleText(joined.c_str())) return joined;
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + u" " + b;
}

const WString& CContactPickerList::NumberOfKind(const COutlookContact& c, int kind) {
  switch (kind) {
    case SAVE_TO_MOBILE: return c.Get(COutlookContact::MOBILE);
    case SAVE_TO_HOME: return c.Get(COutlookContact::HOME);
    case SAVE_TO_BUSINESS: return c.Get(COutlookContact::BUSINESS);
    case SAVE_TO_FAX: return c.Get(COutlookContact::BUSINESS_FAX);
    default: return c.Get(COutlookContact::PAGER);
  }
}

void CContactPickerList::GetDispInfo(ui::LVITEM& item) {
  COutlookContact* c = ContactAt(item.iItem);
  if (item.mask & ui::LVIF_IMAGE)
    item.iImage = (m_nModes & kSingleChoice) || item.iSubItem != 0 ? -1 : (IsChecked(item.iItem) ? 1 : 0);
  if (!(item.mask & ui::LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  WString text;
  if (c) text = item.iSubItem == 0 ? DisplayName(*c, m_nNameOrder) : NumberOfKind(*c, c->m_nKind);
  size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
  std::copy_n(text.begin(), n, item.pszText);
  item.pszText[n] = 0;
}

void CContactPickerList::OnClick(int row, int column, ui::Point point) {
  if (row < 0 || row >= m_nCount) return;
  m_nLastRow = row;
  if (m_nModes & kSingleChoice) return;
  if (column == 0) {
    if (point.x < GetSubItemRect(row, 0).left + kCheckMarkWidth || (m_nModes & kNoHeader)) ToggleCheck(row);
    return;
  }
  if (column != 1) return;
  if (m_nModes & (kTapNumberToggles | kNoHeader))
    ToggleCheck(row);
  else
    OfferNumbers(row, point);
}

void CContactPickerList::OfferNumbers(int row, ui::Point point) {
  COutlookContact* c = ContactAt(row);
  if (!c) return;
  ui::Menu menu;
  for (const NumberChoice& choice : kNumberChoices) {
    const WString& number = NumberOfKind(*c, choice.kind);
    if (!number.empty()) menu.AppendMenu(ui::MF_STRING, choice.command, number + u"\t" + WString(1, choice.letter));
  }
  if (menu.GetMenuItemCount() == 0) return;
  ui::Point at = ClientToScreen(point);
  uint32_t chosen = menu.TrackPopupMenu(ui::TPM_RETURNCMD | ui::TPM_NONOTIFY, at.x, at.y, this);
  // The pop-up's loop may have reloaded the list.
  c = ContactAt(row);
  if (!c) return;
  for (const NumberChoice& choice : kNumberChoices) {
    if (choice.command != chosen) continue;
    c->m_nKind = choice.kind;
    if (!(m_nModes & kVirtual)) SetItemText(row, 1, NumberOfKind(*c, c->m_nKind));
    Update(row);
  }
}

int CContactPickerList::FindPrefix(WStringView prefix) const {
  for (int row = 0; row < m_nCount; ++row)
    if (const COutlookContact* c = ContactAt(row); c && StartsWithNoCase(DisplayName(*c, m_nNameOrder), prefix))
      return row;
  return -1;
}

void CContactPickerList::SelectOnly(int row) {
  EnsureVisible(row);
  SetItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  SetSelectionMark(row);
}

bool CContactPickerList::SearchText(WStringView text) {
  int row = FindPrefix(text);
  if (row < 0) return false;
  SelectOnly(row);
  return true;
}

void CContactPickerList::OnChar(uint32_t ch, uint32_t repeat, uint32_t flags) {
  if (ch < 0x20 || ch > 0xFFFF) {
    ui::ListControl::OnChar(ch, repeat, flags);
    return;
  }
  char16_t typed = static_cast<char16_t>(ch);
  int row = FindPrefix(WStringView(&typed, 1));
  if (row >= 0) SelectOnly(row);
}
