#pragma once
// The column of tool buttons beside the drawing window: two columns by
// eight rows of 24-pixel cells. A tap selects the cell's tool through the
// host; the line cell steps the pen width on every tap.
#include <optional>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Window.h"

class CLogoCanvas;
class ILogoEditHost;

class CToolPalette : public ui::Window {
 public:
  static constexpr uint32_t kId = 1113;
  static constexpr uint32_t kBitmapId = 245;
  static constexpr uint32_t kLineWidthBitmaps[3] = {197, 198, 199};
  static constexpr int kCell = 24;
  static constexpr int kLineTool = 6;

  // origin in the parent's client coordinates; sized to the bitmap. The
  // canvas tells the logo kind.
  bool Create(ui::Window* parent, ui::Point origin, const CLogoCanvas& canvas, ILogoEditHost* host);
  // Highlights a tool without selecting it.
  void SetTool(int tool);
  int GetTool() const { return m_tool; }
  int GetLineWidth() const { return m_lineWidth; }
  // The cell under a client point; -1 outside.
  int CellAt(ui::Point point) const;

 protected:
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;

 private:
  std::optional<gdi::Bitmap> m_bitmap;
  const CLogoCanvas* m_pCanvas = nullptr;
  ILogoEditHost* m_pHost = nullptr;
  int m_tool = 4;
  int m_lineWidth = 1;
};
