#include "drivers/models/dATCmdT39.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/SmsPdu.h"
#include "drivers/core/dTrace.h"
#include "drivers/models/IrmcCards.h"
#include "platform/core/Clock.h"
#include "platform/core/CodePage.h"
#include "platform/core/SerialPort.h"
#include "platform/melody/CNoteList.h"

namespace {

constexpr char kConnect[] = "CONNECT";
constexpr size_t kConnectLength = 7;
constexpr char kLuidFolder[] = "telecom/pb/luid/";
constexpr size_t kMaxLuidBytes = kPbLuidUnits - 1;  // what the record keeps

// LUIDs name an object on the phone: one that could name another folder
// is no LUID.
bool SafeLuid(const char16_t* luid, std::string& out) {
  out.clear();
  for (size_t i = 0; i < kMaxLuidBytes && luid[i]; ++i) {
    char16_t c = luid[i];
    if (c <= 0x20 || c >= 0x7F || c == '/' || c == '\\') return false;
    out += static_cast<char>(c);
  }
  return true;
}

void FreeRecordsAfter(PhonebookList& list, PhonebookRecord* keptTail) {
  PhonebookRecord* r = keptTail ? keptTail->next : list.head;
  while (r) {
    PhonebookRecord* next = r->next;
    std::free(r);
    r = next;
  }
  if (keptTail) keptTail->next = nullptr;
  else list.head = nullptr;
  list.tail = keptTail;
}

}  // namespace

dATCmdT39::dATCmdT39(PhoneProfile* profile) : dATCmd(profile) {
  connectionIdModels_ = profile_ && (profile_->ProfileID == 140 || profile_->ProfileID == 141);
  obex_.setConnectionIdModels(connectionIdModels_);
  obex_.setOwner(this);
  // Bound to this engine: the client of each link reaches its own.
  obex_.setSendFunction([this](const uint8_t* bytes, int32_t length) { return sendPacket(bytes, length); });
  obex_.setEnterFunction([this] { return enterObexMode(); });
  obex_.setLeaveFunction([this] { obexMode_ = 0; });
  obex_.setVCardCallback([this](const char* card) {
    onCard(card);
    return 1;
  });
  byteSink_ = obex_.getByteSink();
}

dATCmdT39::~dATCmdT39() = default;

void dATCmdT39::setObexTarget(PhonebookList* list) { cardTarget_ = list; }

// ---------------------------------------------------------------------------
// The link

bool dATCmdT39::init(int quick) {
  // A new link starts in AT mode whatever the last one left.
  dropObexSession();
  if (!dATCmd::init(quick)) return false;
  if (!quick && !smsServiceSet_) {
    static const char kCgsms[] = "AT+CGSMS=3\r\n";
    // Messages over the circuit-switched service first; a phone without
    // the choice keeps its own.
    if (send(kCgsms, sizeof kCgsms - 1)) (void)WaitForResponse(20);
    smsServiceSet_ = 1;
  }
  return true;
}

void dATCmdT39::abort() {
  if (obexMode_) {
    obex_.cancel();
    return;
  }
  dATCmd::abort();
}

bool dATCmdT39::matchConnect(uint8_t byte) {
  if (connectLength_ < kConnectLength && static_cast<char>(byte) == kConnect[connectLength_]) {
    ++connectLength_;
    return connectLength_ == kConnectLength;
  }
  // A byte that breaks the word may begin it again.
  connectLength_ = static_cast<char>(byte) == kConnect[0] ? 1 : 0;
  return false;
}

