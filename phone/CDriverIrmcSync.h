#pragma once
// IrMC through the OBEX session that the OBEX driver keeps on the phone's
// serial link (its dObex, fetched from the phone interface). Each request
// puts the session into the mode it needs first.
#include "phone/CIrmcSyncBase.h"

class dObex;

class CDriverIrmcSync final : public CIrmcSyncBase {
 public:
  CDriverIrmcSync() = default;
  ~CDriverIrmcSync() override;

  int Init(CPhoneInterface* phone) override;
  int GetInfo(int32_t kind, IrmcInfo* info) override;
  int ReadAll(int32_t kind, IrmcCardCallback callback) override;
  bool ReadAllEndedShort() const override { return endedShort_; }
  int PutByIndex(int32_t kind, int32_t index, const char* data, int32_t length) override;
  int GetByIndex(int32_t kind, int32_t index, char** data, int32_t* length) override;
  int PutByLuid(int32_t kind, const char16_t* luid, const char* data, int32_t length, uint8_t** reply,
                int32_t* replyLength) override;
  int GetByLuid(int32_t kind, const char16_t* luid, char** data, int32_t* length) override;
  int GetDeviceInfo(IrmcDeviceInfo* info) override;
  int Reserved11() override;
  int Connect(void* progress, int32_t sessionArgument) override;
  int Disconnect() override;
  int Abort() override;
  int GetObjectByName(const char* name, char* buffer, int32_t* length) override;

 private:
  bool Fetch(const char* name, const uint8_t** data, int32_t* length, bool missingIsEmpty = false) override;
  // Copies the object into this object's buffer for the caller.
  int HandOut(const uint8_t* data, int32_t length, char** out, int32_t* outLength);

  dObex* session_ = nullptr;
  bool endedShort_ = false;
  CPhoneInterface* phone_ = nullptr;
  char* buffer_ = nullptr;
  bool sessionOpen_ = false;  // our BeginSession still wants its EndSession
};
