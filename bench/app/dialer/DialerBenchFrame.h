#pragma once
// What the dialer benches share: a frame that passes the phone's call
// messages to the dialer window, as the main frame does, and a pump of the
// window's messages until a condition holds.
#include <chrono>
#include <thread>

#include "app/dialer/CDialerPanel.h"
#include "app/shell/PhoneEventCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace dialerbench {

using Steady = std::chrono::steady_clock;

inline double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// False when the condition did not hold within the seconds.
template <class Pred>
bool PumpUntil(Pred done, double seconds) {
  auto end = Steady::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Steady::now() > end) return false;
    ui::PumpMessages();
    std::this_thread::yield();
  }
  return true;
}

class Frame : public ui::Window {
 public:
  Frame() {
    for (uint32_t msg : {WM_PHONE_CALLER_ID, WM_PHONE_CALL_CONNECTED, WM_PHONE_CALL_ENDED})
      MapMessage(msg, [this, msg](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
        return panel ? panel->SendMessage(msg, w, l) : 0;
      });
  }
  CDialerPanel* panel = nullptr;
};

}  // namespace dialerbench
