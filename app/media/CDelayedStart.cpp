/*
 * Posts a message to a window from a sleeping thread, one thread at a time; Start and the
 * destructor both wait in Join first.
 */
#include "app/media/CDelayedStart.h"

#include "platform/core/Clock.h"
#include "platform/core/Thread.h"

CDelayedStart::~CDelayedStart() { Join(); }

void CDelayedStart::Start(const std::string& name, ui::Handle window, uint32_t message, uint32_t delayMs) {
  // Assigning to a std::thread that is still joinable would end the program.
  Join();
  m_thread = platform::StartThread(name, [window, message, delayMs] {
    platform::Clock::Sleep(delayMs);
    ui::Window::Post(window, message, 0, 0);
  });
}

void CDelayedStart::Join() {
  if (m_thread.joinable()) m_thread.join();
}
