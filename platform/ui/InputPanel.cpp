#include "platform/ui/InputPanel.h"

#include "platform/ui/Window.h"
#include "platform/ui/detail/Core.h"

namespace ui {
namespace {

void Apply(bool shown) {
  detail::Core& core = detail::Core::Get();
  if (!core.CheckThread("InputPanel") || core.sipShown == shown) return;
  core.sipShown = shown;
  int fullBottom = detail::kScreenHeight - detail::kMenuBarHeight;
  int sipBottom = fullBottom - detail::kSipHeight;
  for (detail::WindowImpl* impl : core.AllWindows()) {
    if (!impl->alive || !impl->screen) continue;
    impl->screen->LayoutStrips();
    QWidget* w = impl->Widget();
    if (!w) continue;
    // Windows down to the bottom of the work area follow it.
    QRect g = w->geometry();
    int bottom = g.top() + g.height();
    if (shown && bottom > sipBottom) w->setGeometry(g.left(), g.top(), g.width(), std::max(0, sipBottom - g.top()));
    else if (!shown && bottom == sipBottom) w->setGeometry(g.left(), g.top(), g.width(), fullBottom - g.top());
  }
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
  int bottom = detail::kScreenHeight - detail::kMenuBarHeight;
  info.panel = {0, bottom - detail::kSipHeight, detail::kScreenWidth, bottom};
  return true;
}

}  // namespace ui
