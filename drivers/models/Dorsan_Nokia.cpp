#include "drivers/models/Dorsan_Nokia.h"

#include <cstring>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/dATCmd.h"
#include "drivers/core/dTrace.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"

namespace {

constexpr size_t kMainNumberChars = kPbNumberBytes - 1;  // 48
constexpr size_t kNameChars = kPbNameUnits - 1;          // 50
constexpr int kClaimed = 100;

int32_t FbusMemory(int32_t memory) { return memory == MEM_SM ? kFbusMemorySim : kFbusMemoryPhone; }

bool IsFbusSession(int32_t type) {
  return type == SESSION_PHONEBOOK || type == SESSION_LOGO || type == SESSION_RINGTONE;
}

// The sub-entry's text in host order; the last unit always ends it.
void DecodeText(const FbusSubEntry& sub, char16_t (&out)[kFbusTextUnits]) {
  for (size_t i = 0; i < kFbusTextUnits; ++i) out[i] = char16_t(sub.text[2 * i] << 8 | sub.text[2 * i + 1]);
  out[kFbusTextUnits - 1] = 0;
}

void EncodeUnits(const char16_t* text, size_t maxUnits, FbusSubEntry& sub) {
  size_t n = 0;
  for (; n < maxUnits && n + 1 < kFbusTextUnits && text[n]; ++n) {
    sub.text[2 * n] = uint8_t(text[n] >> 8);
    sub.text[2 * n + 1] = uint8_t(text[n]);
  }
}

void EncodeBytes(const char* text, size_t maxChars, FbusSubEntry& sub) {
  size_t n = 0;
  for (; n < maxChars && n + 1 < kFbusTextUnits && text[n]; ++n) sub.text[2 * n + 1] = uint8_t(text[n]);
}

FbusSubEntry* NewSubEntry(FbusPhonebookEntry& entry, int32_t type) {
  if (entry.count >= int32_t(kFbusSubEntryCount)) return nullptr;
  FbusSubEntry& sub = entry.entries[entry.count++];
  std::memset(&sub, 0, sizeof sub);
  sub.type = type;
  return &sub;
}

int32_t NumberSubtype(int32_t type) {
  switch (type) {
    case FBUS_NUMBER_MOBILE: return PBN_MOBILE;
    case FBUS_NUMBER_WORK: return PBN_WORK;
    case FBUS_NUMBER_FAX: return PBN_FAX;
    case FBUS_NUMBER_HOME: return PBN_HOME;
    default: return PBN_GENERAL;
  }
}

int32_t NumberType(int32_t subtype) {
  switch (subtype) {
    case PBN_HOME: return FBUS_NUMBER_HOME;
    case PBN_MOBILE: return FBUS_NUMBER_MOBILE;
    case PBN_FAX: return FBUS_NUMBER_FAX;
    case PBN_WORK: return FBUS_NUMBER_WORK;
    default: return FBUS_NUMBER_GENERAL;
  }
}

int32_t TextKind(int32_t type) {
  switch (type) {
    case FBUS_TEXT_NOTE: return PBI_TEXT10;
    case FBUS_TEXT_POSTAL: return PBI_TEXT9;
    case FBUS_TEXT_EMAIL: return PBI_EMAIL;
    case FBUS_TEXT_URL: return PBI_TEXT19;
    default: return 0;
  }
}

int32_t TextType(int32_t kind) {
  switch (kind) {
    case PBI_TEXT10: return FBUS_TEXT_NOTE;
    case PBI_TEXT9: return FBUS_TEXT_POSTAL;
    case PBI_EMAIL: return FBUS_TEXT_EMAIL;
    case PBI_TEXT19: return FBUS_TEXT_URL;
    default: return 0;
  }
}

}  // namespace

Dorsan_Nokia::Dorsan_Nokia(PhoneProfile* profile) : dPhoneAT(profile) {
  platform::CopyText(logPath_, sizeof logPath_ / sizeof logPath_[0], u"\\dS_Nokia.txt");
}

