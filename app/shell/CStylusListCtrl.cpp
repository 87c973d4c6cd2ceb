#include "app/shell/CStylusListCtrl.h"

#include <cstdlib>

CStylusListCtrl::CStylusListCtrl() = default;

void CStylusListCtrl::CollectCheckedNumbers(CNameNumberArray*) {}
void CStylusListCtrl::Refill(int, int) {}
void CStylusListCtrl::CheckAll() {}
void CStylusListCtrl::UncheckAll() {}
bool CStylusListCtrl::CreateCheckList(const ui::Rect&, ui::Window*, uint32_t, bool, int) { return false; }
void CStylusListCtrl::CollectCheckedItems(std::vector<void*>*) {}

void CStylusListCtrl::OnLButtonDown(uint32_t flags, ui::Point point) {
  ui::LVHITTESTINFO info;
  info.pt = point;
  int row = SubItemHitTest(info);
  if (row >= 0 && (info.flags & ui::LVHT_ONITEM)) {
    SetCapture();
    m_nDistance = 0;
    m_nAnchor = m_nLastRow = row;
    m_bDragEnabled = 1;
  }
  ui::ListControl::OnLButtonDown(flags, point);
}

void CStylusListCtrl::OnMouseMove(uint32_t flags, ui::Point point) {
  if ((flags & ui::MK_LBUTTON) && m_bDragEnabled) {
    int row = HitTest(point);
    if (row >= 0) {
      ExtendSelectionTo(row);
      m_bDragging = 1;
    }
  }
  ui::ListControl::OnMouseMove(flags, point);
}

void CStylusListCtrl::OnLButtonUp(uint32_t flags, ui::Point point) {
  if (GetCapture() == this) ReleaseCapture();
  m_bDragging = 0;
  ui::ListControl::OnLButtonUp(flags, point);
}

void CStylusListCtrl::ExtendSelectionTo(int row) {
  if (row < 0) return;
  int d = std::abs(row - m_nAnchor);
  constexpr uint32_t kSelected = ui::LVIS_SELECTED;
  int step = row >= m_nLastRow ? 1 : -1;
  if (d < m_nDistance) {
    // Back toward the anchor: the rows passed lose their selection.
    for (int r = m_nLastRow; r != row; r += step) SetItemState(r, 0, kSelected);
    bool up = row < m_nLastRow;
    if (up && row > 0) EnsureVisible(row - 1);
    if (!up && row < GetItemCount() - 1) EnsureVisible(row + 1);
  } else {
    int from = m_nLastRow < 0 ? row : m_nLastRow;
    step = row >= from ? 1 : -1;
    for (int r = from;; r += step) {
      SetItemState(r, kSelected, kSelected);
      if (r == row) break;
    }
    if (row > from && row + 1 < GetItemCount()) EnsureVisible(row + 1);
  }
  m_nDistance = d;
  m_nLastRow = row;
}