void dATCmdT39::putByte(uint8_t byte) {
  if (obexMode_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The line end after "CONNECT" is no part of a packet.
      if (discardLineEnd_ && (byte == '\r' || byte == '\n')) return;
      discardLineEnd_ = false;
      // A long packet keeps the wait alive byte by byte.
      noteActivity();
    }
    if (byteSink_ && byteSink_(byte)) {
      std::lock_guard<std::mutex> lock(mutex_);
      result_ = RES_OK;
      final_ = true;
      cv_.notify_all();
    }
    return;
  }
  bool switched = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool switching = waiting_ && (commandIndex_ == kEobexIndex || commandIndex_ == kCprotIndex);
    if (switching && byte != '\r' && byte != '\n' && matchConnect(byte)) {
      // The seventh letter of "CONNECT": from the next byte on, OBEX.
      connectLength_ = 0;
      linePos_ = 0;
      discardLineEnd_ = true;
      obexMode_ = 1;
      result_ = RES_OK;
      final_ = true;
      switched = true;
      cv_.notify_all();
    }
  }
  if (switched) {
    dTrace(3, u"Switch to OBEX mode!\n");
    return;
  }
  dATCmd::putByte(byte);
}

bool dATCmdT39::enterObexMode() {
  // A session that failed may have left the flag on: the switch starts in AT.
  obexMode_ = 0;
  const char* text = connectionIdModels_ ? "AT+CPROT=0\r\n" : "AT*EOBEX\r\n";
  {
    std::lock_guard<std::mutex> lock(mutex_);
    discardLineEnd_ = false;
    connectLength_ = 0;
    commandIndex_ = connectionIdModels_ ? kCprotIndex : kEobexIndex;
  }
  if (!send(text, std::strlen(text))) return false;
  DriverResult r = WaitForResponse(50);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commandIndex_ = -1;
  }
  if (r == RES_OK && obexMode_) return true;
  // The failure the user is told names the port and why, not only "No connection".
  const std::string command(text, std::strlen(text) - 2);
  const std::string why =
      r == RES_ERROR ? "the phone refused the switch to OBEX (" + command + " answered ERROR)"
                     : "the phone did not switch to OBEX (" + command + " got no CONNECT)";
  platform::NoteLinkFailure(platform::Utf16ToUtf8(ProfilePort(*profile())), why);
  return false;
}

bool dATCmdT39::sendPacket(const uint8_t* bytes, int32_t length) {
  if (!obexMode_ || length <= 0) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    final_ = false;
    result_ = RES_PENDING;
    waiting_ = true;
  }
  if (!writeBytes(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = false;
    return false;
  }
  return WaitForResponse(200) == RES_OK;
}

void dATCmdT39::dropObexSession() {
  obexMode_ = 0;
  irmcSessionOpen_ = 0;
}

bool dATCmdT39::openIrmcSession() {
  if (irmcSessionOpen_) return true;
  if (!obex_.connect(1)) {
    dropObexSession();
    return false;
  }
  irmcSessionOpen_ = 1;
  return true;
}

bool dATCmdT39::closeIrmcSession() {
  if (!irmcSessionOpen_) return true;
  irmcSessionOpen_ = 0;
  return obex_.disconnect() == 0;
}

// ---------------------------------------------------------------------------
// Commands

void dATCmdT39::onLinkLost() {
  // A transfer in progress is marked cut before its wait ends, so it stops
  // at once instead of going on (or pausing) with a dead line.
  obex_.cancel();
  dATCmd::onLinkLost();
}

DriverResult dATCmdT39::execute(DriverCommand command, PhoneRequest* request) {
  DriverResult result = executeCommand(command, request);
  if (result != RES_OK && !connected_.load()) {
    // A transfer cut by the link's end is a lost connection, not a refusal.
    dropObexSession();
    return RES_NOT_CONNECTED;
  }
  return result;
}