Dorsan_Nokia::~Dorsan_Nokia() { unloadGoran(); }

void Dorsan_Nokia::unloadGoran() {
  if (goran_ && goranClose_) goranClose_(goran_);
  goran_ = nullptr;
  goranClose_ = nullptr;
  module_.Close();
}

int Dorsan_Nokia::acceptProfile() {
  return profile_->Protocol == PROTOCOL_AT && profile_->ProfileID >= 600 && profile_->ProfileID <= 699;
}

int Dorsan_Nokia::open(int32_t connectionType, const char16_t* portName) {
  if (!dPhoneAT::open(connectionType, portName)) return 0;
  fbusSessions_ = 0;
  if (goran_) return 1;  // reopened: the library stays bound
  if (!module_.Open(platform::ModulePath(kGoranLibraryName))) {
    dTrace(0, u"Dorsan_Nokia::dGORAN missing\n");
    return 0;
  }
  auto openFn = reinterpret_cast<dGoranOpenFn>(module_.Symbol(kGoranOpenSymbol));
  goranClose_ = reinterpret_cast<dGoranCloseFn>(module_.Symbol(kGoranCloseSymbol));
  if (openFn && goranClose_) goran_ = openFn();
  if (!goran_) {
    unloadGoran();
    return 0;
  }
  return 1;
}

int32_t Dorsan_Nokia::control(DriverControl code, intptr_t value) {
  if (code == CTL_SET_EVENT_CALLBACK) callback_ = reinterpret_cast<DriverEventCallback>(value);
  return dPhoneAT::control(code, value);
}

void Dorsan_Nokia::raise() {
  if (callback_) callback_(&event_);
}

int Dorsan_Nokia::beginSession(int32_t sessionType, int32_t argument) {
  aborted_ = 0;
  if (sessionType == SESSION_PHONEBOOK && sessionType_ != SESSION_PHONEBOOK) lastWrittenMemory_ = MEM_UNKNOWN;
  if (!IsFbusSession(sessionType)) return dPhoneAT::beginSession(sessionType, argument);
  sessionType_ = sessionType;
  if (fbusSessions_ == 0) disconnect();
  event_.code = EV_LINK_OPENING;
  raise();
  if (fbusSessions_ == 0) {
    dTrace(0, u"Connect FBUS!\n");
    const char* name = connectionType_ == CONNECTION_BLUETOOTH ? "dlr3blue" : "irda";
    if (!goran_ || !goran_->Connect(name, portName_)) return 0;
    platform::Clock::Sleep(500);
  }
  ++fbusSessions_;
  return 1;
}

void Dorsan_Nokia::endSession() {
  dPhoneBase::endSession();
  if (fbusSessions_ > 0 && --fbusSessions_ == 0) {
    event_.code = EV_LINK_CLOSED;
    raise();
    platform::Clock::Sleep(50);
    dTrace(0, u"Disconnect FBUS!\n");
    if (goran_) goran_->Disconnect();
    if (!profile_->LinkOnDemand) {
      platform::Clock::Sleep(200);
      connect(0);
    }
    platform::Clock::Sleep(200);
  }
  if (engine_) atEngine()->setLineHook(nullptr);
}

DriverResult Dorsan_Nokia::execute(DriverCommand command, PhoneRequest* request) {
  if (fbusSessions_ == 0 || !goran_) {
    dTrace(0, u"Dorsan_Nokia::Function using AT\n");
    return dPhoneAT::execute(command, request);
  }
  event_.code = command;
  event_.flags = 0;
  dTrace(0, u"Dorsan_Nokia::Function using FBUS\n");
  switch (command) {
    case CMD_PB_STATUS: return memoryStatus(request ? request->phonebookStatus : nullptr);
    case CMD_PB_READ: return readEntry(request ? request->phonebookRecord : nullptr);
    case CMD_PB_WRITE: return writeEntry(request ? request->phonebookRecord : nullptr);
    default: return RES_NOT_SUPPORTED;
  }
}

