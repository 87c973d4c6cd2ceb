#include "phone/CIrdaIrmcSync.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "phone/IrmcObexClient.h"

namespace {

constexpr char kEmptyCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nFN:\r\nTEL:\r\nEND:VCARD\r\n";
constexpr uint8_t kNotFound = 0xC4;

struct PhoneQuirk {
  const char* manufacturer;
  const char* model;
  int perRequest;
  int emptyCard;
};
// Manufacturer texts as the phones' device information gives them.
constexpr PhoneQuirk kQuirks[] = {
    {"SIEMENS", "6618", 1, 0},
    {"Nokia Mobile Phones", "NPM-9", 0, 1},
};

std::u16string Wide(const char* text) {
  std::u16string out;
  for (; *text; ++text) out += static_cast<unsigned char>(*text);
  return out;
}

}  // namespace

CIrdaIrmcSync::CIrdaIrmcSync() = default;
CIrdaIrmcSync::~CIrdaIrmcSync() = default;

int CIrdaIrmcSync::Init(CPhoneInterface*) {
  client_ = std::make_unique<IrmcObexClient>();
  return client_->Create() > 0 ? 1 : 0;
}

void CIrdaIrmcSync::SetPort(const std::string& device) {
  if (client_) client_->SetPort(device);
}

bool CIrdaIrmcSync::Ready() {
  if (!client_ || aborted_) return false;
  client_->SetStreaming(nullptr);
  return true;
}

bool CIrdaIrmcSync::Fetch(const char* name, const uint8_t** data, int32_t* length, bool missingIsEmpty) {
  *data = nullptr;
  *length = 0;
  if (!Ready()) return false;
  std::u16string wide = Wide(name);
  if (client_->Get(connectionMode_, wide.c_str(), data, length) > 0) return true;
  *data = nullptr;
  *length = 0;
  return missingIsEmpty && client_->LastResponse() == kNotFound;
}

void CIrdaIrmcSync::ApplyQuirks(const IrmcDeviceInfo& info) {
  for (const PhoneQuirk& q : kQuirks) {
    if (std::strcmp(info.MANU, q.manufacturer) != 0) continue;
    // Siemens phones of the 55 series keep one connection like the others.
    if (q.perRequest && info.MOD[0] && info.MOD[1] == '5') continue;
    oneSession_ = q.perRequest ? 0 : 1;
    emptyCard_ = q.emptyCard;
    return;
  }
}

int CIrdaIrmcSync::GetInfo(int32_t kind, IrmcInfo* info) {
  const uint8_t* data;
  int32_t length;
  if (!info || !Fetch(kind == IRMC_CALENDAR ? "telecom/cal/info.log" : "telecom/pb/info.log", &data, &length)) return 0;
  ParseIrmcInfo(reinterpret_cast<const char*>(data), static_cast<size_t>(length), *info, true);
  return 1;
}

int CIrdaIrmcSync::ReadAll(int32_t kind, IrmcCardCallback callback) {
  if (!Ready()) return 0;
  client_->SetStreaming(callback);
  std::u16string name = Wide(kind == IRMC_CALENDAR ? "telecom/cal.vcs" : "telecom/pb.vcf");
  int result = client_->Get(connectionMode_, name.c_str(), nullptr, nullptr);
  endedShort_ = result > 0 && client_->EndedShort();
  client_->SetStreaming(nullptr);
  return result > 0 ? 1 : 0;
}

int CIrdaIrmcSync::PutByIndex(int32_t, int32_t index, const char* data, int32_t length) {
  if (!Ready() || index < 0 || length < 0) return 0;
  char name[40];
  std::snprintf(name, sizeof name, "telecom/pb/%d.vcf", index);
  std::u16string wide = Wide(name);
  if ((!data || length == 0) && emptyCard_) {
    data = kEmptyCard;
    length = static_cast<int32_t>(sizeof kEmptyCard - 1);
  }
  return client_->Put(connectionMode_, reinterpret_cast<const uint8_t*>(data), data ? length : 0, wide.c_str(), false,
                      -1) > 0
             ? 1
             : 0;
}

