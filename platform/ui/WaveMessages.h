#pragma once
// Wave output's notices as window messages: a window that plays buffers
// gets MM_WOM_OPEN, MM_WOM_DONE (lParam the finished header) and
// MM_WOM_CLOSE, posted from the device's thread.
#include "platform/media/WaveOut.h"
#include "platform/ui/Window.h"

namespace ui {

constexpr uint32_t MM_WOM_OPEN = 0x3BB;
constexpr uint32_t MM_WOM_CLOSE = 0x3BC;
constexpr uint32_t MM_WOM_DONE = 0x3BD;

inline uint32_t WaveMessageNumber(platform::WaveMessage message) {
  switch (message) {
    case platform::WaveMessage::Open: return MM_WOM_OPEN;
    case platform::WaveMessage::Done: return MM_WOM_DONE;
    case platform::WaveMessage::Close: return MM_WOM_CLOSE;
  }
  return MM_WOM_DONE;
}

// A callback for WaveOut::Open that posts each notice to window (wParam 0).
inline platform::WaveCallback PostWaveNoticesTo(Handle window) {
  return [window](platform::WaveMessage message, platform::WaveHeader* header) {
    Window::Post(window, WaveMessageNumber(message), 0, reinterpret_cast<LPARAM>(header));
  };
}

}  // namespace ui
