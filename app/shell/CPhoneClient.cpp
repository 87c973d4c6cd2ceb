/*
 * Supplies the fallback behaviour of a phone client: lookups and sends that a client does not
 * override answer false, so the link asks its next client, while an abort goes to whichever phone
 * interface is current.
 */
#include "app/shell/CPhoneClient.h"

#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "phone/CPhoneInterface.h"

CPhoneClient::CPhoneClient() {
  g_pPhone = nullptr;
  g_pProfile = nullptr;
}

void CPhoneClient::OnProfileChanged() {
  if (g_pPhone) g_pPhone->SetEventCallback(PhoneEventCallback);
}

void CPhoneClient::OnLinkUp() {}

bool CPhoneClient::GetNameForNumber(char16_t*, const char16_t*) { return false; }

bool CPhoneClient::SendMessagePart(CSmsMessage*, int, int) { return false; }

void CPhoneClient::SetNotifyWindow(ui::Handle window) { g_hNotifyWnd = window; }

void CPhoneClient::Cancel() {
  if (CPhoneInterface* phone = g_pPhone) phone->Abort();
}
