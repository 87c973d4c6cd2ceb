#pragma once
// The foreground and background colour swatches of the logo editor; a
// tap opens the Color Dialog for the swatch tapped.
#include "platform/gdi/Types.h"
#include "platform/ui/Window.h"

class ILogoEditHost;

class CColorButton : public ui::Window {
 public:
  static constexpr uint32_t kId = 1112;

  // rect in the parent's client coordinates.
  bool Create(ui::Window* parent, const ui::Rect& rect, ILogoEditHost* host);
  // The colour of the swatch tapped last.
  void SetColour(gdi::Color colour);
  // 1 or 2 (the logo kinds up to 7) also reset the colours to black and white.
  void SetDepth(int depth);
  int GetDepth() const { return m_depth; }
  // Which swatch the next SetColour goes to.
  void SetTappedSwatch(bool foreground) { m_foregroundTapped = foreground; }
  gdi::Color Foreground() const { return m_foreground; }
  gdi::Color Background() const { return m_background; }
  ui::Rect ForegroundSwatch() const { return m_foregroundRect; }
  ui::Rect BackgroundSwatch() const { return m_backgroundRect; }

 protected:
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;

 private:
  ILogoEditHost* m_pHost = nullptr;
  gdi::Color m_foreground = gdi::Rgb(0, 0, 0);
  gdi::Color m_background = gdi::Rgb(255, 255, 255);
  ui::Rect m_foregroundRect;
  ui::Rect m_backgroundRect;
  bool m_foregroundTapped = true;
  int m_depth = 24;
};
