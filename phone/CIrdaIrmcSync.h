#pragma once
// IrMC through the library's own OBEX client (IrmcObexClient). The phone is
// looked up once in a table of phones that need a connection per request or
// an empty card instead of an empty PUT for a deletion.
#include <atomic>
#include <memory>
#include <string>

#include "phone/CIrmcSyncBase.h"

class IrmcObexClient;

class CIrdaIrmcSync final : public CIrmcSyncBase {
 public:
  CIrdaIrmcSync();
  ~CIrdaIrmcSync() override;

  int Init(CPhoneInterface* phone) override;
  // The connection's port (a device path), which the client reaches the
  // phone through unless the registry names another transport.
  void SetPort(const std::string& device);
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

  // The quirks found for the phone (for tests and traces).
  bool OneSession() const { return oneSession_ != 0; }
  bool EmptyCardForDeletion() const { return emptyCard_ != 0; }

 private:
  bool Fetch(const char* name, const uint8_t** data, int32_t* length, bool missingIsEmpty = false) override;
  bool Ready();
  void ApplyQuirks(const IrmcDeviceInfo& info);

  int32_t connectionMode_ = 0;
  bool endedShort_ = false;
  int32_t oneSession_ = 1;
  int32_t emptyCard_ = 0;
  int32_t quirksProbed_ = 0;
  std::atomic<int32_t> aborted_{0};
  std::unique_ptr<IrmcObexClient> client_;
};
