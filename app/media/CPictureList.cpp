#include "app/media/CPictureList.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/common/CLogoPicture.h"
#include "app/media/LogoPageBitmaps.h"
#include "app/media/LogoPageStrings.h"
#include "app/shell/CPageView.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/DevicePath.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr gdi::Color kRowLine = gdi::Rgb(127, 127, 127);

WString SizeText(const CLogoPicture& p) {
  int w = 0, h = 0;
  p.GetImageSize(&w, &h);
  return platform::Utf8ToUtf16(std::to_string(w) + " x " + std::to_string(h));
}

// Year, month, day, hour and minute of the last write; seconds do not count.
std::tuple<int, int, int, int, int> WriteMinute(WStringView path) {
  platform::LocalTime t{};
  WString text;
  if (!theUiHelper || !theUiHelper->GetFileTimeText(text, path, &t)) return {};
  return {t.year, t.month, t.day, t.hour, t.minute};
}

}  // namespace

CPictureList::CPictureList() {
  AddLogoPageStrings();
  RegisterLogoPageBitmaps();
  MapReflectNotify(ui::LVN_ITEMACTIVATE, [this](ui::NMHDR*, ui::LRESULT*) { OnRowActivated(); });
  // Every row that goes takes its picture along, however it is removed.
  MapReflectNotify(ui::LVN_DELETEITEM, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    auto* picture = reinterpret_cast<const CLogoPicture*>(reinterpret_cast<ui::NMLISTVIEW*>(hdr)->lParam);
    if (auto t = m_tickets.find(picture); t != m_tickets.end()) {
      m_waiting.erase(t->second);
      m_tickets.erase(t);
    }
    m_pictures.erase(picture);
  });
  MapMessage(kThumbnailsMessage, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    TakeThumbnails();
    return 0;
  });
}

CPictureList::~CPictureList() {
  m_thumbnails.Stop();
  if (IsAlive()) DestroyWindow();
}

bool CPictureList::CreateList(const ui::Rect& rect, ui::Window* parent, uint32_t id, int columnWidth) {
  if (!Create(kListStyle, rect, parent, id)) return false;
  if (columnWidth < 0) columnWidth = GetClientRect().Width() - ui::GetSystemMetrics(ui::SM_CXVSCROLL) - 2;
  InsertColumn(0, u"0", ui::LVCFMT_LEFT, columnWidth);
  return true;
}

int CPictureList::OnCreate(ui::CreateStruct& cs) {
  if (CStylusListCtrl::OnCreate(cs) < 0) return -1;
  m_thumbnails.SetTarget(GetSafeHwnd(), kThumbnailsMessage);
  // The row height comes from the images' height.
  if (auto strip = ui::Resources::LoadBitmap(kRowImages)) {
    gdi::ImageList images;
    if (images.Create(*strip, kRowImageWidth, gdi::Rgb(255, 255, 255))) SetImageList(images, ui::LVSIL_SMALL);
  }
  return 0;
}

int CPictureList::AddPictureRow(int row, WStringView text, std::unique_ptr<CLogoPicture> picture) {
  if (!picture) return -1;
  int at = InsertItem(row, text);
  if (at < 0) return -1;
  std::shared_ptr<CLogoPicture> kept(std::move(picture));
  SetItemData(at, reinterpret_cast<uintptr_t>(kept.get()));
  if (!kept->IsLoaded() && !kept->HasThumbnail() && !kept->GetPath().empty()) {
    if (auto host = platform::ResolveDevicePath(kept->GetPath())) {
      CThumbnailLoader::Job job{m_nextTicket++, *host, 0, 0, kThumbRight - kThumbLeft, GetRowHeight() - 3};
      kept->GetImageSize(&job.imageWidth, &job.imageHeight);
      m_waiting.emplace(job.ticket, kept.get());
      m_tickets.emplace(kept.get(), job.ticket);
      m_thumbnails.Add(std::move(job));
    }
  }
  m_pictures.emplace(kept.get(), std::move(kept));
  return at;
}

int CPictureList::RowOf(const CLogoPicture* picture) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (PictureOfRow(i) == picture) return i;
  return -1;
}

void CPictureList::TakeThumbnails() {
  bool dropped = false;
  for (CThumbnailLoader::Result& r : m_thumbnails.TakeResults()) {
    auto it = m_waiting.find(r.ticket);
    if (it == m_waiting.end()) continue;
    CLogoPicture* picture = it->second;
    m_waiting.erase(it);
    m_tickets.erase(picture);
    const int row = RowOf(picture);
    if (row < 0) continue;
    if (r.thumbnail) {
      picture->SetThumbnail(std::move(r.thumbnail));
      RedrawItems(row, row);
      continue;
    }
    // The header read, the pixels did not: a file that does not load is
    // not listed.
    const bool selected = GetItemState(row, ui::LVIS_SELECTED) != 0;
    DeleteItem(row);
    if (selected && GetNextItem(-1, ui::LVNI_SELECTED) < 0 && theUiHelper) theUiHelper->SelectAfterDelete(*this, row);
    dropped = true;
  }
  if (dropped && m_pOwner) m_pOwner->OnPictureRowsDropped(this);
}

void CPictureList::HurryVisibleRows() {
  m_hurriedTop = GetTopIndex();
  std::vector<uint64_t> tickets;
  const int end = std::min(GetItemCount(), m_hurriedTop + GetCountPerPage() + 1);
  for (int i = std::max(0, m_hurriedTop); i < end; ++i)
    if (auto t = m_tickets.find(PictureOfRow(i)); t != m_tickets.end()) tickets.push_back(t->second);
  m_thumbnails.Hurry(tickets);
}

