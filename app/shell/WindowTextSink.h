#pragma once
// Lets the localised texts of a dialog block reach a window and its
// controls.
#include "app/shell/CTextStore.h"
#include "platform/ui/Window.h"

class WindowTextSink : public IDialogTextSink {
 public:
  explicit WindowTextSink(ui::Window& window) : m_window(window) {}
  void SetCaption(platform::WStringView text) override { m_window.SetWindowText(text); }
  bool HasChild(int controlId) const override { return m_window.GetDlgItem(static_cast<uint32_t>(controlId)); }
  void SetChildText(int controlId, platform::WStringView text) override {
    if (ui::Window* child = m_window.GetDlgItem(static_cast<uint32_t>(controlId))) child->SetWindowText(text);
  }

 private:
  ui::Window& m_window;
};
