#pragma once
// The base of every program object that talks to the phone (phonebook
// document, dialer line, message store, message settings). The phone link
// tells its clients when the settings change; the base then registers the
// program's driver-event callback with the new phone interface.
#include <cstdint>

#include "platform/ui/Messages.h"

class CSmsMessage;

class CPhoneClient {
 public:
  static constexpr int kNameUnits = 256;

  // Clears the current phone interface and profile: clients are built
  // together with the pages, before settings are first attached.
  CPhoneClient();
  virtual ~CPhoneClient() = default;
  virtual void OnProfileChanged();
  // The link to the phone came up: what a client learns of the phone
  // itself is read here, before anything uses it.
  virtual void OnLinkUp();
  // name: kNameUnits characters with the terminator.
  virtual bool GetNameForNumber(char16_t* name, const char16_t* number);
  virtual bool SendMessagePart(CSmsMessage* message, int part, int count);
  virtual void SetNotifyWindow(ui::Handle window);
  // From the user-interface thread while a worker runs the operation: only
  // asks the phone interface to abort.
  virtual void Cancel();
};
