#include "phone/CDriverIrmcSync.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "driverapi/DriverTypes.h"
#include "drivers/core/dObex.h"
#include "phone/CPhoneInterface.h"

namespace {
constexpr int32_t kIrmcSession = 7;  // SessionType: IrMC through the driver's OBEX session
}

CDriverIrmcSync::~CDriverIrmcSync() { std::free(buffer_); }

int CDriverIrmcSync::Init(CPhoneInterface* phone) {
  phone_ = phone;
  session_ = phone ? phone->GetObexSession() : nullptr;
  return 1;
}

bool CDriverIrmcSync::Fetch(const char* name, const uint8_t** data, int32_t* length, bool missingIsEmpty) {
  *data = nullptr;
  *length = 0;
  if (!session_) return false;
  session_->setMode(OBEX_MODE_GET, nullptr);
  uint8_t* reply = nullptr;
  if (session_->getNarrow(name, &reply, length)) {
    *data = reply;
    return true;
  }
  *length = 0;
  return missingIsEmpty && session_->lastResponse() == obex::kNotFound;
}

int CDriverIrmcSync::HandOut(const uint8_t* data, int32_t length, char** out, int32_t* outLength) {
  // The object's text ends at its first NUL.
  int32_t n = 0;
  while (n < length && data[n]) ++n;
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  if (!copy) return 0;
  if (n) std::memcpy(copy, data, static_cast<size_t>(n));
  copy[n] = 0;
  std::free(buffer_);
  buffer_ = copy;
  if (out) *out = buffer_;
  if (outLength) *outLength = n;
  return 1;
}

int CDriverIrmcSync::GetInfo(int32_t, IrmcInfo* info) {
  const uint8_t* data;
  int32_t length;
  if (!info || !Fetch("telecom/pb/info.log", &data, &length)) return 0;
  ParseIrmcInfo(reinterpret_cast<const char*>(data), static_cast<size_t>(length), *info, true);
  return 1;
}

int CDriverIrmcSync::ReadAll(int32_t, IrmcCardCallback callback) {
  if (!session_) return 0;
  dObex::VCardCallback previous = session_->setVCardCallback(callback);
  session_->setMode(OBEX_MODE_STREAM, nullptr);
  uint8_t* reply = nullptr;
  int32_t length = 0;
  int ok = session_->getNarrow("telecom/pb.vcf", &reply, &length);
  endedShort_ = ok && session_->endedShort();
  session_->setVCardCallback(previous);
  session_->setMode(OBEX_MODE_GET, nullptr);
  return ok ? 1 : 0;
}

int CDriverIrmcSync::PutByIndex(int32_t, int32_t index, const char* data, int32_t length) {
  if (!session_ || index < 0 || length < 0) return 0;
  char name[40];
  std::snprintf(name, sizeof name, "telecom/pb/%d.vcf", index);
  // An index object answers without application parameters.
  session_->setMode(OBEX_MODE_GET, nullptr);
  uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  return session_->putNarrow(name, reinterpret_cast<const uint8_t*>(data), data ? length : 0, &reply, &replyLength);
}

int CDriverIrmcSync::GetByIndex(int32_t, int32_t index, char** data, int32_t* length) {
  if (index < 0) return 0;
  char name[40];
  std::snprintf(name, sizeof name, "telecom/pb/%d.vcf", index);
  const uint8_t* object;
  int32_t size;
  if (!Fetch(name, &object, &size, true)) return 0;
  return HandOut(object, size, data, length);
}

int CDriverIrmcSync::PutByLuid(int32_t, const char16_t* luid, const char* data, int32_t length, uint8_t** reply,
                               int32_t* replyLength) {
  char name[kIrmcMaxObjectName + 1];
  if (!session_ || length < 0 || !IrmcLuidObjectName(luid, name, sizeof name)) return 0;
  session_->setMode(OBEX_MODE_IRMC_PUT, nullptr);
  uint8_t* answer = nullptr;
  int32_t answerLength = 0;
  int ok = session_->putNarrow(name, reinterpret_cast<const uint8_t*>(data), data ? length : 0, &answer, &answerLength);
  session_->setMode(OBEX_MODE_GET, nullptr);
  if (!ok) return 0;
  if (reply) *reply = answer;
  if (replyLength) *replyLength = answerLength;
  return 1;
}

int CDriverIrmcSync::GetByLuid(int32_t, const char16_t* luid, char** data, int32_t* length) {
  char name[kIrmcMaxObjectName + 1];
  if (!luid || !IrmcLuidObjectName(luid, name, sizeof name) || luid[0] == u'?') return 0;
  const uint8_t* object;
  int32_t size;
  if (!Fetch(name, &object, &size, true)) return 0;
  return HandOut(object, size, data, length);
}

int CDriverIrmcSync::GetDeviceInfo(IrmcDeviceInfo* info) {
  const uint8_t* data;
  int32_t length;
  if (!info || !Fetch("telecom/devinfo.txt", &data, &length)) return 0;
  ParseIrmcDeviceInfo(reinterpret_cast<const char*>(data), static_cast<size_t>(length), *info);
  return 1;
}

int CDriverIrmcSync::Reserved11() { return 1; }

int CDriverIrmcSync::Connect(void*, int32_t sessionArgument) {
  if (!phone_ || sessionOpen_) return 0;
  if (!phone_->BeginSession(kIrmcSession, sessionArgument)) return 0;
  sessionOpen_ = true;
  session_ = phone_->GetObexSession();
  if (session_ && session_->connect(1)) return 1;
  // Nothing to disconnect from: the session the caller will not close ends here.
  phone_->EndSession();
  sessionOpen_ = false;
  return 0;
}

int CDriverIrmcSync::Disconnect() {
  if (session_ && sessionOpen_) session_->disconnect();
  if (sessionOpen_ && phone_) phone_->EndSession();
  sessionOpen_ = false;
  return 1;
}

int CDriverIrmcSync::Abort() {
  if (!phone_) return 0;
  phone_->Abort();
  return 1;
}

int CDriverIrmcSync::GetObjectByName(const char* name, char* buffer, int32_t* length) {
  const uint8_t* data;
  int32_t size;
  if (!name || !buffer || !length || *length < 0 || !Fetch(name, &data, &size)) return 0;
  // A cut object is no object: it does not fit, the read fails.
  if (size > *length) return 0;
  std::memcpy(buffer, data, static_cast<size_t>(size));
  *length = size;
  return 1;
}
