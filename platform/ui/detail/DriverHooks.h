#pragma once
// What the framework asks of a test driver while one is installed: it
// answers modal dialogs, message boxes and popup menus in a user's place.
// The driver itself lives in a library that only tests and benches link.
#include <cstdint>

#include "platform/core/Text.h"
#include "platform/ui/Messages.h"

namespace ui {
class Dialog;
class Menu;
class Window;
}  // namespace ui

namespace ui::detail {

class DriverHooks {
 public:
  virtual void OnModalStarted(Dialog& dialog) = 0;
  virtual void OnModalEnded(Dialog& dialog) = 0;
  // The button; -1 when the box is to be shown (it then runs as a dialog
  // that the driver answers).
  virtual int AnswerMessageBox(platform::WStringView text, platform::WStringView caption, uint32_t type,
                               uint32_t textId) = 0;
  // place: where the popup would show, in screen coordinates.
  virtual uint32_t AnswerPopupMenu(Menu& menu, Point point, Window* owner, Rect place) = 0;
  virtual void RecordBeep(uint32_t type) = 0;

 protected:
  ~DriverHooks() = default;
};

}  // namespace ui::detail
