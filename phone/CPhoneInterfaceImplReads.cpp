// The operations of the phone interface that run more than one driver command:
// whole phonebook memories, the message list and the phone's status.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "platform/core/Clock.h"

namespace {

constexpr int kLastFallbackMessage = 200;
constexpr int32_t kDefaultLastLocation = 1000;  // a phone that names no range
constexpr int32_t kSimLastOnFailure = 100;
constexpr size_t kOperatorCodeChars = 18;

template <class Record>
void Append(Record*& head, Record*& tail, Record* record) {
  record->next = nullptr;
  if (tail) tail->next = record;
  else head = record;
  tail = record;
}

// The last location of a memory that names only its counts: one location a
// used or free entry, from 1.
int32_t LastFromCounts(const PhonebookStatus& status) {
  int64_t last = int64_t{status.used} + status.free;
  return last > INT32_MAX ? INT32_MAX : static_cast<int32_t>(last);
}

template <class Record>
Record* NewRecord() {
  return static_cast<Record*>(std::calloc(1, sizeof(Record)));
}

}  // namespace

int CPhoneInterfaceImpl::ReadPhonebookMemory(PhoneRequest* request, int32_t sessionArgument) {
  if (!driver_ || !request || !request->phonebookList) return 0;
  PhonebookList& list = *request->phonebookList;
  if (!BeginSession(SESSION_PHONEBOOK, sessionArgument)) return 0;

  PhonebookStatus status{};
  status.memory = list.memory;
  PhoneRequest statusRequest{};
  statusRequest.phonebookStatus = &status;
  if (Execute(CMD_PB_STATUS, &statusRequest) != RES_OK) {
    EndSession();
    return 0;
  }

  int32_t first = 1, last = kDefaultLastLocation;
  if (status.flags & PBS_RANGE_VALID) {
    first = status.first;
    last = status.last;
  } else if (status.flags & PBS_COUNTS_VALID) {
    last = LastFromCounts(status);
  }
  // 64-bit: the bounds come from the phone and may be anything.
  int64_t expected = (status.flags & PBS_COUNTS_VALID) ? status.used : int64_t{last} - first + 1;
  if (expected < 1) {
    EndSession();
    return 1;
  }

  list.first = first;
  list.last = last;
  bool ok = true;
  bool stoppedAtEmpty = false;
  PhonebookRecord* record = nullptr;
  for (int64_t location = first; location <= last; ++location) {
    if (!record && !(record = NewRecord<PhonebookRecord>())) {
      ok = false;
      break;
    }
    std::memset(record, 0, sizeof *record);
    record->location = static_cast<int32_t>(location);
    record->memory = list.memory;
    PhoneRequest read{};
    read.phonebookRecord = record;
    DriverResult result = Execute(CMD_PB_READ, &read);
    if (result == RES_EMPTY) continue;
    if (result == RES_NO_ENTRY) {
      if (profile_->StopAtFirstEmpty && list.memory == MEM_ME) {
        stoppedAtEmpty = true;
        break;
      }
      continue;
    }
    if (result != RES_OK) {
      ok = false;
      break;
    }
    Append(list.head, list.tail, record);
    record = nullptr;
    if (--expected == 0) break;
  }
  std::free(record);
  EndSession();
  // Fewer entries than the phone says it holds (a phone whose long range
  // answers end early): what is missing is not gone, so the memory was not
  // read.
  if (ok && !stoppedAtEmpty && (status.flags & PBS_COUNTS_VALID) && expected > 0) ok = false;
  return ok ? 1 : 0;
}

int CPhoneInterfaceImpl::ReadSmsList(PhoneRequest* request, int32_t sessionArgument) {
  if (!driver_ || !request || !request->smsList) return 0;
  SmsList& list = *request->smsList;
  if (!BeginSession(SESSION_MESSAGES, sessionArgument)) return 0;

  DriverResult result = Execute(CMD_SMS_LIST, request);
  if (result == RES_NOT_SUPPORTED) {
    // A driver that cannot list: read index by index up to the first gap.
    SmsCount count{};
    PhoneRequest countRequest{};
    countRequest.smsCount = &count;
    result = Execute(CMD_SMS_STATUS, &countRequest);
    if (result == RES_OK) {
      int64_t expected = count.stored;
      for (int index = 1; index <= kLastFallbackMessage; ++index) {
        SmsRecord* message = NewRecord<SmsRecord>();
        if (!message) break;
        message->index = index;
        PhoneRequest read{};
        read.message = message;
        if (Execute(CMD_SMS_READ, &read) != RES_OK) {
          std::free(message);
          break;
        }
        Append(list.head, list.tail, message);
        if (--expected == 0) break;
      }
    }
  }
  EndSession();
  return result == RES_OK || result == RES_EMPTY ? 1 : 0;
}

int CPhoneInterfaceImpl::ReadPhoneStatus() {
  if (!driver_) return 0;
  // PhoneProfile.Ucs2Supported sits among these fields but belongs to the
  // driver, which set it when it initialised the link: it stays.
  profile_->StatusValid = 0;
  profile_->PhoneMemoryFirst = profile_->PhoneMemoryLast = 0;
  profile_->SimMemoryFirst = profile_->SimMemoryLast = 0;
  if (!BeginSession(SESSION_PHONEBOOK, 0)) return 0;

  for (int32_t memory : {MEM_ME, MEM_SM}) {
    PhonebookStatus status{};
    status.memory = memory;
    PhoneRequest request{};
    request.phonebookStatus = &status;
    int32_t first = 0, last = 0;
    if (Execute(CMD_PB_STATUS, &request) == RES_OK) {
      if (status.flags & PBS_RANGE_VALID) {
        first = status.first;
        last = status.last;
      } else if (status.flags & PBS_COUNTS_VALID) {
        first = 1;
        last = LastFromCounts(status);
      }
    } else if (memory == MEM_SM) {
      last = kSimLastOnFailure;
    }
    if (memory == MEM_ME) {
      profile_->PhoneMemoryFirst = first;
      profile_->PhoneMemoryLast = last;
    } else {
      profile_->SimMemoryFirst = first;
      profile_->SimMemoryLast = last;
    }
  }
  EndSession();
  profile_->StatusValid = 1;
  platform::Clock::Sleep(1000);

  if (!BeginSession(SESSION_GENERAL, 0)) return 0;
  OperatorInfo op{};
  PhoneRequest request{};
  request.operatorInfo = &op;
  if (Execute(CMD_GET_OPERATOR, &request) == RES_OK) {
    size_t n = strnlen(op.code, sizeof op.code);
    if (n > kOperatorCodeChars) n = kOperatorCodeChars;
    std::memset(profile_->OperatorCode, 0, sizeof profile_->OperatorCode);
    std::memcpy(profile_->OperatorCode, op.code, n);
  }
  EndSession();
  return 1;
}
