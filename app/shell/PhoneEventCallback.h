#pragma once
// The program's one driver-event callback: unsolicited phone events become
// window messages, progress events go into g_phoneStatus.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/Messages.h"

struct DriverEvent;

enum PhoneEventMessage : uint32_t {
  WM_PHONE_NEW_SMS = 1035,         // (memory, index)
  WM_PHONE_LINK_INIT = 1036,       // (0, 0)
  WM_PHONE_CALLER_ID = 1037,       // (0, 8-bit number text, valid while handled)
  WM_PHONE_CALL_CONNECTED = 1038,
  WM_PHONE_CALL_ENDED = 1039,
};

// A caller's number longer than this is cut before it is posted.
constexpr size_t kMaxCallerNumberBytes = 80;

// Where an unsolicited event goes: the message, its words, its target and,
// for a caller's number, the copied text.
struct PhoneEventPost {
  enum Target { NOTIFY_WINDOW, MAIN_FRAME };
  Target target = NOTIFY_WINDOW;
  uint32_t message = 0;
  ui::WPARAM wParam = 0;
  ui::LPARAM lParam = 0;
  bool hasText = false;
  std::string text;
};

// False for events that are not unsolicited or have no message.
bool RoutePhoneEvent(const DriverEvent& event, PhoneEventPost& out);

int32_t PhoneEventCallback(DriverEvent* event);
