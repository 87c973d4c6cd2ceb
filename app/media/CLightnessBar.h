#pragma once
// The lightness bar of the Define Color dialog: the base colour at the
// middle, lighter to white above, darker to black below; an arrow right of
// the bar marks the colour chosen.
#include <optional>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Window.h"

class CDefineColorDlg;

class CLightnessBar : public ui::Window {
 public:
  static constexpr uint32_t kId = 1235;
  static constexpr uint32_t kArrowId = 301;

  bool Create(CDefineColorDlg& dialog, const ui::Rect& rect);
  // The colour at the arrow for the new base.
  gdi::Color SetBase(gdi::Color base);
  gdi::Color ColourAt(int y) const;
  int ArrowY() const { return m_arrowY; }
  ui::Rect BarRect() const { return m_bar; }

 protected:
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnMouseMove(uint32_t flags, ui::Point point) override;
  void OnLButtonUp(uint32_t flags, ui::Point point) override;

 private:
  int ClampY(int y) const;
  // The painted row's colour: the row just above the middle is the base.
  gdi::Color RowColour(int y) const;

  CDefineColorDlg* m_pDialog = nullptr;
  std::optional<gdi::Bitmap> m_arrow;
  ui::Rect m_bar;
  int m_arrowY = 0;
  gdi::Color m_base = gdi::Rgb(128, 128, 128);
  bool m_down = false;
};
