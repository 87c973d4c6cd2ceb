#pragma once
// The common base of the program's list controls: range selection by
// dragging the stylus, and the hooks that check-box lists override.
#include <vector>

#include "platform/ui/ListControl.h"

class CNameNumberArray;

class CStylusListCtrl : public ui::ListControl {
 public:
  static constexpr uint32_t kListStyle = 0x50800009;
  static constexpr uint32_t kCheckListStyle = 0x50801009;

  CStylusListCtrl();

  virtual void CollectCheckedNumbers(CNameNumberArray* out);
  virtual void Refill(int mode, int argument);
  virtual void CheckAll();
  virtual void UncheckAll();
  virtual bool CreateCheckList(const ui::Rect& rect, ui::Window* parent, uint32_t id, bool checkBoxes, int mode);
  virtual void CollectCheckedItems(std::vector<void*>* out);

  // Extends the drag selection to row r.
  void ExtendSelectionTo(int row);

  int32_t m_bDragEnabled = 1;
  int32_t m_bDragging = 0;
  int32_t m_nAnchor = 0;
  int32_t m_nDistance = 0;
  int32_t m_nLastRow = -1;

 protected:
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnMouseMove(uint32_t flags, ui::Point point) override;
  void OnLButtonUp(uint32_t flags, ui::Point point) override;
};
