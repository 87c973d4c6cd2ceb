#pragma once
// Lets the localised texts of a dialog block reach a window and its
// controls.
#include "platform/text/CTextStore.h"
#include "platform/ui/Window.h"

class WindowTextSink : public IDialogTextSink {
 public:
  // Pixels a label keeps free right of its text, a push button on either
  // side of it.
  static constexpr int kLabelPadding = 1;
  static constexpr int kButtonPadding = 6;
  // The smallest font a control's text shrinks to.
  static constexpr int kMinFontPixels = 7;

  explicit WindowTextSink(ui::Window& window) : m_window(window) {}
  void SetCaption(platform::WStringView text) override { m_window.SetWindowText(text); }
  bool HasChild(int controlId) const override { return m_window.GetDlgItem(static_cast<uint32_t>(controlId)); }
  void SetChildText(int controlId, platform::WStringView text) override;

  // A one-line label or a push button whose text does not fit grows to the
  // right into free room of the window (never over another control, never
  // out of the group box around it), or to the left for a right-aligned
  // label; what still does not fit gets a smaller font, as the handheld's
  // localised dialogs did.
  static void FitToText(ui::Window& window, ui::Window& control);

 private:
  ui::Window& m_window;
};