int CIrdaIrmcSync::GetByIndex(int32_t, int32_t index, char** data, int32_t* length) {
  if (index < 0) return 0;
  char name[40];
  std::snprintf(name, sizeof name, "telecom/pb/%d.vcf", index);
  const uint8_t* object;
  int32_t size;
  if (!Fetch(name, &object, &size, true)) return 0;
  if (data) *data = reinterpret_cast<char*>(const_cast<uint8_t*>(object ? object : reinterpret_cast<const uint8_t*>("")));
  if (length) *length = size;
  return 1;
}

int CIrdaIrmcSync::PutByLuid(int32_t, const char16_t* luid, const char* data, int32_t length, uint8_t** reply,
                             int32_t* replyLength) {
  char name[kIrmcMaxObjectName + 1];
  if (!Ready() || length < 0 || !IrmcLuidObjectName(luid, name, sizeof name)) return 0;
  int64_t expected = -1;
  bool known = luid && luid[0] && luid[0] != u'?';
  uint32_t counter = 0;
  if (known && !GetChangeCounter(&counter)) return 0;
  // The Max-Expected-Change-Counter is the counter after this change (it
  // wraps as the phone's does).
  if (known) expected = static_cast<uint32_t>(counter + 1);
  std::u16string wide = Wide(name);
  if (client_->Put(connectionMode_, reinterpret_cast<const uint8_t*>(data), data ? length : 0, wide.c_str(), true,
                   expected) <= 0)
    return 0;
  const std::vector<uint8_t>& answer = client_->Reply();
  if (reply) *reply = answer.empty() ? nullptr : const_cast<uint8_t*>(answer.data());
  if (replyLength) *replyLength = static_cast<int32_t>(answer.size());
  return 1;
}

int CIrdaIrmcSync::GetByLuid(int32_t, const char16_t* luid, char** data, int32_t* length) {
  char name[kIrmcMaxObjectName + 1];
  if (!luid || luid[0] == u'?' || !IrmcLuidObjectName(luid, name, sizeof name)) return 0;
  const uint8_t* object;
  int32_t size;
  if (!Fetch(name, &object, &size, true)) return 0;
  int32_t n = 0;
  while (n < size && object[n]) ++n;
  if (data) *data = reinterpret_cast<char*>(const_cast<uint8_t*>(object ? object : reinterpret_cast<const uint8_t*>("")));
  if (length) *length = n;
  return 1;
}

int CIrdaIrmcSync::GetDeviceInfo(IrmcDeviceInfo* info) {
  const uint8_t* data;
  int32_t length;
  if (!info || !Fetch("telecom/devinfo.txt", &data, &length)) return 0;
  if (length > 0) {
    IrmcDeviceInfo parsed;
    if (ParseIrmcDeviceInfo(reinterpret_cast<const char*>(data), static_cast<size_t>(length), parsed)) *info = parsed;
  }
  return 1;
}

int CIrdaIrmcSync::Reserved11() { return 1; }

int CIrdaIrmcSync::Connect(void*, int32_t) {
  aborted_ = 0;
  if (!client_) return 0;
  if (!quirksProbed_) {
    if (client_->Connect(connectionMode_, 1) == 0) {
      IrmcDeviceInfo info;
      if (GetDeviceInfo(&info)) ApplyQuirks(info);
      quirksProbed_ = 1;
    } else {
      client_->Disconnect(connectionMode_);
    }
  }
  // The probe's link serves the synchronisation too (and its connection,
  // in one-session mode): a peer may take one connection at a time.
  return client_->Connect(connectionMode_, oneSession_) == 0 ? 1 : 0;
}

int CIrdaIrmcSync::Disconnect() {
  if (client_) client_->Disconnect(connectionMode_);
  return 1;
}

int CIrdaIrmcSync::Abort() {
  aborted_ = 1;
  return 0;
}

int CIrdaIrmcSync::GetObjectByName(const char*, char*, int32_t*) { return 0; }