DriverResult dATCmdT39::executeCommand(DriverCommand command, PhoneRequest* request) {
  platform::Clock::Sleep(200);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    event_.flags = 0;
    event_.code = command;
  }
  PhoneRequest none{};
  if (!request) request = &none;
  if (command == CMD_PB_WRITE) return writeEntry(request->phonebookRecord);
  // Every other command speaks AT, or opens an OBEX session of its own.
  if (irmcSessionOpen_ && !closeIrmcSession()) return RES_WRITE_FAILED;
  switch (command) {
    case CMD_PB_READ_RANGE:
      if (request->phonebookList && request->phonebookList->memory == MEM_ME) return readRange(request);
      break;
    case CMD_IRMC_PREPARE: return prepareIrmc(request);
    case CMD_WRITE_LOGO: return writeLogo(request);
    case CMD_WRITE_RINGTONE:
      if (!connectionIdModels_) return writeRingtone(request);
      break;
    case CMD_DIAL:
      if (!connectionIdModels_) return dialVendor(request);
      break;
    case CMD_ANSWER:
      if (!connectionIdModels_) return callCommand("AT*EVA\r\n", CMD_ANSWER);
      break;
    case CMD_HANGUP:
      if (!connectionIdModels_) return callCommand("AT*EVH\r\n", CMD_HANGUP);
      break;
    default: break;
  }
  return runCommand(command, request);
}

DriverResult dATCmdT39::writeEntry(PhonebookRecord* record) {
  // No record ends a write series.
  if (!record) return closeIrmcSession() ? RES_OK : RES_WRITE_FAILED;
  const bool byLuid = record->memory == MEM_ME && record->luid[0];
  // An entry read with +CPBR has a location and no LUID: a new card would
  // be a second copy of it, so it is written where it is.
  const bool asNewCard = record->memory == MEM_ME && !record->luid[0] && record->location <= 0;
  if (byLuid || asNewCard) {
    // Deleting what the phone never held.
    if (asNewCard && record->deleted) return RES_OK;
    return writeEntryByLuid(record);
  }
  if (!closeIrmcSession()) return RES_WRITE_FAILED;
  PhoneRequest request{};
  request.phonebookRecord = record;
  return runCommand(CMD_PB_WRITE, &request);
}

DriverResult dATCmdT39::writeEntryByLuid(PhonebookRecord* record) {
  std::string luid;
  if (!SafeLuid(record->luid, luid)) return RES_WRITE_FAILED;
  std::string card;
  if (!record->deleted) {
    card = RecordToCard(*record);
    if (card.empty()) return RES_WRITE_FAILED;
  }
  if (!openIrmcSession()) return RES_WRITE_FAILED;
  commandEvent(EVF_MEMORY, MEM_ME, 0);
  obex_.setMode(OBEX_MODE_IRMC_PUT, nullptr);
  const std::string name = kLuidFolder + luid + ".vcf";
  uint8_t* reply = nullptr;
  int32_t length = 0;
  int put = obex_.putNarrow(name.c_str(), reinterpret_cast<const uint8_t*>(card.data()),
                            static_cast<int32_t>(card.size()), &reply, &length);
  if (!put) {
    // Without any answer the phone's state is not known: switch anew.
    if (obex_.lastResponse() == 0) dropObexSession();
    dTrace(1, u"\nIrMC PUT refused (0x%02x)\n", obex_.lastResponse());
    return RES_WRITE_FAILED;
  }
  if (record->deleted) return RES_OK;
  char16_t given[kPbLuidUnits];
  if (!LuidOfPutReply(reply, length, given)) return RES_WRITE_FAILED;
  std::memcpy(record->luid, given, sizeof record->luid);
  return RES_OK;
}

void dATCmdT39::onCard(const char* card) {
  PhonebookList* list = cardTarget_;
  if (!list) return;
  auto* record = static_cast<PhonebookRecord*>(std::calloc(1, sizeof(PhonebookRecord)));
  if (!record) {
    cardsFailed_ = true;
    return;
  }
  if (!CardToRecord(card, std::strlen(card), *record)) {
    // The card keeps its place in the list, so the cards after it keep
    // their locations and the program knows one is there unread.
    std::memset(record, 0, sizeof *record);
    record->unreadable = 1;
    dTrace(1, u"\n!Parse_MIME error!\n");
  }
  DriverEvent e{};
  e.code = EV_PB_RANGE;
  e.counter = cardCounter_;
  e.flags = EVF_COUNTER;
  onNotify(e);
  record->memory = list->memory;
  record->location = cardCounter_;
  record->next = nullptr;
  if (list->tail) list->tail->next = record;
  else list->head = record;
  list->tail = record;
  ++cardCounter_;
}

