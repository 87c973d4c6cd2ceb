#include "app/shell/PhoneEventCallback.h"

#include <cstring>

#include "app/shell/PhoneGlobals.h"
#include "driverapi/DriverTypes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

bool RoutePhoneEvent(const DriverEvent& e, PhoneEventPost& out) {
  if (!(e.flags & EVF_UNSOLICITED)) return false;
  out = PhoneEventPost();
  switch (e.code) {
    case EV_LINK_INIT:
      out.message = WM_PHONE_LINK_INIT;
      return true;
    case EV_CALLER_ID: {
      // The driver's text lives only for the callback: the message carries
      // a copy.
      out.message = WM_PHONE_CALLER_ID;
      out.hasText = true;
      const char* number = reinterpret_cast<const char*>(e.data);
      if (number) out.text.assign(number, strnlen(number, kMaxCallerNumberBytes));
      return true;
    }
    case EV_NEW_SMS:
      out.message = WM_PHONE_NEW_SMS;
      out.wParam = static_cast<ui::WPARAM>(static_cast<uint32_t>(e.memory));
      out.lParam = e.counter;
      return true;
    case EV_CALL_STATE:
      out.target = PhoneEventPost::MAIN_FRAME;
      out.message = e.data ? WM_PHONE_CALL_CONNECTED : WM_PHONE_CALL_ENDED;
      // An end tells its CallEnd: busy or unanswered is said to the user.
      if (!e.data) {
        out.wParam = static_cast<ui::WPARAM>(static_cast<uint32_t>(e.counter));
        out.lParam = e.total;
      }
      return true;
    default:
      return false;
  }
}

int32_t PhoneEventCallback(DriverEvent* event) {
  if (!event) return 0;
  if (event->code == EV_LINK_OPENING || event->code == EV_LINK_CLOSED) ++g_nLinkChanges;
  if (event->flags & EVF_UNSOLICITED) {
    PhoneEventPost post;
    if (!RoutePhoneEvent(*event, post)) return 0;
    if (post.message == WM_PHONE_CALL_ENDED) ++g_nCallEndsPosted;
    // The frame as it is now: it may have been made after the settings
    // were attached.
    ui::Handle target = ui::Application::MainWindowHandle();
    if (post.target == PhoneEventPost::NOTIFY_WINDOW && g_hNotifyWnd) target = g_hNotifyWnd;
    if (post.hasText) return ui::Window::PostBytes(target, post.message, post.wParam, post.text) ? 1 : 0;
    return ui::Window::Post(target, post.message, post.wParam, post.lParam) ? 1 : 0;
  }
  g_phoneStatus.Apply(*event);
  return 1;
}
