#pragma once
// CIrmcSync: the program's access to the phone's IrMC phonebook objects
// ("telecom/..."). CPhoneInterface::CreateIrmcSync makes one of two kinds:
// CDriverIrmcSync over the OBEX driver's session on the serial link, or
// CIrdaIrmcSync over the library's own OBEX client (Bluetooth RFCOMM or a
// descriptor here; infrared sockets on the handheld). The caller owns it.
//
// Results: 1 success, 0 failure; a request whose transfer failed leaves the
// caller's record as it was. Data and replies handed out stay the object's
// (NUL-terminated) until its next request.
#include <cstdint>

#include "phone/IrmcRecords.h"

class CPhoneInterface;

enum IrmcKind : int32_t { IRMC_PHONEBOOK = 0, IRMC_CALENDAR = 1 };

class CIrmcSync {
 public:
  CIrmcSync() = default;
  CIrmcSync(const CIrmcSync&) = delete;
  CIrmcSync& operator=(const CIrmcSync&) = delete;

  virtual ~CIrmcSync() = default;
  virtual int Init(CPhoneInterface* phone) = 0;
  virtual int GetInfo(int32_t kind, IrmcInfo* info) = 0;
  virtual int ReadAll(int32_t kind, IrmcCardCallback callback) = 0;
  // length 0: delete the object.
  virtual int PutByIndex(int32_t kind, int32_t index, const char* data, int32_t length) = 0;
  // A missing object is success with no data (*length 0).
  virtual int GetByIndex(int32_t kind, int32_t index, char** data, int32_t* length) = 0;
  // luid null or beginning with "?": a new object. reply: the phone's
  // Application Parameters header (0x4C, length, tag-length-value items).
  virtual int PutByLuid(int32_t kind, const char16_t* luid, const char* data, int32_t length, uint8_t** reply,
                        int32_t* replyLength) = 0;
  // A LUID the phone no longer holds is success with no data.
  virtual int GetByLuid(int32_t kind, const char16_t* luid, char** data, int32_t* length) = 0;
  // IrMC change counters are unsigned 32-bit numbers.
  virtual int GetChangeCounter(uint32_t* counter) = 0;
  virtual int GetChangeLog(uint32_t changeCounter, IrmcChangeLog* log) = 0;
  virtual int GetDeviceInfo(IrmcDeviceInfo* info) = 0;
  virtual int Reserved11() = 0;
  virtual int Connect(void* progress, int32_t sessionArgument) = 0;
  virtual int Disconnect() = 0;
  // From another thread: stops the running transfer.
  virtual int Abort() = 0;
  // *length: in the buffer's size, out the bytes copied.
  virtual int GetObjectByName(const char* name, char* buffer, int32_t* length) = 0;
  // After ReadAll: the phonebook object ended before the Length the phone
  // announced, at a card's end; the caller tells by the number of cards
  // whether it is whole.
  virtual bool ReadAllEndedShort() const { return false; }
};
