#include "platform/ui/SystemMetrics.h"

#include <QApplication>
#include <QStyle>

#include "platform/ui/detail/Core.h"

namespace ui {

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return detail::kScreenWidth;
    case SM_CYSCREEN: return detail::kScreenHeight;
    // The caption is drawn in the navigation bar of the screen.
    case SM_CYCAPTION: return detail::kNavBarHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: {
      detail::Core::Get();
      QStyle* style = QApplication::style();
      return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    }
    default: return 0;
  }
}

}  // namespace ui