DriverResult Dorsan_Nokia::memoryStatus(PhonebookStatus* status) {
  if (!status) return RES_ERROR;
  FbusMemoryStatus fbus{FbusMemory(status->memory), 0, 0};
  if (!goran_->GetMemoryStatus(&fbus)) return RES_NOT_CONNECTED;
  status->used = fbus.used;
  status->free = fbus.free;
  status->flags = PBS_COUNTS_VALID;
  event_.counter = 0;
  event_.memory = status->memory;
  event_.total = fbus.used;
  event_.flags |= EVF_MEMORY | EVF_TOTAL;
  dTrace(0, u"Dorsan_Nokia::GetMemoryStatus\n");
  raise();
  return RES_OK;
}

DriverResult Dorsan_Nokia::readEntry(PhonebookRecord* record) {
  if (!record) return RES_ERROR;
  FbusPhonebookEntry entry{};
  entry.memory = FbusMemory(record->memory);
  entry.location = record->location;
  event_.memory = record->memory;
  event_.flags |= EVF_MEMORY | EVF_COUNTER;
  ++event_.counter;
  raise();
  platform::Clock::Sleep(50);
  if (!goran_->GetPhonebookEntry(&entry)) return RES_NOT_CONNECTED;
  if (entry.count <= 0) {
    record->deleted = 1;
    --event_.counter;
    dTrace(0, u"Dorsan_Nokia::Invalid Phonebook Location\n");
    return RES_NO_ENTRY;
  }
  dTrace(0, u"Dorsan_Nokia::Get Phonebook Entry\n");
  EntryToRecord(entry, *record);
  MakeSubtypesUnique(*record);
  return RES_OK;
}

DriverResult Dorsan_Nokia::writeEntry(PhonebookRecord* record) {
  if (!record) return RES_OK;
  FbusPhonebookEntry entry{};
  if (record->memory != lastWrittenMemory_) {
    event_.counter = 0;
    lastWrittenMemory_ = record->memory;
  }
  event_.memory = record->memory;
  event_.flags |= EVF_MEMORY | EVF_COUNTER;
  ++event_.counter;
  raise();
  platform::Clock::Sleep(20);
  RecordToEntry(*record, entry);
  platform::Clock::Sleep(50);
  // A write the phone refused is reported, not taken as done.
  return goran_->WritePhonebookEntry(&entry) ? RES_OK : RES_WRITE_FAILED;
}

void Dorsan_Nokia::EntryToRecord(const FbusPhonebookEntry& entry, PhonebookRecord& record) {
  record.location = entry.location;
  record.deleted = 0;
  std::memset(record.name, 0, sizeof record.name);
  std::memset(record.number, 0, sizeof record.number);
  std::memset(record.items, 0, sizeof record.items);
  record.itemCount = 0;
  // The record has room for 26 sub-entries and 8 items; more are dropped.
  const int32_t count = entry.count < int32_t(kFbusSubEntryCount) ? entry.count : int32_t(kFbusSubEntryCount);
  bool generalTaken = false;
  size_t items = 0;
  for (int32_t i = 0; i < count; ++i) {
    const FbusSubEntry& sub = entry.entries[i];
    char16_t text[kFbusTextUnits];
    DecodeText(sub, text);
    if (sub.type >= FBUS_NUMBER_GENERAL && sub.type <= FBUS_NUMBER_PAGER) {
      char narrow[kPbItemMaxChars8 + 1] = {};
      for (size_t n = 0; n < kPbItemMaxChars8 && text[n]; ++n) narrow[n] = char(text[n] & 0xFF);
      if (items < kPbItemCount) {
        PhonebookRecordItem& item = record.items[items++];
        item.kind = PBI_NUMBER;
        item.subtype = NumberSubtype(sub.type);
        std::memcpy(item.text, narrow, sizeof narrow);
      }
      if (!generalTaken) {
        std::memset(record.number, 0, sizeof record.number);
        std::memcpy(record.number, narrow, strnlen(narrow, kMainNumberChars));
        generalTaken = sub.type == FBUS_NUMBER_GENERAL;
      }
    } else if (int32_t kind = TextKind(sub.type)) {
      if (items < kPbItemCount) {
        PhonebookRecordItem& item = record.items[items++];
        item.kind = kind;
        item.subtype = PBN_GENERAL;
        for (size_t n = 0; n < kPbItemMaxChars16 && text[n]; ++n) item.wtext[n] = text[n];
      }
    } else if (sub.type == FBUS_NAME) {
      for (size_t n = 0; n < kNameChars && text[n]; ++n) record.name[n] = text[n];
    } else if (sub.type == FBUS_CALLER_GROUP) {
      record.group = text[0] & 0xFF;
    }
  }
  record.itemCount = int32_t(items);
}

