#pragma once
// Edit controls, single-line and multi-line (ES_MULTILINE), read-only,
// password. Character positions count UTF-16 units, and in multi-line
// edits each line break counts as its two characters CR LF, as the
// handheld's edits count them; GetWindowText gives lines joined by CR LF.
// Lines are the lines as shown (wrapped). The parent gets EN_CHANGE after
// every change by the user and by ReplaceSel, Cut, Paste, Clear and Undo
// (and by SetWindowText for single-line edits), EN_SETFOCUS and
// EN_KILLFOCUS.
#include <functional>
#include <utility>

#include "platform/ui/Window.h"

namespace gdi {
class DC;
}

namespace ui {

class Edit : public Window {
 public:
  bool Create(uint32_t style, const Rect& rect, Window* parent, uint32_t id);

  std::pair<int, int> GetSel() const;
  void GetSel(int& start, int& end) const;
  // end -1: to the end of the text; start -1: no selection.
  void SetSel(int start, int end, bool noScroll = false);
  void ReplaceSel(platform::WStringView text, bool canUndo = true);
  void Cut();
  void Copy();
  void Paste();
  void Clear();
  bool Undo();
  bool CanUndo() const;
  void EmptyUndoBuffer();

  void SetReadOnly(bool readOnly = true);
  bool IsReadOnly() const;
  void SetLimitText(int max);
  int GetLimitText() const;
  // 0 shows the text, any other character hides it.
  void SetPasswordChar(char16_t ch);
  bool IsMultiLine() const;

  int GetLineCount() const;
  // First character of line (-1: the caret's line).
  int LineIndex(int line = -1) const;
  int LineFromChar(int pos = -1) const;
  int LineLength(int pos) const;
  // Top-left corner of character pos in client coordinates.
  Point PosFromChar(int pos) const;
  // Height of one text line in pixels (the caret's height).
  int GetLineHeight() const;
  int CharFromPos(Point p) const;
  int GetFirstVisibleLine() const;
  void LineScroll(int lines);
  void ScrollCaret();
  bool GetModify() const;
  void SetModify(bool modified = true);

  // Drawing over the edit: after every paint of the edit (text, selection
  // and caret drawn) the painter draws in client coordinates, where
  // PosFromChar places the characters; only the text area of a multi-line
  // edit is covered. Pixels it leaves alone show the edit; raster
  // operations that read the picture see black there. An empty painter
  // stops it. Invalidate repaints the edit and so the drawing.
  using PaintOver = std::function<void(gdi::DC& dc)>;
  void SetPaintOver(PaintOver painter);

 protected:
  void BuildWidget(detail::WidgetBuilder& builder) override;
  int ControlKind() const override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ui
