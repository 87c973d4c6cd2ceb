#pragma once
// The interface of the outside FBUS library dGORAN ("dGORAN.so" in the
// module folder) as the FBUS driver binds it: two exports, one per ordinal,
// and one interface object whose operations the driver calls in table order.
// The records are handed over in memory between the two libraries of one
// process; their texts are big-endian UTF-16 byte pairs.
#include <cstddef>
#include <cstdint>

constexpr int32_t kFbusMemoryPhone = 1;
constexpr int32_t kFbusMemorySim = 2;
constexpr size_t kFbusSubEntryCount = 26;
constexpr size_t kFbusTextUnits = 62;

enum FbusSubEntryType : int32_t {
  FBUS_NUMBER_GENERAL = 1,
  FBUS_NUMBER_MOBILE = 2,
  FBUS_NUMBER_WORK = 3,
  FBUS_NUMBER_FAX = 4,
  FBUS_NUMBER_HOME = 5,
  FBUS_NUMBER_OTHER = 6,
  FBUS_NUMBER_PAGER = 7,
  FBUS_TEXT_NOTE = 8,
  FBUS_TEXT_POSTAL = 9,
  FBUS_TEXT_EMAIL = 10,
  FBUS_NAME = 12,
  FBUS_TEXT_URL = 13,
  FBUS_CALLER_GROUP = 14,  // the group number is the low byte of the first unit
};

struct FbusMemoryStatus {
  int32_t memory;  // kFbusMemorySim or kFbusMemoryPhone
  int32_t used;
  int32_t free;
};

struct FbusSubEntry {
  int32_t type;  // FbusSubEntryType
  uint8_t text[kFbusTextUnits * 2];  // big-endian UTF-16, NUL-terminated when shorter
  uint8_t unused[40];
};
static_assert(sizeof(FbusSubEntry) == 168);

struct FbusPhonebookEntry {
  int32_t memory;
  int32_t location;
  int32_t count;  // sub-entries in use; 0 is an empty location (write: delete it)
  FbusSubEntry entries[kFbusSubEntryCount];
};

class dGoranPhone {
 public:
  // Nonzero on success, with used and free filled.
  virtual int GetMemoryStatus(FbusMemoryStatus* status) = 0;
  // Nonzero on success; count 0 for an empty location.
  virtual int GetPhonebookEntry(FbusPhonebookEntry* entry) = 0;
  // Nonzero when the phone took the entry (or emptied its location).
  virtual int WritePhonebookEntry(FbusPhonebookEntry* entry) = 0;
  virtual int Reserved4() = 0;
  virtual int Reserved5() = 0;
  virtual int Reserved6() = 0;
  virtual int Reserved7() = 0;
  // connection: "dlr3blue" (Bluetooth) or "irda"; port: the settings' port
  // name (UTF-16, at most 15 characters). Nonzero when connected.
  virtual int Connect(const char* connection, const char16_t* port) = 0;
  virtual void Disconnect() = 0;

 protected:
  ~dGoranPhone() = default;  // released through the second export only
};

// The exports: the first returns the object (null on failure), the second
// releases it.
using dGoranOpenFn = dGoranPhone* (*)();
using dGoranCloseFn = void (*)(dGoranPhone*);
inline constexpr const char* kGoranLibraryName = "dGORAN";
inline constexpr const char* kGoranOpenSymbol = "dGoranOrdinal30";
inline constexpr const char* kGoranCloseSymbol = "dGoranOrdinal31";

// Environment of the stand-in: KALUMO_FBUS_PHONE=dummy speaks to gammu's
// folder-backed dummy phone, the port's device being the folder;
// KALUMO_FBUS_PHONE=dummy:FOLDER names the folder itself.
inline constexpr const char* kGoranPhoneEnv = "KALUMO_FBUS_PHONE";
