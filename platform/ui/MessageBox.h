#pragma once
// Message boxes (the result is the button pressed: 1 OK, 2 Cancel, 3 Abort,
// 4 Retry, 5 Ignore, 6 Yes, 7 No), the system's short sounds, and the wait
// cursor. A message box plays the sound of its icon when it opens; the
// text id (when the caller has one) lets the test driver answer it.
#include <cstdint>

#include "platform/core/Text.h"

namespace ui {

class Window;

constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_TYPEMASK = 0xF;
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_ICONMASK = 0xF0;
constexpr uint32_t MB_DEFBUTTON1 = 0x0;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_DEFMASK = 0xF00;
constexpr uint32_t MB_APPLMODAL = 0x0;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_TOPMOST = 0x40000;

// The dialog id message boxes have (for the test driver and screenshots).
constexpr uint32_t kMessageBoxDialogId = 0xF300;

int MessageBox(Window* owner, platform::WStringView text, platform::WStringView caption, uint32_t type,
               uint32_t textId = 0);
// Owned by the main window, captioned with its title.
int AppMessageBox(platform::WStringView text, uint32_t type = MB_OK, uint32_t textId = 0);

// MessageBeep: MB_OK (0) or 0xFFFFFFFF the default sound, or an icon's.
void MessageBeep(uint32_t type);

// The wait cursor while the object lives (nested ones stack).
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
bool IsWaitCursorShown();

}  // namespace ui
