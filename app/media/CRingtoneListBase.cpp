#include "app/media/CRingtoneListBase.h"

#include <algorithm>
#include <unordered_map>

#include "app/media/CRingtoneInfoWnd.h"
#include "app/media/CRingtoneView.h"
#include "app/media/RingtoneStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/DevicePath.h"
#include "platform/ui/Resources.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr gdi::Color kMaskColor = gdi::Rgb(255, 255, 255);

bool EndsWithNoCase(WStringView text, WStringView end) {
  return text.size() >= end.size() && platform::EqualsNoCase(text.substr(text.size() - end.size()), end);
}

// Year, month, day, hour and minute of the file's last write as one number;
// seconds do not count.
int64_t MinuteOf(WStringView path) {
  platform::LocalTime t{};
  WString text;
  if (!theUiHelper || !theUiHelper->GetFileTimeText(text, path, &t)) return 0;
  return ((((static_cast<int64_t>(t.year) * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60) + t.minute;
}

}  // namespace

CRingtoneListBase::CRingtoneListBase(bool objects) : m_bObjects(objects ? 1 : 0) {
  AddRingtoneStrings();
  MapReflectNotify(ui::LVN_ITEMCHANGED, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    auto* nm = reinterpret_cast<ui::NMLISTVIEW*>(hdr);
    if ((nm->uNewState & ui::LVIS_SELECTED) && !(nm->uOldState & ui::LVIS_SELECTED)) ShowSelectedInfo();
  });
  MapReflectNotify(ui::LVN_ITEMACTIVATE, [this](ui::NMHDR*, ui::LRESULT*) { OnRowActivated(); });
}

CRingtoneListBase::~CRingtoneListBase() {
  if (IsAlive()) DestroyWindow();
}

int CRingtoneListBase::OnCreate(ui::CreateStruct& cs) {
  if (CStylusListCtrl::OnCreate(cs) < 0) return -1;
  if (auto strip = ui::Resources::LoadBitmap(kTypeImages)) {
    gdi::ImageList images;
    if (images.Create(*strip, kTypeImageWidth, kMaskColor)) SetImageList(images, ui::LVSIL_SMALL);
  }
  SetExtendedStyle(GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
  return 0;
}

int CRingtoneListBase::TypeOfPath(WStringView path) {
  if (EndsWithNoCase(path, u"mid")) return 1;
  if (EndsWithNoCase(path, u"imy")) return 2;
  if (EndsWithNoCase(path, u"emy")) return 3;
  if (EndsWithNoCase(path, u"rt")) return 0;
  return -1;
}

uintptr_t CRingtoneListBase::KeepPath(WStringView path) {
  auto copy = std::make_unique<char16_t[]>(path.size() + 1);
  std::copy(path.begin(), path.end(), copy.get());
  copy[path.size()] = 0;
  uintptr_t data = reinterpret_cast<uintptr_t>(copy.get());
  m_paths.push_back(std::move(copy));
  return data;
}

uintptr_t CRingtoneListBase::KeepMelody(std::unique_ptr<CMelody> melody) {
  uintptr_t data = reinterpret_cast<uintptr_t>(melody.get());
  m_melodies.push_back(std::move(melody));
  return data;
}

void CRingtoneListBase::ForgetRows() {
  if (IsAlive()) DeleteAllItems();
  m_paths.clear();
  m_melodies.clear();
}

CMelody* CRingtoneListBase::ObjectOfRow(int row) const {
  if (!m_bObjects || row < 0 || row >= GetItemCount()) return nullptr;
  return reinterpret_cast<CMelody*>(GetItemData(row));
}

WString CRingtoneListBase::PathOfRow(int row) const {
  if (m_bObjects || row < 0 || row >= GetItemCount()) return {};
  auto* text = reinterpret_cast<const char16_t*>(GetItemData(row));
  return text ? WString(text) : WString();
}

const CMelody* CRingtoneListBase::MelodyOfRow(int row, CMelody& scratch) {
  if (m_bObjects) return ObjectOfRow(row);
  WString path = PathOfRow(row);
  if (path.empty() || !scratch.LoadFile(path)) return nullptr;
  return &scratch;
}

void CRingtoneListBase::ShowSelectedInfo() {
  if (!m_pInfo) return;
  int row = GetNextItem(-1, ui::LVNI_SELECTED);
  CMelody scratch;
  const CMelody* melody = row >= 0 ? MelodyOfRow(row, scratch) : nullptr;
  if (!melody) {
    m_pInfo->SetInfo(nullptr, 0, 0);
    return;
  }
  char16_t name[20];
  melody->GetName(name, 20);
  CMelody& counted = const_cast<CMelody&>(*melody);
  m_pInfo->SetInfo(name, static_cast<int>(melody->tempo), counted.GetNoteCount());
}

void CRingtoneListBase::OnRowActivated() {
  if (m_pPage) m_pPage->OnListActivated(this);
}

CRingtoneFileList::CRingtoneFileList() : CRingtoneListBase(false) {
  MapReflectNotify(ui::LVN_COLUMNCLICK, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    OnColumnClick(reinterpret_cast<ui::NMLISTVIEW*>(hdr)->iSubItem);
  });
}

bool CRingtoneFileList::CreateFileList(const ui::Rect& rect, ui::Window* parent, uint32_t id) {
  if (!Create(kListStyle | ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS, rect, parent, id)) return false;
  InsertColumn(0, LoadText(kTextFileColumn), ui::LVCFMT_LEFT, 90);
  InsertColumn(1, LoadText(kTextDateColumn), ui::LVCFMT_LEFT, 135);
  if (auto strip = ui::Resources::LoadBitmap(kHeaderImages)) {
    gdi::ImageList arrows;
    if (arrows.Create(*strip, kHeaderImageWidth, gdi::Rgb(255, 255, 255))) SetHeaderImageList(arrows);
  }
  return true;
}

void CRingtoneFileList::Fill(WStringView folder) {
  ForgetRows();
  for (const WString& path : CPageView::ListedFiles(folder, m_pPage)) AddFileRow(path, GetItemCount());
  Sort();
  if (GetItemCount() > 0) {
    SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    SetSelectionMark(0);
  } else if (m_pInfo) {
    m_pInfo->SetInfo(nullptr, 0, 0);
  }
}

bool CRingtoneFileList::AddFileRow(WStringView path, int row) {
  int type = TypeOfPath(path);
  if (type < 0) return false;
  CMelody melody;
  if (!melody.LoadFile(path)) return false;
  WString name(path);
  CUiHelper::StripFolder(name);
  // A name that is not UTF-8 shows its bytes; the row acts on its own path.
  int at = InsertItem(row, platform::ShownFileName(name), type);
  if (at < 0) return false;
  WString date;
  if (theUiHelper) theUiHelper->GetFileTimeText(date, path, nullptr);
  SetItemText(at, 1, date);
  SetItemData(at, KeepPath(path));
  return true;
}

int CRingtoneFileList::Compare(WStringView a, WStringView b) const {
  if (!m_bAscending) std::swap(a, b);
  if (m_nSortColumn == 1) {
    int64_t ta = MinuteOf(a), tb = MinuteOf(b);
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
  }
  return platform::CompareNoCase(a, b);
}

void CRingtoneFileList::Sort() {
  if (m_nSortColumn < 0) return;
  // Stable: rows that compare equal keep their order.
  std::vector<std::pair<int, WString>> rows;
  for (int i = 0; i < GetItemCount(); ++i) rows.emplace_back(i, PathOfRow(i));
  std::stable_sort(rows.begin(), rows.end(), [this](const auto& x, const auto& y) {
    return Compare(x.second, y.second) < 0;
  });
  std::unordered_map<uintptr_t, int> rank;
  for (size_t i = 0; i < rows.size(); ++i) rank[GetItemData(rows[i].first)] = static_cast<int>(i);
  SortItems([&rank](uintptr_t a, uintptr_t b) { return rank[a] - rank[b]; });
  for (int c = 0; c < 2; ++c) SetHeaderImage(c, c == m_nSortColumn ? (m_bAscending ? 0 : 1) : -1);
}

void CRingtoneFileList::OnColumnClick(int column) {
  if (column < 0 || column > 1) return;
  if (column == m_nSortColumn) {
    m_bAscending = !m_bAscending;
  } else {
    m_nSortColumn = column;
    m_bAscending = 1;
  }
  Sort();
}

CRingtoneDownloadList::CRingtoneDownloadList() : CRingtoneListBase(true) {}

bool CRingtoneDownloadList::CreateDownloadList(const ui::Rect& rect, ui::Window* parent, uint32_t id) {
  if (!Create(kListStyle | ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS, rect, parent, id)) return false;
  InsertColumn(0, LoadText(kTextFileColumn), ui::LVCFMT_LEFT, 218);
  return true;
}

int CRingtoneDownloadList::AddMelody(std::unique_ptr<CMelody> melody) {
  if (!melody) return -1;
  char16_t name[20];
  melody->GetName(name, 20);
  int row = InsertItem(GetItemCount(), name, 1);
  if (row < 0) return -1;
  SetItemData(row, KeepMelody(std::move(melody)));
  return row;
}
