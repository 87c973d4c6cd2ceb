#pragma once
// The process-wide current phone objects. They are written only on the
// user-interface thread; the notify window is also read by the reader
// threads, so it is atomic. The phone interface and the profile are
// handles on the active link's connection manager, never copies of what it
// owns.
#include <atomic>
#include <cstdint>

#include "app/shell/PhoneLinkHandle.h"
#include "app/shell/ProgressStatus.h"
#include "platform/ui/Messages.h"

class CPhoneLink;

extern CPhoneLink* g_pPhoneLink;        // the frame's phone link
extern CPhoneLink* g_pActivePhoneLink;  // the one that last attached settings
extern PhoneHandle g_pPhone;            // null until settings are attached
extern ProfileHandle g_pProfile;        // owned by the connection manager
extern std::atomic<ui::Handle> g_hNotifyWnd;  // 0: the main frame
extern ProgressStatus g_phoneStatus;
// Moves each time the driver tells the link opening or closing, on whichever
// thread: a client that read something of the phone knows by it whether the
// link is still the one it read it on.
extern std::atomic<uint32_t> g_nLinkChanges;
// Counts the call ends posted to the frame, in posting order: a call end
// still queued when a new dial starts belongs to the call before it.
extern std::atomic<uint32_t> g_nCallEndsPosted;
