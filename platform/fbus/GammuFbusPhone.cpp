#include "platform/fbus/GammuFbusPhone.h"

#include <gammu.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/SerialPort.h"
#include "platform/core/Text.h"

namespace {

GSM_MemoryType ToGammuMemory(int32_t memory) { return memory == kFbusMemorySim ? MEM_SM : MEM_ME; }

struct TypeMap {
  int32_t fbus;
  GSM_EntryType gammu;
  GSM_EntryLocation location;
};
// Work and home numbers are gammu's general numbers with a location.
constexpr TypeMap kTypes[] = {
    {FBUS_NUMBER_GENERAL, PBK_Number_General, PBK_Location_Unknown},
    {FBUS_NUMBER_MOBILE, PBK_Number_Mobile, PBK_Location_Unknown},
    {FBUS_NUMBER_WORK, PBK_Number_General, PBK_Location_Work},
    {FBUS_NUMBER_FAX, PBK_Number_Fax, PBK_Location_Unknown},
    {FBUS_NUMBER_HOME, PBK_Number_General, PBK_Location_Home},
    {FBUS_NUMBER_OTHER, PBK_Number_Other, PBK_Location_Unknown},
    // gammu's phone files keep no pager number apart from other numbers;
    // the second kind of other number is its video number.
    {FBUS_NUMBER_PAGER, PBK_Number_Video, PBK_Location_Unknown},
    {FBUS_TEXT_NOTE, PBK_Text_Note, PBK_Location_Unknown},
    {FBUS_TEXT_POSTAL, PBK_Text_Postal, PBK_Location_Unknown},
    {FBUS_TEXT_EMAIL, PBK_Text_Email, PBK_Location_Unknown},
    {FBUS_NAME, PBK_Text_Name, PBK_Location_Unknown},
    {FBUS_TEXT_URL, PBK_Text_URL, PBK_Location_Unknown},
    {FBUS_CALLER_GROUP, PBK_Caller_Group, PBK_Location_Unknown},
};

int32_t FromGammuType(const GSM_SubMemoryEntry& sub) {
  if (sub.EntryType == PBK_Number_General) {
    if (sub.Location == PBK_Location_Work) return FBUS_NUMBER_WORK;
    if (sub.Location == PBK_Location_Home) return FBUS_NUMBER_HOME;
    return FBUS_NUMBER_GENERAL;
  }
  for (const auto& t : kTypes)
    if (t.gammu == sub.EntryType) return t.fbus;
  return 0;
}

const TypeMap* ToGammuType(int32_t type) {
  for (const auto& t : kTypes)
    if (t.fbus == type) return &t;
  return nullptr;
}

// Both sides keep UTF-16 big-endian; copies up to the first zero unit, at
// most maxUnits units, and terminates.
void CopyUnits(const uint8_t* from, size_t fromUnits, uint8_t* to, size_t toUnits) {
  size_t n = 0;
  for (; n + 1 < toUnits && n < fromUnits && (from[2 * n] || from[2 * n + 1]); ++n) {
    to[2 * n] = from[2 * n];
    to[2 * n + 1] = from[2 * n + 1];
  }
  to[2 * n] = to[2 * n + 1] = 0;
}

constexpr size_t kGammuTextUnits = GSM_PHONEBOOK_TEXT_LENGTH + 1;

bool HasText(const FbusPhonebookEntry& entry, int32_t type, const unsigned char* text) {
  uint8_t converted[kFbusTextUnits * 2] = {};
  CopyUnits(text, kGammuTextUnits, converted, kFbusTextUnits);
  for (int32_t i = 0; i < entry.count; ++i)
    if (entry.entries[i].type == type && std::memcmp(entry.entries[i].text, converted, sizeof converted) == 0)
      return true;
  return false;
}

}  // namespace

GammuFbusPhone::~GammuFbusPhone() { Disconnect(); }

bool GammuFbusPhone::ConfigFor(const char* connection, const char16_t* port, Config* out) {
  const char* phone = std::getenv(kGoranPhoneEnv);
  const bool dummy = phone && std::strncmp(phone, "dummy", 5) == 0 && (phone[5] == 0 || phone[5] == ':');
  if (dummy && phone[5] == ':' && phone[6]) {
    out->device = phone + 6;  // a folder of its own; the port stays the AT link's
  } else {
    auto device = platform::ResolvePortName(
        port ? platform::WStringView(port, platform::TextLength(port, PATH_MAX)) : platform::WStringView());
    if (!device) return false;
    out->device = *device;
  }
  if (dummy) {
    out->connection = "none";
    out->model = "dummy";
  } else {
    out->connection = connection && std::strcmp(connection, "dlr3blue") == 0 ? "bluefbus" : "fbus";
    out->model.clear();
  }
  return true;
}

