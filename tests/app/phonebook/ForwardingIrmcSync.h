#pragma once
// An IrMC object that hands every call to another one, telling a hook of
// each request to the phone before it goes and after it came back (tests
// cancel there; benches time the phone).
#include <functional>
#include <memory>

#include "phone/CIrmcSync.h"

namespace testsupport {

class ForwardingIrmcSync : public CIrmcSync {
 public:
  // hook(true) before a request, hook(false) after it.
  ForwardingIrmcSync(CIrmcSync* inner, std::function<void(bool)> hook) : inner_(inner), hook_(std::move(hook)) {}
  int Init(CPhoneInterface* phone) override { return inner_->Init(phone); }
  int GetInfo(int32_t kind, IrmcInfo* info) override { return Call([&] { return inner_->GetInfo(kind, info); }); }
  int ReadAll(int32_t kind, IrmcCardCallback callback) override {
    return Call([&] { return inner_->ReadAll(kind, callback); });
  }
  int PutByIndex(int32_t kind, int32_t index, const char* data, int32_t length) override {
    return Call([&] { return inner_->PutByIndex(kind, index, data, length); });
  }
  int GetByIndex(int32_t kind, int32_t index, char** data, int32_t* length) override {
    return Call([&] { return inner_->GetByIndex(kind, index, data, length); });
  }
  int PutByLuid(int32_t kind, const char16_t* luid, const char* data, int32_t length, uint8_t** reply,
                int32_t* replyLength) override {
    return Call([&] { return inner_->PutByLuid(kind, luid, data, length, reply, replyLength); });
  }
  int GetByLuid(int32_t kind, const char16_t* luid, char** data, int32_t* length) override {
    return Call([&] { return inner_->GetByLuid(kind, luid, data, length); });
  }
  int GetChangeCounter(uint32_t* counter) override { return Call([&] { return inner_->GetChangeCounter(counter); }); }
  int GetChangeLog(uint32_t counter, IrmcChangeLog* log) override {
    return Call([&] { return inner_->GetChangeLog(counter, log); });
  }
  int GetDeviceInfo(IrmcDeviceInfo* info) override { return Call([&] { return inner_->GetDeviceInfo(info); }); }
  int Reserved11() override { return inner_->Reserved11(); }
  int Connect(void* progress, int32_t argument) override {
    return Call([&] { return inner_->Connect(progress, argument); });
  }
  int Disconnect() override { return Call([&] { return inner_->Disconnect(); }); }
  int Abort() override { return inner_->Abort(); }
  bool ReadAllEndedShort() const override { return inner_->ReadAllEndedShort(); }
  int GetObjectByName(const char* name, char* buffer, int32_t* length) override {
    return Call([&] { return inner_->GetObjectByName(name, buffer, length); });
  }

 private:
  template <class F>
  int Call(F f) {
    if (hook_) hook_(true);
    int result = f();
    if (hook_) hook_(false);
    return result;
  }
  std::unique_ptr<CIrmcSync> inner_;
  std::function<void(bool)> hook_;
};

}  // namespace testsupport