void Dorsan_Nokia::MakeSubtypesUnique(PhonebookRecord& record) {
  const int32_t itemCount = record.itemCount < int32_t(kPbItemCount) ? record.itemCount : int32_t(kPbItemCount);
  int mobile = 0, home = 0, work = 0, fax = 0, general = 0;
  auto counter = [&](int32_t subtype) -> int& {
    switch (subtype) {
      case PBN_MOBILE: return mobile;
      case PBN_HOME: return home;
      case PBN_WORK: return work;
      case PBN_FAX: return fax;
      default: return general;
    }
  };
  for (int32_t i = 0; i < itemCount; ++i) {
    const PhonebookRecordItem& item = record.items[i];
    if (item.kind != PBI_NUMBER) continue;
    if (item.subtype == PBN_MOBILE || item.subtype == PBN_GENERAL) ++general;
    else ++counter(item.subtype);
  }
  for (int32_t i = 0; i < itemCount; ++i) {
    PhonebookRecordItem& item = record.items[i];
    if (item.kind != PBI_NUMBER) continue;
    int& own = counter(item.subtype);
    if (own < kClaimed) {
      own = kClaimed;
      continue;
    }
    item.subtype = PBN_GENERAL;
    for (int32_t subtype : {PBN_MOBILE, PBN_HOME, PBN_WORK, PBN_FAX}) {
      if (counter(subtype) == 0) {
        item.subtype = subtype;
        break;
      }
    }
    counter(item.subtype) = kClaimed;
  }
}

void Dorsan_Nokia::RecordToEntry(const PhonebookRecord& record, FbusPhonebookEntry& entry) {
  entry.memory = FbusMemory(record.memory);
  entry.location = record.location;
  entry.count = 0;
  if (record.deleted) return;
  if (record.name[0]) EncodeUnits(record.name, kNameChars, *NewSubEntry(entry, FBUS_NAME));
  const bool sim = record.memory == MEM_SM;
  const int32_t itemCount =
      sim ? 0 : record.itemCount < 0 ? 0 : record.itemCount < int32_t(kPbItemCount) ? record.itemCount : int32_t(kPbItemCount);
  // The SIM holds the main number only; a phone-memory record without
  // items keeps its number too.
  if ((sim || itemCount == 0) && record.number[0])
    EncodeBytes(record.number, kPbItemMaxChars8, *NewSubEntry(entry, FBUS_NUMBER_GENERAL));
  for (int32_t i = 0; i < itemCount; ++i) {
    const PhonebookRecordItem& item = record.items[i];
    if (item.kind == PBI_NUMBER) {
      if (FbusSubEntry* sub = NewSubEntry(entry, NumberType(item.subtype)))
        EncodeBytes(item.text, kPbItemMaxChars8, *sub);
    } else if (int32_t type = TextType(item.kind)) {
      if (FbusSubEntry* sub = NewSubEntry(entry, type)) EncodeUnits(item.wtext, kPbItemMaxChars16, *sub);
    }
  }
  // The caller group read from the phone goes back with the entry.
  if (!sim && record.group > 0 && record.group < 256) {
    if (FbusSubEntry* sub = NewSubEntry(entry, FBUS_CALLER_GROUP)) sub->text[1] = uint8_t(record.group);
  }
}
