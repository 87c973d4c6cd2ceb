#include "app/shell/PhoneGlobals.h"

CPhoneLink* g_pPhoneLink = nullptr;
CPhoneLink* g_pActivePhoneLink = nullptr;
PhoneHandle g_pPhone;
ProfileHandle g_pProfile;
std::atomic<ui::Handle> g_hNotifyWnd{0};
ProgressStatus g_phoneStatus;
std::atomic<uint32_t> g_nLinkChanges{0};
std::atomic<uint32_t> g_nCallEndsPosted{0};
