// Byte layouts of the message records as the message-store files keep them.
#include <cstdlib>
#include <cstring>

#include "driverapi/DriverTypes.h"
#include "platform/core/ByteOrder.h"

using platform::GetLE32;
using platform::PutLE32;

namespace {

void PutI32(uint8_t* p, int32_t v) { PutLE32(p, static_cast<uint32_t>(v)); }
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetLE32(p)); }

// An 8-bit text field read from a file is kept terminated whatever the file held.
void GetText(char* field, size_t size, const uint8_t* p) {
  std::memcpy(field, p, size);
  field[size - 1] = '\0';
}

}  // namespace

void SmsTimeStampToBytes(const SmsTimeStamp& s, uint8_t* out) {
  const int32_t v[8] = {s.reserved, s.year, s.month, s.day, s.hour, s.minute, s.second, s.timeZone};
  for (int i = 0; i < 8; ++i) PutI32(out + 4 * i, v[i]);
}

void SmsTimeStampFromBytes(const uint8_t* p, SmsTimeStamp& s) {
  int32_t* v[8] = {&s.reserved, &s.year, &s.month, &s.day, &s.hour, &s.minute, &s.second, &s.timeZone};
  for (int i = 0; i < 8; ++i) *v[i] = GetI32(p + 4 * i);
}

void SmsSettingsToBytes(const SmsSettingsRecord& s, uint8_t* out) {
  std::memset(out, 0, kSmsSettingsSize);
  PutI32(out, s.one);
  std::memcpy(out + 4, s.reserved4, sizeof s.reserved4);
  out[24] = s.protocolId;
  out[28] = s.validityCode;
  std::memcpy(out + 32, s.serviceCentre, sizeof s.serviceCentre);
  out[32 + kSmscNumberBytes - 1] = 0;
}

void SmsSettingsFromBytes(const uint8_t* p, SmsSettingsRecord& s) {
  s = SmsSettingsRecord{};
  s.one = GetI32(p);
  std::memcpy(s.reserved4, p + 4, sizeof s.reserved4);
  s.protocolId = p[24];
  s.validityCode = p[28];
  GetText(s.serviceCentre, sizeof s.serviceCentre, p + 32);
}

void SmsRecordToBytes(const SmsRecord& r, uint8_t* out) {
  std::memset(out, 0, kSmsRecordSize);
  SmsTimeStampToBytes(r.timeStamp, out);
  PutI32(out + 32, r.timeZoneQuarters);
  PutI32(out + 36, r.reportStatus);
  PutI32(out + 40, static_cast<int32_t>(r.decodedFlags));
  out[44] = r.nationalLocking;
  out[45] = r.nationalSingle;
  PutI32(out + 64, r.textLength);
  PutI32(out + 68, r.validity);
  PutI32(out + 72, r.hasUdh);
  std::memcpy(out + 76, r.udh, kSmsUdhBytes);
  // The text holds UTF-16 in host order, which on our targets is the
  // files' little-endian order.
  std::memcpy(out + 88, r.text, kSmsTextBytes);
  SmsSettingsToBytes(r.settings, out + 252);
  std::memcpy(out + 364, r.otherParty, kSmsNumberBytes);
  out[364 + kSmsNumberBytes - 1] = 0;
  std::memcpy(out + 405, r.destination, kSmsNumberBytes);
  out[405 + kSmsNumberBytes - 1] = 0;
  PutI32(out + 448, r.reserved448[0]);
  PutI32(out + 452, r.reserved448[1]);
  PutI32(out + 456, r.received);
  PutI32(out + 460, r.done);
  PutI32(out + 464, r.messageClass);
  out[468] = r.eightBit;
  out[469] = r.isNew;
  PutI32(out + 472, r.index);
  out[476] = r.statusReport;
  out[477] = r.ucs2;
}

void SmsRecordFromBytes(const uint8_t* p, SmsRecord& r) {
  r = SmsRecord{};
  SmsTimeStampFromBytes(p, r.timeStamp);
  r.timeZoneQuarters = GetI32(p + 32);
  r.reportStatus = GetI32(p + 36);
  r.decodedFlags = static_cast<uint32_t>(GetI32(p + 40));
  r.nationalLocking = p[44];
  r.nationalSingle = p[45];
  r.textLength = GetI32(p + 64);
  r.validity = GetI32(p + 68);
  r.hasUdh = GetI32(p + 72);
  std::memcpy(r.udh, p + 76, kSmsUdhBytes);
  std::memcpy(r.text, p + 88, kSmsTextBytes);
  r.text[kSmsTextBytes - 2] = r.text[kSmsTextBytes - 1] = 0;
  if (r.textLength < 0) r.textLength = 0;
  if (r.textLength > static_cast<int32_t>(kSmsTextMax)) r.textLength = kSmsTextMax;
  SmsSettingsFromBytes(p + 252, r.settings);
  GetText(r.otherParty, kSmsNumberBytes, p + 364);
  GetText(r.destination, kSmsNumberBytes, p + 405);
  r.reserved448[0] = GetI32(p + 448);
  r.reserved448[1] = GetI32(p + 452);
  r.received = GetI32(p + 456);
  r.done = GetI32(p + 460);
  r.messageClass = GetI32(p + 464);
  r.eightBit = p[468];
  r.isNew = p[469];
  r.index = GetI32(p + 472);
  r.statusReport = p[476];
  r.ucs2 = p[477];
  r.next = nullptr;  // the file's link word means nothing
}

void SmsStateToFlags(int state, SmsRecord& r) {
  static const int32_t kReceived[4] = {1, 1, 0, 0};
  static const int32_t kDone[4] = {0, 1, 0, 1};
  if (state < 0 || state > 3) state = 0;
  r.received = kReceived[state];
  r.done = kDone[state];
}

namespace {

template <class List>
void FreeList(List& list) {
  for (auto* r = list.head; r;) {
    auto* next = r->next;
    std::free(r);
    r = next;
  }
  list.head = list.tail = nullptr;
}

}  // namespace

void FreePhonebookList(PhonebookList& list) { FreeList(list); }
void FreeSmsList(SmsList& list) { FreeList(list); }