DriverResult dATCmdT39::readRange(PhoneRequest* request) {
  PhonebookList& list = *request->phonebookList;
  if (!obex_.connect(1)) {
    dropObexSession();
    return RES_WRITE_FAILED;
  }
  obex_.setMode(OBEX_MODE_GET, nullptr);
  uint8_t* reply = nullptr;
  int32_t length = 0;
  if (!obex_.getNarrow("telecom/pb/info.log", &reply, &length)) {
    if (obex_.lastResponse()) obex_.disconnect();
    else dropObexSession();
    return RES_WRITE_FAILED;
  }
  long totalRecords = -1;
  if (reply) {
    if (const char* at = std::strstr(reinterpret_cast<const char*>(reply), "Total-Records:")) {
      long total = std::strtol(at + 14, nullptr, 10);
      if (total >= 0 && total <= 0x7FFFFFFF) {
        totalRecords = total;
        DriverEvent e{};
        e.code = EV_PB_STATUS;
        e.total = static_cast<int32_t>(total);
        e.flags = EVF_TOTAL;
        onNotify(e);
      }
    }
  }
  cardCounter_ = 1;
  cardsFailed_ = false;
  PhonebookRecord* keptTail = list.tail;
  obex_.setMode(OBEX_MODE_STREAM, &list);
  int whole = obex_.getNarrow("telecom/pb.vcf", &reply, &length);
  setObexTarget(nullptr);
  obex_.setMode(OBEX_MODE_GET, nullptr);
  // An object that ended before its Length, at a card's end, is whole only
  // when it holds every card the information log counts.
  const bool cutShort = whole && obex_.endedShort() && (totalRecords < 0 || cardCounter_ - 1 < totalRecords);
  if (!whole || cardsFailed_ || cutShort) {
    // A phonebook cut short is no phonebook: nothing of it is handed over.
    FreeRecordsAfter(list, keptTail);
    if (obex_.lastResponse()) obex_.disconnect();
    else dropObexSession();
    return RES_WRITE_FAILED;
  }
  obex_.disconnect();
  return RES_OK;
}

DriverResult dATCmdT39::prepareIrmc(PhoneRequest* request) {
  if (request->phonebookList && request->phonebookList->memory == MEM_ME) {
    if (!obex_.connect(1)) {
      dropObexSession();
      return RES_WRITE_FAILED;
    }
    obex_.setMode(OBEX_MODE_IRMC_PUT, nullptr);
    obex_.disconnect();
  }
  return runCommand(CMD_IRMC_PREPARE, request);
}

DriverResult dATCmdT39::writeLogo(PhoneRequest* request) {
  LogoRecord* logo = request->logo;
  if (!logo || !logo->data || logo->dataLength < 1) return runCommand(CMD_WRITE_LOGO, request);
  std::u16string name = u"Picture.gif";
  if (connectionIdModels_) {
    size_t n = strnlen(logo->fileName, sizeof logo->fileName);
    platform::WString own;
    if (n && platform::ToUnicode(platform::OemCodePage(), std::string_view(logo->fileName, n), own))
      name.assign(own.begin(), own.end());
  }
  DriverResult result = RES_WRITE_FAILED;
  if (!obex_.connect(0)) {
    dropObexSession();
  } else {
    obex_.setMode(OBEX_MODE_OBJECT_PUT, nullptr);
    int put = obex_.put(name.c_str(), logo->data, logo->dataLength, nullptr, nullptr);
    if (put || obex_.lastResponse()) {
      obex_.disconnect();
    } else {
      dropObexSession();
    }
    if (put) {
      platform::Clock::Sleep(1000);  // the phone stores the picture before it takes AT again
      result = RES_OK;
    }
  }
  std::free(logo->data);
  logo->data = nullptr;
  logo->dataLength = 0;
  return result;
}

