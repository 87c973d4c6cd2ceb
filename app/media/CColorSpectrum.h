#pragma once
// The hue and saturation field of the Define Color dialog: pure hues along
// the top, a middle grey at the bottom. A tap or drag gives its colour
// (through the lightness bar) to the dialog; a typed colour moves the
// marker to the nearest point.
#include <optional>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Window.h"

class CDefineColorDlg;
class CLightnessBar;

class CColorSpectrum : public ui::Window {
 public:
  static constexpr uint32_t kId = 1234;
  static constexpr uint32_t kBitmapId = 299, kMarkerId = 300;
  static constexpr int kWidth = 186, kHeight = 109;

  bool Create(CDefineColorDlg& dialog, CLightnessBar& bar, ui::Point origin);
  // The colour at (x, y) of a field of width x height.
  static gdi::Color ColourAt(int x, int y, int width, int height);
  gdi::Color ColourAt(int x, int y) const;
  // Moves the marker to the best point for the colour; the bar takes that
  // point's colour as its base.
  void FindColour(gdi::Color colour);
  ui::Point Marker() const { return m_marker; }
  // Gives the marker's colour to the dialog, as at opening.
  void GiveMarkerColour();

 protected:
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnMouseMove(uint32_t flags, ui::Point point) override;
  void OnLButtonUp(uint32_t flags, ui::Point point) override;

 private:
  ui::Point Clamp(ui::Point p) const;
  void Give(ui::Point p);

  CDefineColorDlg* m_pDialog = nullptr;
  CLightnessBar* m_pBar = nullptr;
  std::optional<gdi::Bitmap> m_image;
  std::optional<gdi::Bitmap> m_markerImage;
  ui::Point m_marker{20, 20};
  bool m_down = false;
};