CLogoPicture* CPictureList::PictureOfRow(int row) const {
  if (row < 0 || row >= GetItemCount()) return nullptr;
  return reinterpret_cast<CLogoPicture*>(GetItemData(row));
}

std::shared_ptr<CLogoPicture> CPictureList::SharePicture(int row) const {
  auto it = m_pictures.find(PictureOfRow(row));
  return it == m_pictures.end() ? nullptr : it->second;
}

void CPictureList::RemoveAllRows() {
  m_thumbnails.Clear();
  if (IsAlive()) DeleteAllItems();
  m_pictures.clear();
  m_waiting.clear();
  m_tickets.clear();
  m_hurriedTop = -1;
}

int CPictureList::Compare(const CLogoPicture& a, const CLogoPicture& b) const {
  const CLogoPicture* x = &a;
  const CLogoPicture* y = &b;
  if (!m_bAscending) std::swap(x, y);
  if (m_bByDate) {
    auto tx = WriteMinute(x->GetPath()), ty = WriteMinute(y->GetPath());
    return tx < ty ? -1 : (ty < tx ? 1 : 0);
  }
  return platform::CompareNoCase(x->GetPath(), y->GetPath());
}

void CPictureList::Sort() {
  // Each file's time is read once, not at every comparison.
  std::vector<CLogoPicture*> rows;
  for (int i = 0; i < GetItemCount(); ++i)
    if (CLogoPicture* p = PictureOfRow(i)) rows.push_back(p);
  std::stable_sort(rows.begin(), rows.end(), [this](CLogoPicture* a, CLogoPicture* b) { return Compare(*a, *b) < 0; });
  std::unordered_map<uintptr_t, int> rank;
  for (size_t i = 0; i < rows.size(); ++i) rank[reinterpret_cast<uintptr_t>(rows[i])] = static_cast<int>(i);
  SortItems([&rank](uintptr_t a, uintptr_t b) { return rank[a] - rank[b]; });
}

void CPictureList::DrawItem(ui::DRAWITEMSTRUCT& dis) {
  if (!dis.dc) return;
  gdi::DC& dc = *dis.dc;
  auto* picture = reinterpret_cast<const CLogoPicture*>(dis.itemData);
  const ui::Rect row = dis.rcItem;
  const int width = GetClientRect().Width();
  const ui::Rect thumb{kThumbLeft, row.top + 1, kThumbRight, row.bottom - 2};
  const ui::Rect text{kThumbRight, row.top + 1, width - 2, row.bottom - 2};
  if (dis.itemAction & ui::ODA_DRAWENTIRE) {
    if (picture && !picture->IsLoaded() && !picture->HasThumbnail() && GetTopIndex() != m_hurriedTop)
      HurryVisibleRows();
    if (picture) picture->Draw(dc, thumb, true);
    gdi::Pen old = dc.SelectPen(gdi::Pen::Solid(1, kRowLine));
    dc.MoveTo(row.left, row.bottom - 1);
    dc.LineTo(row.right, row.bottom - 1);
    dc.SelectPen(old);
  }
  const bool selected = dis.itemState & ui::ODS_SELECTED;
  dc.FillSolidRect(text, selected ? gdi::GetSysColor(gdi::COLOR_HIGHLIGHT) : gdi::Rgb(255, 255, 255));
  dc.SetTextColor(selected ? gdi::GetSysColor(gdi::COLOR_HIGHLIGHTTEXT) : gdi::Rgb(0, 0, 0));
  dc.SetBkMode(gdi::TRANSPARENT);
  if (!picture) return;
  const WString size = SizeText(*picture);
  const int textHeight = dc.GetTextExtent(u"Xg").cy;
  if (picture->GetPath().empty()) {
    dc.TextOut(text.left + 5, text.top + (text.Height() - textHeight) / 2, size);
    return;
  }
  WString name = picture->GetPath();
  CUiHelper::StripFolder(name);
  name = platform::ShownFileName(name);
  dc.TextOut(text.left + 5, row.top, name);
  dc.TextOut(text.left + 5 + dc.GetTextExtent(name).cx + 10, row.top, size);
  WString time;
  if (theUiHelper) theUiHelper->GetFileTimeText(time, picture->GetPath(), nullptr);
  dc.TextOut(text.left + 5, row.bottom - textHeight, time);
}

void CPictureList::OnRowActivated() {
  if (!m_pOwner) return;
  m_pOwner->SetPictureToEdit(SharePicture(GetNextItem(-1, ui::LVNI_SELECTED)));
  m_pOwner->OnPictureListActivated(this);
}

void CLogoFileList::Fill(WStringView folder) {
  RemoveAllRows();
  for (const WString& path : CPageView::ListedFiles(folder, m_pPage)) AddPicture(path, GetItemCount());
  Sort();
  if (GetItemCount() > 0) {
    SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    SetSelectionMark(0);
  }
}

bool CLogoFileList::AddPicture(WStringView path, int row) {
  if (path.size() < 4) return false;
  const WStringView end = path.substr(path.size() - 4);
  bool known = false;
  for (const char16_t* e : {u".BMP", u".JPG", u".GIF", u".PNG"}) known = known || platform::EqualsNoCase(end, e);
  if (!known) return false;
  auto picture = std::make_unique<CLogoPicture>();
  if (!picture->LoadInfo(path)) return false;
  return AddPictureRow(row, path, std::move(picture)) >= 0;
}
