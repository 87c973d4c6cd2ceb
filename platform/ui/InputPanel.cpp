/*
 * Keeps the panel's shown state in the shared Core and announces a change to the live top-level
 * windows, while the desktop reported stays the whole work area.
 */
#include "platform/ui/InputPanel.h"

#include "platform/ui/Window.h"
#include "platform/ui/detail/Core.h"

namespace ui {
namespace {

void Apply(bool shown) {
  detail::Core& core = detail::Core::Get();
  // A repeated Show or Hide ends here, so windows hear of real changes only.
  if (!core.CheckThread("InputPanel") || core.sipShown == shown) return;
  core.sipShown = shown;
  for (detail::WindowImpl* impl : core.AllWindows())
    if (impl->alive && impl->screen) core.Dispatch(impl, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

}  // namespace

void InputPanel::Show() { Apply(true); }
void InputPanel::Hide() { Apply(false); }

bool InputPanel::IsShown() {
  detail::Core* core = detail::Core::Existing();
  return core && core->sipShown;
}

bool InputPanel::GetInfo(SipInfo& info) {
  info.shown = IsShown();
  info.visibleDesktop = detail::WorkArea();
  int bottom = info.visibleDesktop.bottom;
  info.panel = {0, bottom, detail::kScreenWidth, bottom};
  return true;
}

}  // namespace ui