DriverResult dATCmdT39::writeRingtone(PhoneRequest* request) {
  CNoteList* notes = request->noteList;
  if (!notes) return runCommand(CMD_WRITE_RINGTONE, request);
  std::string text = "BEGIN:EMELODY\r\nVERSION:1.0\r\nMELODY:" + EMelodyText(*notes) + "\r\nEND:EMELODY";
  // The name becomes a file name on the phone: no folder of its own.
  std::string name;
  for (size_t i = 0; i < sizeof notes->name && notes->name[i]; ++i) {
    char c = notes->name[i];
    name += c == '/' || c == '\\' ? '_' : c;
  }
  name += ".emy";
  if (!obex_.connect(0)) {
    dropObexSession();
    return RES_WRITE_FAILED;
  }
  obex_.setMode(OBEX_MODE_OBJECT_PUT, nullptr);
  int put = obex_.putNarrow(name.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<int32_t>(text.size()), nullptr, nullptr);
  if (put || obex_.lastResponse()) obex_.disconnect();
  else dropObexSession();
  return put ? RES_OK : RES_WRITE_FAILED;
}

DriverResult dATCmdT39::dialVendor(PhoneRequest* request) {
  PhonebookRecord* record = request->phonebookRecord;
  if (!record) return RES_WRITE_FAILED;
  record->number[kPbNumberBytes - 1] = 0;
  const bool keypad = profile_->ConnectionType == CONNECTION_BLUETOOTH;
  if (!record->number[0] || !IsDialString(record->number, keypad ? "*#" : "*#pwPW", kPbNumberBytes))
    return RES_WRITE_FAILED;
  if (!connected_.load()) return RES_NOT_CONNECTED;
  if (keypad) return keypadDial(request);
  char text[kPbNumberBytes + 16];
  int n = std::snprintf(text, sizeof text, "AT*EVD=\"%s\"\r\n", record->number);
  return placeCall(text, static_cast<size_t>(n));
}

// Bluetooth headsets' phones dial from the keypad: unlock it, clear the
// display, type the number and send it.
DriverResult dATCmdT39::keypadDial(PhoneRequest* request) {
  const char* number = request->phonebookRecord->number;
  // A keypad that was not locked may refuse the unlock; the keys tell.
  (void)sendCommand(AT_CLCK, false, "=\"CS\",0");
  // Digits left on the display would join the number.
  DriverResult cleared = sendCommand(AT_CKPD, false, "=\"C\"");
  if (cleared != RES_OK) return cleared;
  platform::Clock::Sleep(500);
  char arg[kPbNumberBytes + 16];
  DriverResult result;
  if (number[0] == '+') {
    // Key 0 held for 1.5 s types "+".
    DriverResult plus = sendCommand(AT_CKPD, false, "=\"0\",15");
    if (plus != RES_OK) return plus;  // without its "+" the number calls someone else
    platform::Clock::Sleep(2000);
    std::snprintf(arg, sizeof arg, "=\"%sS\"", number + 1);
    result = sendCommand(AT_CKPD, false, arg);
  } else {
    size_t digits = std::strlen(number);
    int pause = digits <= 6 ? 5 : digits >= 10 ? (digits == 10 ? 1 : 0) : static_cast<int>(11 - digits);
    std::snprintf(arg, sizeof arg, "=\"%sS\",,%d", number, pause);
    result = sendCommand(AT_CKPD, false, arg);
  }
  if (request->index) disconnect();
  return result;
}

DriverResult dATCmdT39::callCommand(const char* text, int command) {
  if (!connected_.load()) return RES_NOT_CONNECTED;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    callState_ = command == CMD_ANSWER ? 2 : 0;
    callCommand_ = command == CMD_ANSWER ? CMD_ANSWER : -1;
    commandIndex_ = -1;
  }
  if (!sendWithoutWait(text, std::strlen(text))) return RES_WRITE_FAILED;
  platform::Clock::Sleep(1000);
  return RES_OK;
}