int GammuFbusPhone::Connect(const char* connection, const char16_t* port) {
  Disconnect();
  Config config;
  if (!ConfigFor(connection, port, &config)) return 0;
  GSM_StateMachine* machine = GSM_AllocStateMachine();
  if (!machine) return 0;
  GSM_Config* c = GSM_GetConfig(machine, 0);
  std::snprintf(c->Model, sizeof c->Model, "%s", config.model.c_str());
  c->DebugLevel[0] = 0;
  // Freed by GSM_FreeStateMachine.
  c->Device = strdup(config.device.c_str());
  c->Connection = strdup(config.connection.c_str());
  c->SyncTime = FALSE;
  c->LockDevice = FALSE;
  c->DebugFile = nullptr;
  c->StartInfo = FALSE;
  c->UseGlobalDebugFile = FALSE;
  c->PhoneFeatures[0] = static_cast<GSM_Feature>(0);
  GSM_SetConfigNum(machine, 1);
  if (!c->Device || !c->Connection || GSM_InitConnection(machine, 1) != ERR_NONE) {
    GSM_FreeStateMachine(machine);
    return 0;
  }
  machine_ = machine;
  return 1;
}

void GammuFbusPhone::Disconnect() {
  if (!machine_) return;
  GSM_TerminateConnection(machine_);
  GSM_FreeStateMachine(machine_);
  machine_ = nullptr;
}

int GammuFbusPhone::GetMemoryStatus(FbusMemoryStatus* status) {
  if (!machine_ || !status) return 0;
  GSM_MemoryStatus s{};
  s.MemoryType = ToGammuMemory(status->memory);
  if (GSM_GetMemoryStatus(machine_, &s) != ERR_NONE) return 0;
  status->used = s.MemoryUsed;
  status->free = s.MemoryFree;
  return 1;
}

int GammuFbusPhone::GetPhonebookEntry(FbusPhonebookEntry* entry) {
  if (!machine_ || !entry) return 0;
  auto* g = new (std::nothrow) GSM_MemoryEntry{};
  if (!g) return 0;
  g->MemoryType = ToGammuMemory(entry->memory);
  g->Location = entry->location;
  GSM_Error error = GSM_GetMemory(machine_, g);
  int ok = 1;
  entry->count = 0;
  if (error == ERR_NONE) {
    for (int i = 0; i < g->EntriesNum && i < GSM_PHONEBOOK_ENTRIES && entry->count < int32_t(kFbusSubEntryCount); ++i) {
      const GSM_SubMemoryEntry& sub = g->Entries[i];
      int32_t type = FromGammuType(sub);
      if (!type) continue;
      // gammu keeps an address twice (as label and as address); one is enough.
      if (type == FBUS_TEXT_POSTAL && HasText(*entry, type, sub.Text)) continue;
      FbusSubEntry& out = entry->entries[entry->count++];
      std::memset(&out, 0, sizeof out);
      out.type = type;
      if (type == FBUS_CALLER_GROUP) {
        out.text[1] = static_cast<uint8_t>(sub.Number);
      } else {
        CopyUnits(sub.Text, kGammuTextUnits, out.text, kFbusTextUnits);
      }
    }
  } else if (error != ERR_EMPTY) {
    ok = 0;
  }
  delete g;
  return ok;
}

int GammuFbusPhone::WritePhonebookEntry(FbusPhonebookEntry* entry) {
  if (!machine_ || !entry) return 0;
  auto* g = new (std::nothrow) GSM_MemoryEntry{};
  if (!g) return 0;
  g->MemoryType = ToGammuMemory(entry->memory);
  g->Location = entry->location;
  GSM_Error error;
  if (entry->count <= 0) {
    error = GSM_DeleteMemory(machine_, g);
    if (error == ERR_EMPTY) error = ERR_NONE;  // already empty
  } else {
    const int32_t count = entry->count < int32_t(kFbusSubEntryCount) ? entry->count : int32_t(kFbusSubEntryCount);
    for (int32_t i = 0; i < count; ++i) {
      const FbusSubEntry& in = entry->entries[i];
      const TypeMap* t = ToGammuType(in.type);
      if (!t) continue;
      GSM_SubMemoryEntry& sub = g->Entries[g->EntriesNum++];
      sub.EntryType = t->gammu;
      sub.Location = t->location;
      sub.AddError = ERR_NONE;
      if (in.type == FBUS_CALLER_GROUP)
        sub.Number = in.text[1];
      else
        CopyUnits(in.text, kFbusTextUnits, sub.Text, kGammuTextUnits);
    }
    error = GSM_SetMemory(machine_, g);
  }
  delete g;
  return error == ERR_NONE ? 1 : 0;
}
