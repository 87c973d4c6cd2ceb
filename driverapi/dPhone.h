#pragma once
// dPhone: the driver object that every driver library's CreateInstance
// returns. The phone-access library calls nothing of a driver but these
// virtual operations (and deletes it through the virtual destructor), so it
// needs this header only, never the driver's code.
//
// Calling order: CreateInstance(profile); acceptProfile (0: delete it and
// unload the library); control(CTL_LOGGING, 1) and
// control(CTL_SET_EVENT_CALLBACK, callback); open(type, port); then per
// operation beginSession, execute/sendRawAT..., endSession; abort from any
// thread while a command runs; close; delete.
#include <cstddef>
#include <cstdint>

#include "driverapi/DriverTypes.h"

struct PhoneProfile;

// The interface is header-only (every operation pure, the destructor
// inline), so a caller built without the driver's code still has its type
// information; the shared behaviour of the drivers is dPhoneBase.
class dPhone {
 public:
  dPhone() = default;
  // Closes the link and frees engine, transport and log.
  virtual ~dPhone() = default;
  dPhone(const dPhone&) = delete;
  dPhone& operator=(const dPhone&) = delete;

  // Nonzero when this driver serves the profile's phone model.
  virtual int acceptProfile() = 0;
  // Creates engine and transport for the connection type (PhoneProfile.h's
  // ConnectionKind); the port name (UTF-16, the caller's) is kept by
  // pointer. 0 when already open or when nothing could be created.
  virtual int open(int32_t connectionType, const char16_t* portName) = 0;
  virtual void close() = 0;
  // Nonzero when the link is up for the session.
  virtual int beginSession(int32_t sessionType, int32_t argument) = 0;
  virtual void endSession() = 0;
  // Cancels the running command; the one operation for another thread.
  virtual void abort() = 0;
  virtual int connect(int32_t quick) = 0;
  virtual int disconnect() = 0;
  virtual DriverResult execute(DriverCommand command, PhoneRequest* request) = 0;
  // The value is pointer-sized: a callback, or an address for CTL_GET_OBEX.
  virtual int32_t control(DriverControl code, intptr_t value) = 0;
  // One AT command (without CR LF; CR, LF, Ctrl-Z and ESC are refused).
  // Every answer line up to the final one is appended to reply, each
  // followed by LF, never beyond replySize bytes (terminator included);
  // reply may be null. The hook sees every line and stays until endSession.
  virtual DriverResult sendRawAT(const char* text, char* reply, size_t replySize, RawLineHook hook) = 0;
  virtual int isConnected() = 0;
};

// Signature of the library export "CreateInstance".
using DriverFactory = dPhone* (*)(PhoneProfile* profile);
inline constexpr const char* kDriverFactoryName = "CreateInstance";
