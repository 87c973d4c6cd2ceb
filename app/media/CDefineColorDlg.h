#pragma once
// The Define Color dialog (298): a colour from the spectrum, the lightness
// bar or typed as red, green and blue.
#include "app/media/CColorSpectrum.h"
#include "app/media/CLightnessBar.h"
#include "platform/ui/Dialog.h"

class CDefineColorDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 298;
  static constexpr uint32_t kSwatch = 1239, kRedLabel = 1007, kGreenLabel = 1009, kBlueLabel = 1240;
  static constexpr uint32_t kRed = 1000, kGreen = 1001, kBlue = 1099;

  explicit CDefineColorDlg(ui::Window* parent = nullptr);
  // From the spectrum and the bar: into the boxes and the swatch.
  void SetColour(gdi::Color colour);
  gdi::Color GetColour() const { return m_colour; }
  CColorSpectrum& Spectrum() { return m_spectrum; }
  CLightnessBar& LightnessBar() { return m_bar; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnPaint() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  void OnBoxChanged(uint32_t id);

  int m_red = 50, m_green = 50, m_blue = 50;
  gdi::Color m_colour = gdi::Rgb(50, 50, 50);
  ui::Rect m_swatch;
  CColorSpectrum m_spectrum;
  CLightnessBar m_bar;
  bool m_ready = false;
};
