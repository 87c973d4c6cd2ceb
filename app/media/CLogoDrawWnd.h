#pragma once
// The drawing window of the logo editor: shows the canvas zoomed with its
// pixel grid and turns stylus actions into the canvas's tool operations.
#include <cstdint>

#include "platform/core/Text.h"
#include "platform/ui/Window.h"

class CLogoCanvas;
class CLogoPicture;
class CLogoPreviewWnd;
class ILogoEditHost;

class CLogoDrawWnd : public ui::Window {
 public:
  static constexpr uint32_t kId = 1111;
  static constexpr uint32_t kSprayTimer = 1;
  static constexpr uint32_t kSprayMs = 200;

  // The windows it keeps up to date; any may be missing.
  struct Links {
    ui::Window* readout = nullptr;        // the coordinate label
    ui::Window* textEdit = nullptr;       // hidden edit of the text tool
    ui::Window* selectionEdit = nullptr;  // hidden focus holder of a selection
    CLogoPreviewWnd* preview = nullptr;
    ILogoEditHost* host = nullptr;
  };

  // origin in the parent's client coordinates; the window is the visible
  // picture pixels x 3, plus one, each way.
  bool Create(ui::Window* parent, ui::Point origin, CLogoCanvas& canvas, CLogoPicture& picture, const Links& links,
              int visibleWidth, int visibleHeight);
  void SetPreview(CLogoPreviewWnd* preview) { m_links.preview = preview; }

  // The first pair is the logo size the window clamps points to and the
  // canvas's fixed size, the second the canvas's picture size.
  void SetPictureSize(int width, int height, int secondWidth, int secondHeight);
  void ApplyZoom(int zoom);
  void OnTextChanged();
  void EndTextOrSelection();

  void SetTool(int tool) { m_tool = tool; }
  int GetTool() const { return m_tool; }
  void ClearStylusDown() { m_stylusDown = false; }
  bool HasSelectionOrText() const { return !m_noSelection; }
  ui::Rect GetSelection() const { return m_selection; }
  // A pasted picture's rectangle, framed.
  void SetSelection(const ui::Rect& rect);
  void DropSelection();
  // The text tool starts afresh at the picture's top-left.
  void StartNewText();
  bool IsModified() const { return m_modified; }
  void SetModified(bool modified) { m_modified = modified; }
  bool IsUndoAvailable() const { return m_undoAvailable; }
  void SetUndoAvailable(bool available) { m_undoAvailable = available; }
  // Repaints the window and the preview.
  void RepaintAll();

  // The program-wide spray pattern counter.
  static int SprayCounter();

 protected:
  void OnPaint() override;
  bool OnEraseBkgnd(gdi::DC& dc) override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnMouseMove(uint32_t flags, ui::Point point) override;
  void OnLButtonUp(uint32_t flags, ui::Point point) override;
  void OnTimer(uint32_t id) override;

 private:
  bool InZoomedPicture(ui::Point p) const;
  ui::Point MapPoint(ui::Point p, ui::Point scroll) const;
  void ShowReadout();
  void UpdateZoomedRect();

  CLogoCanvas* m_pCanvas = nullptr;
  CLogoPicture* m_pPicture = nullptr;
  Links m_links;
  ui::Point m_current;
  ui::Point m_previous{-1, -1};
  int m_tool = 4;
  int m_logoWidth = 72;
  int m_logoHeight = 14;
  ui::Rect m_zoomedRect;
  ui::Rect m_selection;
  ui::Rect m_textRect;
  platform::WString m_text;
  bool m_noSelection = true;
  bool m_draggingSelection = false;
  bool m_draggingText = false;
  bool m_newText = true;
  bool m_committingText = false;
  bool m_moved = false;
  bool m_modified = false;
  bool m_undoAvailable = false;
  bool m_stylusDown = false;
  bool m_drawFrame = false;
  bool m_firstDragAfterPaste = false;
  bool m_widened = false;
  bool m_heightened = false;
  int m_baseViewportWidth = 171;
  int m_baseViewportHeight = 156;
};
