#pragma once
// Dorsan_Nokia: the driver object of phones whose phonebook is reached over
// FBUS. Outside an FBUS session it is the generic AT driver; during a
// phonebook, logo or ring-tone session the AT link is closed and the
// phonebook commands go through the outside library dGORAN.
#include "drivers/core/dPhoneAT.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/fbus/dGoranPhone.h"

class Dorsan_Nokia : public dPhoneAT {
 public:
  explicit Dorsan_Nokia(PhoneProfile* profile);
  ~Dorsan_Nokia() override;

  // Protocol AT and models 600 to 699.
  int acceptProfile() override;
  // The AT engine and transport, then dGORAN; 0 when it is missing.
  int open(int32_t connectionType, const char16_t* portName) override;
  int32_t control(DriverControl code, intptr_t value) override;
  int beginSession(int32_t sessionType, int32_t argument) override;
  void endSession() override;
  DriverResult execute(DriverCommand command, PhoneRequest* request) override;

  // What a read makes of an entry, and what a write sends; null-safe.
  static void EntryToRecord(const FbusPhonebookEntry& entry, PhonebookRecord& record);
  static void RecordToEntry(const PhonebookRecord& record, FbusPhonebookEntry& entry);
  // Gives each number of the record a subtype of its own where it can.
  static void MakeSubtypesUnique(PhonebookRecord& record);

 private:
  void raise();
  void unloadGoran();
  DriverResult memoryStatus(PhonebookStatus* status);
  DriverResult readEntry(PhonebookRecord* record);
  DriverResult writeEntry(PhonebookRecord* record);

  int32_t fbusSessions_ = 0;
  platform::DynamicLibrary module_;
  DriverEvent event_{};
  int32_t lastWrittenMemory_ = MEM_UNKNOWN;
  DriverEventCallback callback_ = nullptr;
  dGoranCloseFn goranClose_ = nullptr;
  dGoranPhone* goran_ = nullptr;
};
