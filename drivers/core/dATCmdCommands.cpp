// The driver commands of the AT engine and the parsers of their answers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/AtAnswers.h"
#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/HexText.h"
#include "drivers/core/PhonebookLine.h"
#include "drivers/core/PhonebookText.h"
#include "drivers/core/SmsPdu.h"
#include "drivers/core/dATCmd.h"
#include "drivers/core/dDriverLog.h"
#include "drivers/core/dTrace.h"
#include "platform/core/MLang.h"
#include "platform/core/Text.h"

namespace {

// Spaces, dashes, dots, slashes and brackets that phones show inside numbers.
void DropNumberSeparators(char* number, size_t size) {
  size_t out = 0;
  for (size_t in = 0; in < size && number[in]; ++in) {
    char c = number[in];
    if (c == ' ' || c == '-' || c == '.' || c == '/' || c == '(' || c == ')') continue;
    number[out++] = c;
  }
  if (out < size) number[out] = 0;
}

constexpr const char* kGsmCharset = "=\"GSM\"";
constexpr const char* kUcs2Charset = "=\"UCS2\"";
constexpr int kDefaultNameLimit = 12;
constexpr int kDefaultNumberLimit = 20;
constexpr int kMaxListed = 1000;  // messages one list may append
constexpr int kMaxLocation = 99999;
// Locations one read-ahead asks for: few turnarounds on a large memory,
// a bounded wait and list.
constexpr int kReadAheadLocations = 100;

const char* const kMemoryNames[] = {"ME", "SM", "FD", "ON", "EN", "DC", "RC", "MC", "LD", "MT", "TA"};

// A control character has no place in a name; the phone would take it as
// line editing or an end.
bool HasControlCharacter(const char16_t* name) {
  for (const char16_t* p = name; *p; ++p)
    if (*p < 0x20 || *p == 0x7F) return true;
  return false;
}

size_t Units(const char16_t* text, size_t max) { return platform::TextLength(text, max); }

template <class T>
T* NewRecord() {
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// GSM 07.05 state word of a text-mode header; an unknown word counts as
// "REC UNREAD".
// The rest of an answer line from the scanner's place, for the pure readers.
std::string_view Rest(const dFieldScanner& s) { return {s.text() + s.position(), s.length() - s.position()}; }

// A read text into a record's fixed field, cut to fit and terminated.
void CopyCut(char* field, size_t size, const std::string& text) {
  size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Commands

void dATCmd::commandEvent(uint32_t extraFlags, int memory, int counterStep) {
  DriverEvent e;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    event_.flags |= extraFlags;
    event_.memory = memory;
    event_.counter += counterStep;
    e = event_;
  }
  onNotify(e);
}

DriverResult dATCmd::runCommand(DriverCommand command, PhoneRequest* request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    event_.code = command;
    event_.flags = 0;
  }
  PhoneRequest none{};
  if (!request) request = &none;
  const bool messages = command == CMD_SMS_READ || command == CMD_SMS_SEND || command == CMD_SMS_LIST;
  if (messages && pduModeLost_ && !textModeForced()) {
    // A text-mode send could not switch the phone back: again, or the
    // command would be read in the wrong mode.
    DriverResult r = sendCommand(AT_CMGF, false, "=0");
    if (r != RES_OK) return command == CMD_SMS_SEND ? RES_SMS_FAILED : r;
    pduModeLost_ = false;
  }
  switch (command) {
    case CMD_PB_STATUS: return readPhonebookStatus(request);
    case CMD_PB_READ: return readPhonebookEntry(request);
    case CMD_PB_WRITE: return request->phonebookRecord ? writePhonebookEntry(request->phonebookRecord) : RES_OK;
    case CMD_SMS_STATUS:
      if (request->smsCount) request->smsCount->count1 = request->smsCount->stored = -1;
      return RES_OK;
    case CMD_GET_OPERATOR: return getOperator(request->operatorInfo);
    case CMD_SMS_READ: return readSms(request->message);
    case CMD_SMS_SEND: return sendSms(request->message);
    case CMD_SMS_DELETE: return deleteSms(request->message);
    case CMD_SMSC_READ: return readServiceCentre(request->smsSettings);
    case CMD_SMSC_WRITE: return writeServiceCentre(request->smsSettings);
    case CMD_SMS_LIST: return listSms(request->smsList);
    case CMD_PB_READ_RANGE: return readPhonebookRange(request->phonebookList);
    case CMD_DIAL: return dial(request->phonebookRecord);
    case CMD_ANSWER: return answerCall();
    case CMD_HANGUP: return hangUp();
    default: return RES_NOT_SUPPORTED;
  }
}

bool dATCmd::selectMemory(int memory, DriverResult* result) {
  if (memory < 0 || memory > MEM_TA) {
    *result = RES_ERROR;
    return false;
  }
  setTarget(Target{});
  char arg[8];
  std::snprintf(arg, sizeof arg, "=\"%s\"", kMemoryNames[memory]);
  *result = sendCommand(AT_CPBS, false, arg);
  return *result == RES_OK;
}

DriverResult dATCmd::readPhonebookStatus(PhoneRequest* request) {
  PhonebookStatus* status = request->phonebookStatus;
  if (!status) return RES_ERROR;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    event_.counter = 0;
  }
  // Every failed step answers 35, but a dead link or an abort says so.
  auto failed = [](DriverResult r) { return r == RES_NOT_CONNECTED || r == RES_ABORTED ? r : RES_ERROR; };
  DriverResult r = checkCharset();
  if (r != RES_OK) return failed(r);
  if (!selectMemory(status->memory, &r)) return failed(r);
  selectedMemory_ = status->memory;
  status->flags = 0;
  Target t;
  t.status = status;
  setTarget(t);
  r = sendCommand(AT_CPBS, false, "?");
  if (r != RES_OK) return failed(r);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entrySeen_ = true;  // "OK" alone is no missing entry here
    target_ = t;
    rangeAnswer_ = true;
  }
  r = sendCommand(AT_CPBR, false, "=?");
  if (r != RES_OK) return failed(r);
  status->charsets = writableCharsets();
  if ((status->flags & PBS_RANGE_VALID) && status->first >= 0 && status->first <= status->last &&
      status->last <= kMaxLocation) {
    knownRanges_[status->memory] = KnownRange{status->first, status->last};
    // A read of the first location after the status starts a scan.
    lastReadMemory_ = status->memory;
    lastReadLocation_ = status->first - 1;
  }
  return RES_OK;
}

DriverResult dATCmd::readPhonebookEntry(PhoneRequest* request) {
  PhonebookRecord* record = request->phonebookRecord;
  if (!record) return RES_ERROR;
  if (record->location < 0 || record->location > kMaxLocation) return RES_ERROR;
  if (DriverResult c = checkCharset(); c != RES_OK) return c;
  if (record->memory != selectedMemory_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      event_.counter = 0;
    }
    DriverResult r;
    if (!selectMemory(record->memory, &r)) return r;  // never read the memory selected before
    selectedMemory_ = record->memory;
  }
  ensureReadCharset();
  commandEvent(EVF_MEMORY | EVF_COUNTER, record->memory, 1);
  bool forward = record->memory == lastReadMemory_ && record->location > lastReadLocation_;
  bool next = forward && record->location == lastReadLocation_ + 1;
  lastReadMemory_ = record->memory;
  lastReadLocation_ = record->location;
  DriverResult r = RES_NOT_SUPPORTED;
  if (forward && readAheadHolds(record->memory, record->location)) {
    r = takeFromReadAhead(record);
  } else if (next) {
    r = readAhead(record->memory, record->location);
    if (r == RES_OK) r = takeFromReadAhead(record);
  }
  if (r == RES_NOT_SUPPORTED) {
    Target t;
    t.record = record;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      rangeMode_ = false;
      entrySeen_ = false;
      target_ = t;
    }
    char arg[16];
    std::snprintf(arg, sizeof arg, "=%03d", record->location);
    r = sendCommand(AT_CPBR, false, arg);
  }
  if (r == RES_NO_ENTRY) {
    std::lock_guard<std::mutex> lock(mutex_);
    --event_.counter;
  }
  return r;
}

DriverResult dATCmd::readPhonebookRange(PhonebookList* list) {
  if (!list) return RES_ERROR;
  if (list->first < 0 || list->last < list->first || list->last > kMaxLocation) return RES_ERROR;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    event_.counter = 0;
  }
  commandEvent(EVF_MEMORY, list->memory, 0);
  if (DriverResult c = checkCharset(); c != RES_OK) return c;
  if (list->memory != selectedMemory_) {
    DriverResult r;
    if (!selectMemory(list->memory, &r)) return r;
    selectedMemory_ = list->memory;
  }
  ensureReadCharset();
  Target t;
  t.pbList = list;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rangeMode_ = true;
    entrySeen_ = true;
    rangeSeen_.assign(static_cast<size_t>(list->last - list->first + 1), false);
    target_ = t;
  }
  char arg[24];
  std::snprintf(arg, sizeof arg, "=%03d,%03d", list->first, list->last);
  expectAnswer(list->last - list->first + 2, kCpbrLineBytes);
  return sendCommand(AT_CPBR, false, arg);
}

bool dATCmd::readAheadHolds(int memory, int location) const {
  return readAheadValid_ && memory == readAhead_.memory && location >= readAhead_.first &&
         location <= readAhead_.last;
}

DriverResult dATCmd::readAhead(int memory, int location) {
  if (rangeRefused_ || memory < 0 || memory > MEM_TA) return RES_NOT_SUPPORTED;
  const KnownRange& range = knownRanges_[memory];
  if (range.first == range.last || location < range.first || location >= range.last) return RES_NOT_SUPPORTED;
  int last = range.last - location < kReadAheadLocations ? range.last : location + kReadAheadLocations - 1;
  dropReadAhead();
  readAhead_.memory = memory;
  readAhead_.first = location;
  readAhead_.last = last;
  Target t;
  t.pbList = &readAhead_;
  t.readAhead = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rangeMode_ = true;
    entrySeen_ = true;
    readAheadCount_ = 0;
    rangeSeen_.assign(static_cast<size_t>(last - location + 1), false);
    target_ = t;
  }
  char arg[32];
  std::snprintf(arg, sizeof arg, "=%03d,%03d", location, last);
  fillingReadAhead_ = true;
  expectAnswer(last - location + 2, kCpbrLineBytes);
  DriverResult r = sendCommand(AT_CPBR, false, arg);
  fillingReadAhead_ = false;
  if (r == RES_OK) {
    readAheadValid_ = true;
    return RES_OK;
  }
  dropReadAhead();
  if (r == RES_NOT_CONNECTED || r == RES_ABORTED || r == RES_WRITE_FAILED || answerRepeated()) return r;
  // A phone that refuses ranges, or stays silent on them, is read one
  // location at a time from now on.
  rangeRefused_ = true;
  return RES_NOT_SUPPORTED;
}

DriverResult dATCmd::takeFromReadAhead(PhonebookRecord* record) const {
  for (const PhonebookRecord* r = readAhead_.head; r; r = r->next) {
    if (r->location != record->location) continue;
    PhonebookRecord* next = record->next;
    int32_t memory = record->memory;
    *record = *r;
    record->next = next;
    record->memory = memory;
    return RES_OK;
  }
  return RES_NO_ENTRY;
}

void dATCmd::forgetReads() {
  dropReadAhead();
  lastReadMemory_ = MEM_UNKNOWN;
  lastReadLocation_ = -1;
}

void dATCmd::startPhonebookSession() {
  // The handset, or another program on the line, may have changed the
  // phonebook and the character set since the last session.
  forgetReads();
  charsetUnchecked_ = true;
}

void dATCmd::dropReadAhead() {
  readAheadValid_ = false;
  FreePhonebookList(readAhead_);
  readAhead_ = PhonebookList{};
}

DriverResult dATCmd::learnPhonebookLimits(int memory) {
  writeStatus_ = PhonebookStatus{};
  writeStatus_.memory = memory;
  Target t;
  t.status = &writeStatus_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entrySeen_ = true;
    target_ = t;
    rangeAnswer_ = true;
  }
  DriverResult r = sendCommand(AT_CPBR, false, "=?");
  // A phone that names no lengths (or does not answer) gets the defaults.
  nameLimit_ = r == RES_OK && writeStatus_.maxNameLength > 0 ? writeStatus_.maxNameLength : kDefaultNameLimit;
  numberLimit_ = r == RES_OK && writeStatus_.maxNumberLength > 0 ? writeStatus_.maxNumberLength : kDefaultNumberLimit;
  if (nameLimit_ > static_cast<int>(kPbNameUnits - 1) * 4) nameLimit_ = (kPbNameUnits - 1) * 4;
  if (numberLimit_ > static_cast<int>(kPbNumberBytes - 1)) numberLimit_ = kPbNumberBytes - 1;
  std::lock_guard<std::mutex> lock(mutex_);
  event_.counter = 0;
  return r;
}

DriverResult dATCmd::writePhonebookEntry(PhonebookRecord* record) {
  if (record->location < 0 || record->location > kMaxLocation) return RES_WRITE_FAILED;
  if (DriverResult c = checkCharset(); c != RES_OK) return c == RES_ERROR ? RES_WRITE_FAILED : c;
  // A read may have selected the memory: its limits are learnt all the same.
  if (record->memory != selectedMemory_ || limitsMemory_ != record->memory || nameLimit_ == 0 || numberLimit_ == 0) {
    DriverResult r;
    // Writing into the memory selected before would hit another entry.
    if (!selectMemory(record->memory, &r)) return r;
    selectedMemory_ = record->memory;
    // A phone that names no limits is written within the defaults.
    (void)learnPhonebookLimits(record->memory);
    limitsMemory_ = record->memory;
  }
  commandEvent(EVF_MEMORY | EVF_COUNTER, record->memory, 1);
  // What was read ahead is no longer what the phone holds, and the next
  // read of a location goes to the phone alone.
  forgetReads();

  if (record->deleted) {
    char head[16];
    std::snprintf(head, sizeof head, "=%03d", record->location);
    Target t;
    t.record = record;
    setTarget(t);
    return sendCommand(AT_CPBW, false, head);
  }
  record->number[kPbNumberBytes - 1] = 0;
  record->name[kPbNameUnits - 1] = 0;
  if (record->nameUnread || record->unreadable) {
    dTrace(0, u"The phone's name of the entry was never read; not written\n");
    return RES_WRITE_FAILED;
  }
  // The phone's own grouping of a number it sent ("+49 170-13") is no
  // part of the dial string it takes back.
  DropNumberSeparators(record->number, kPbNumberBytes);
  // The "+" of an international number may follow a service code
  // ("*31#+49..."); the type tells it, so it is no digit.
  std::string dial(record->number);
  const size_t service = ServicePrefixLength(record->number);
  if (service && dial.size() > service && dial[service] == '+') dial.erase(service, 1);
  if (!dial.empty() && !IsDialString(dial.c_str(), "*#pwPW", kPbNumberBytes)) return RES_WRITE_FAILED;
  if (HasControlCharacter(record->name)) return refuseName(u"The name holds a control character; not written\n");
  // A cut number would dial someone else: the entry is not written.
  if (static_cast<int>(dial.size() - (dial[0] == '+' ? 1 : 0)) > numberLimit_) {
    dTrace(0, u"The number is longer than the phone's number length; not written\n");
    std::lock_guard<std::mutex> lock(mutex_);
    phoneError_ = kCmeDialStringTooLong;
    return RES_WRITE_FAILED;
  }
  const std::u16string_view name(record->name, Units(record->name, kPbNameUnits));
  PhonebookCommand command = BuildCpbwCommand(record->location, record->number, record->numberType, name,
                                              writableCharsets(), nameLimit_);
  if (!command.charset)
    return refuseName(u"No character set the phone offers carries the name; not written\n");
  const char* set = CharsetArgument(command.charset);
  if (command.charset != PCS_GSM) {
    if (!ensureCharset(set)) {
      if (!connected_.load()) return RES_NOT_CONNECTED;
      if (abort_.load()) return RES_ABORTED;
      if (!profile_->Ucs2Active) ensureReadCharset();
      return refuseName(u"The phone would not take the character set the name needs; not written\n");
    }
  } else if (profile_->Ucs2Active || !phoneCharset_.empty()) {
    ensureCharset(kGsmCharset);
  }
  // A GSM "@" is a zero byte: the argument goes out by its length.
  rawArgLength_ = static_cast<int>(command.argument.size());
  Target t;
  t.record = record;
  setTarget(t);
  DriverResult r = sendCommand(AT_CPBW, false, command.argument.data());
  // Reads without the profile's set expect the phone in their own.
  if (command.charset != PCS_GSM && !profile_->Ucs2Active) ensureReadCharset();
  // The record says what the phone keeps of the name.
  if (r == RES_OK) platform::CopyText(record->name, kPbNameUnits, command.kept);
  return r;
}

uint32_t dATCmd::writableCharsets() const {
  const char* cs = profileCharset();
  uint32_t profileSet = cs ? CharsetOfName(std::string_view(cs + 2, std::strlen(cs) - 3)) : 0;
  if (!charsetsKnown_) {
    // A phone that did not list its sets: its GSM, and the profile's set or
    // UCS2 as before.
    if (profile_->Ucs2Active) return PCS_GSM | (profileSet ? profileSet : PCS_UCS2);
    return PCS_GSM | (profile_->Ucs2Supported ? PCS_UCS2 : 0);
  }
  uint32_t sets = offeredCharsets_ | PCS_GSM;
  if (readsLatin1()) sets |= PCS_READ_8859_1;
  // UTF-8 only where the profile reads names in it too.
  bool utf8 = profileSet == PCS_UTF8 && profile_->Ucs2Active;
  if (!utf8) sets &= ~PCS_UTF8;
  else sets &= ~PCS_UCS2;
  return sets;
}

CpbrCoding dATCmd::cpbrCoding() const {
  CpbrCoding coding;
  // Names as hex of GSM codes: the Siemens S35i, S45 and ME45 (the model
  // list's PhonebookBinary).
  coding.hexGsmNames = profile_->PhonebookBinary != 0;
  // A phone not told any set answers in its GSM.
  if (phoneCharset_.size() > 3)
    coding.charset = CharsetOfName(std::string_view(phoneCharset_).substr(2, phoneCharset_.size() - 3));
  return coding;
}

bool dATCmd::readsLatin1() const {
  // Without UCS2, 8859-1 brings back the accented letters a GSM read would
  // lose; it lacks only the Greek capitals.
  return !profile_->Ucs2Active && charsetsKnown_ && (offeredCharsets_ & PCS_8859_1) &&
         !(offeredCharsets_ & PCS_UCS2);
}

void dATCmd::ensureReadCharset() {
  if (profile_->Ucs2Active) {
    ensureCharset(profileCharset());
  } else if (readsLatin1()) {
    ensureCharset(CharsetArgument(PCS_8859_1));
  } else if (!phoneCharset_.empty() && phoneCharset_ != kGsmCharset) {
    ensureCharset(kGsmCharset);
  }
}

DriverResult dATCmd::refuseName(const char16_t* why) {
  dTrace(0, why);
  // Told as the phone would tell it, so the report names the reason.
  std::lock_guard<std::mutex> lock(mutex_);
  phoneError_ = kCmeInvalidCharacters;
  return RES_WRITE_FAILED;
}

DriverResult dATCmd::getOperator(OperatorInfo* info) {
  if (!info) return RES_ERROR;
  *info = OperatorInfo{};
  Target t;
  t.op = info;
  setTarget(t);
  // A phone that keeps its own format still names the operator; the read
  // below tells.
  (void)sendCommand(AT_COPS, false, "=3,2");
  setTarget(t);
  DriverResult r = sendCommand(AT_COPS, false, "?");
  if (r != RES_OK) return r;
  // Cell identity and location area come only with +CREG's location form;
  // the phone is put back to its plain form afterwards.
  if (sendCommand(AT_CREG, false, "=2") == RES_OK) {
    setTarget(t);
    // Without an answer the cell is not known; a phone left in the location
    // form only adds it to reports the driver does not read.
    (void)sendCommand(AT_CREG, false, "?");
    (void)sendCommand(AT_CREG, false, "=0");
  }
  return RES_OK;
}

DriverResult dATCmd::readSms(SmsRecord* record) {
  if (!record) return RES_ERROR;
  if (record->index < 0 || record->index > kMaxLocation) return RES_ERROR;
  if (textModeForced()) ensureCharset(kUcs2Charset);
  Target t;
  t.sms = record;
  setTarget(t);
  char arg[16];
  std::snprintf(arg, sizeof arg, "=%03d", record->index);
  return sendCommand(AT_CMGR, false, arg);
}

bool dATCmd::waitForPrompt() {
  std::unique_lock<std::mutex> lock(mutex_);
  platform::Clock::WaitFor(lock, cv_, 3990, [&] {
    return promptSeen_ || final_ || abort_.load() || !connected_.load();
  });
  bool ok = promptSeen_ && !(final_ && result_ != RES_OK);
  if (!ok) waiting_ = false;
  bool cancel = !promptSeen_ && !final_;
  lock.unlock();
  if (cancel) writeBytes("\x1B", 1);  // leave a prompt the phone may still open
  return ok;
}

DriverResult dATCmd::sendSms(SmsRecord* record) {
  if (!record) return RES_SMS_FAILED;
  record->destination[kSmsNumberBytes - 1] = 0;
  if (!IsDialString(record->destination, "*#", 20)) return RES_SMS_FAILED;
  if (record->textLength < 0 || record->textLength > static_cast<int>(kSmsTextMax)) return RES_SMS_FAILED;
  if (profile_->SmsTextMode || textModeForced()) return sendSmsText(record);
  return sendSmsPdu(record);
}

DriverResult dATCmd::sendSmsText(SmsRecord* record) {
  if (record->eightBit) return RES_SMS_FAILED;
  std::string body;
  if (record->ucs2) {
    // The phone takes the hex of big-endian UCS-2 units of the whole text.
    char16_t units[kSmsTextBytes / 2 + 1] = {};
    std::memcpy(units, record->text, static_cast<size_t>(record->textLength) & ~1u);
    char hex[kSmsTextBytes * 2 + 1];
    body = std::string(hex, Ucs2ToHex(units, hex, sizeof hex));
  } else {
    // Ctrl-Z would end the message and ESC cancel it.
    for (int i = 0; i < record->textLength; ++i)
      if (record->text[i] == 0x1A || record->text[i] == 0x1B) return RES_SMS_FAILED;
    body.assign(reinterpret_cast<const char*>(record->text), static_cast<size_t>(record->textLength));
  }
  bool toggle = !textModeForced();
  if (toggle && sendCommand(AT_CMGF, false, "=1") != RES_OK) return RES_SMS_FAILED;
  DriverResult result = RES_WRITE_FAILED;
  if (ensureCharset(record->ucs2 ? kUcs2Charset : kGsmCharset) || !record->ucs2) {
    std::string head = std::string("AT+CMGS=\"") + record->destination + "\"\r";
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commandIndex_ = AT_CMGS;
    }
    if (send(head.data(), head.size()) && waitForPrompt()) {
      body += '\x1A';
      if (send(body.data(), body.size()))
        result = WaitForResponse(100) == RES_OK ? RES_SMS_SENT : RES_SMS_FAILED;
    }
  } else {
    result = RES_SMS_FAILED;
  }
  // A phone left in text mode would read the next PDU command wrongly: the
  // switch back is tried again before it.
  if (toggle && sendCommand(AT_CMGF, false, "=0") != RES_OK) pduModeLost_ = true;
  return result;
}

DriverResult dATCmd::sendSmsPdu(SmsRecord* record) {
  if (profile_->SmsIncludeSmsc) {
    if (cachedSmsc_[0]) {
      std::memcpy(record->settings.serviceCentre, cachedSmsc_, sizeof cachedSmsc_);
    } else {
      SmsSettingsRecord own{};
      DriverResult r = readServiceCentre(&own);
      if (r == RES_OK)
        std::memcpy(record->settings.serviceCentre, own.serviceCentre, sizeof own.serviceCentre);
      else if (r != RES_ERROR)
        return r;
    }
  }
  uint8_t pdu[kMaxPduBytes];
  int tpdu = 0;
  int total = EncodeSubmitPdu(*record, pdu, sizeof pdu, &tpdu);
  if (total < 0) return RES_SMS_FAILED;
  char hex[kMaxPduBytes * 2 + 2];
  size_t hexLength = TextToHex(pdu, static_cast<size_t>(total), hex, sizeof hex - 1);
  static const char kPduHead[] = "\n$$Outgoing PDU[";
  static const char kPduTail[] = "]$$\n";
  dDriverLogAppend(kPduHead, sizeof kPduHead - 1);
  dDriverLogAppend(hex, hexLength);
  dDriverLogAppend(kPduTail, sizeof kPduTail - 1);
  char head[32];
  int n = std::snprintf(head, sizeof head, "AT+CMGS=%d\r\n", tpdu);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commandIndex_ = AT_CMGS;
  }
  if (!send(head, static_cast<size_t>(n))) return RES_WRITE_FAILED;
  if (!waitForPrompt()) return RES_WRITE_FAILED;
  Target t;
  t.sms = record;
  setTarget(t);
  hex[hexLength++] = '\x1A';
  if (!send(hex, hexLength)) return RES_WRITE_FAILED;
  return WaitForResponse(100) == RES_OK ? RES_SMS_SENT : RES_SMS_FAILED;
}

DriverResult dATCmd::listOneStore(SmsList* list) {
  bool text = textModeForced();
  Target t;
  t.smsList = list;
  setTarget(t);
  // A header and a PDU (or text) line for each message the list may take.
  constexpr size_t kListLineBytes = 2 * kMaxPduBytes + 64;
  expectAnswer(2 * kMaxListed + 2, kListLineBytes);
  DriverResult r = sendCommand(AT_CMGL, false, text ? "=\"ALL\"" : "=4");
  if (r == RES_ERROR) {
    setTarget(t);
    expectAnswer(2 * kMaxListed + 2, kListLineBytes);
    r = sendCommand(AT_CMGL, false, text ? "=\"ALL\"" : "=1");
  }
  return r;
}

DriverResult dATCmd::listSms(SmsList* list) {
  if (!list) return RES_ERROR;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    event_.counter = 0;
  }
  if (textModeForced()) ensureCharset(kUcs2Charset);
  Target store;
  store.storeCount = true;
  if (profile_->CombinedSMSStorage) {
    // Messages in two stores, "ME" and "SM": the Siemens S45 of the model
    // list. The better of the two passes: a store the phone lacks does not
    // fail the other's messages.
    DriverResult best = RES_ERROR;
    bool any = false;
    for (const char* arg : {"=\"ME\"", "=\"SM\""}) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        event_.counter = 0;
      }
      setTarget(store);
      DriverResult r = sendCommand(AT_CPMS, false, arg);
      if (r == RES_OK) r = listOneStore(list);
      if (!any || r == RES_OK || (r == RES_EMPTY && best != RES_OK)) best = r;
      any = true;
      if (r == RES_ABORTED || r == RES_NOT_CONNECTED) return r;
    }
    return best;
  }
  setTarget(store);
  mtStore_ = sendCommand(AT_CPMS, false, "=\"MT\"") == RES_OK;
  return listOneStore(list);
}

DriverResult dATCmd::deleteSms(SmsRecord* record) {
  if (!record) return RES_ERROR;
  if (record->index < 0 || record->index > kMaxLocation) return RES_ERROR;
  char arg[16];
  std::snprintf(arg, sizeof arg, "=%03d", record->index);
  if (profile_->CombinedSMSStorage) {
    // The two stores of such a model number their messages without overlap.
    DriverResult result = RES_ERROR;
    for (const char* store : {"=\"ME\"", "=\"SM\""}) {
      setTarget(Target{});
      if (sendCommand(AT_CPMS, false, store) != RES_OK) continue;
      DriverResult r = sendCommand(AT_CMGD, false, arg);
      if (r == RES_OK || result != RES_OK) result = r;
    }
    return result;
  }
  if (mtStore_) {
    // The index is the combined store's: in another store it names another message.
    setTarget(Target{});
    DriverResult r = sendCommand(AT_CPMS, false, "=\"MT\"");
    if (r != RES_OK) return r;
  }
  return sendCommand(AT_CMGD, false, arg);
}

DriverResult dATCmd::readServiceCentre(SmsSettingsRecord* settings) {
  if (!settings) return RES_ERROR;
  switchCharset(0);
  settings->serviceCentre[0] = 0;
  Target t;
  t.settings = settings;
  setTarget(t);
  DriverResult r = sendCommand(AT_CSCA, false, "?");
  if (r == RES_OK) {
    // Every service-centre number is international.
    MakeInternational(settings->serviceCentre, sizeof settings->serviceCentre);
    std::memcpy(cachedSmsc_, settings->serviceCentre, sizeof cachedSmsc_);
  }
  switchCharset(1);
  return r;
}

DriverResult dATCmd::writeServiceCentre(SmsSettingsRecord* settings) {
  if (!settings) return RES_ERROR;
  settings->serviceCentre[kSmscNumberBytes - 1] = 0;
  if (!IsDialString(settings->serviceCentre, "", 20)) return RES_WRITE_FAILED;
  switchCharset(0);
  char arg[kSmscNumberBytes + 8];
  std::snprintf(arg, sizeof arg, "=\"%s\"", settings->serviceCentre);
  Target t;
  t.settings = settings;
  setTarget(t);
  DriverResult r = sendCommand(AT_CSCA, false, arg);
  if (r == RES_OK) std::memcpy(cachedSmsc_, settings->serviceCentre, sizeof cachedSmsc_);
  switchCharset(1);
  return r;
}

bool dATCmd::sendWithoutWait(const char* bytes, size_t length) {
  bool ok = send(bytes, length);
  // Its answer comes later (call progress) or not at all: no final is due.
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_ = false;
  return ok;
}

DriverResult dATCmd::placeCall(const char* bytes, size_t length) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    callState_ = 1;
    callCommand_ = CMD_DIAL;
    commandIndex_ = -1;
    dialWaits_ = true;
  }
  if (!send(bytes, length)) {
    std::lock_guard<std::mutex> lock(mutex_);
    dialWaits_ = false;
    callState_ = 0;
    callCommand_ = -1;
    return RES_WRITE_FAILED;
  }
  // A phone refuses a dial at once; one that keeps the line until the call
  // connects, is busy or rings out answers as the call goes on (the final
  // then ends or connects the call as call progress).
  std::unique_lock<std::mutex> lock(mutex_);
  platform::Clock::WaitUntil(lock, cv_, platform::Clock::TimeoutDeadline(kDialAnswerMs),
                             [&] { return final_ || !connected_.load() || abort_.load(); });
  DriverResult r = RES_OK;
  if (final_)
    r = static_cast<DriverResult>(result_);
  else if (!connected_.load())
    r = RES_NOT_CONNECTED;
  else if (abort_.load())
    r = RES_ABORTED;
  waiting_ = false;
  dialWaits_ = false;
  if (r != RES_OK && callState_ == 1) {
    // No call came of it (refused, a dead line, given up).
    callState_ = 0;
    callCommand_ = -1;
  }
  return r;
}

DriverResult dATCmd::dial(PhonebookRecord* record) {
  if (!record) return RES_WRITE_FAILED;
  record->number[kPbNumberBytes - 1] = 0;
  if (!IsDialString(record->number, "*#pwPW,ABCD", kPbNumberBytes)) return RES_WRITE_FAILED;
  if (!connected_.load()) return RES_NOT_CONNECTED;
  char text[kPbNumberBytes + 8];
  int n = std::snprintf(text, sizeof text, "ATD%s;\r\n", record->number);
  return placeCall(text, static_cast<size_t>(n));
}

DriverResult dATCmd::answerCall() {
  if (!connected_.load()) return RES_NOT_CONNECTED;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    callState_ = 2;
    callCommand_ = 34;
    commandIndex_ = -1;
  }
  if (!sendWithoutWait("ATA\r\n", 5)) return RES_WRITE_FAILED;
  platform::Clock::Sleep(1000);
  return RES_OK;
}

DriverResult dATCmd::hangUp() {
  if (!connected_.load()) return RES_NOT_CONNECTED;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    callState_ = 0;
    callCommand_ = -1;
    commandIndex_ = -1;
  }
  for (const char* text : {"ATH\r\n", "AT+CHUP\r\n"}) {
    if (!sendWithoutWait(text, std::strlen(text))) return RES_WRITE_FAILED;
    platform::Clock::Sleep(1000);
  }
  return RES_OK;
}

// ---------------------------------------------------------------------------
// Answer parsers (reader thread, under the lock)

void dATCmd::onCpbr(dFieldScanner& s) {
  if (rangeAnswer_) {
    rangeAnswer_ = false;
    PhonebookStatus* st = target_.status;
    if (!st) return;
    auto range = ParseCpbrRange(Rest(s));
    if (!range) return;
    st->first = range->first;
    st->last = range->last;
    if (range->maxNumberLength) st->maxNumberLength = *range->maxNumberLength;
    if (range->maxNameLength) st->maxNameLength = *range->maxNameLength;
    st->flags |= PBS_RANGE_VALID;
    if (event_.total == -1) {
      event_.code = EV_PB_STATUS;
      event_.total = range->last - range->first + 1;
      event_.flags = EVF_TOTAL;
      queueEvent(event_);
    }
    return;
  }
  // The line is parsed whole before it becomes an entry: a line that is
  // not an entry must not empty a location.
  PhonebookRecord parsed;
  switch (ParseCpbrLine(s.text() + s.position(), s.length() - s.position(), cpbrCoding(), &parsed)) {
    case CpbrLine::NotEntry:
      dTrace(0, u"+CPBR line that is not an entry; ignored\n");
      return;
    case CpbrLine::Unreadable:
      dTrace(0, u"+CPBR line that cannot be read as an entry; its location is kept as taken\n");
      break;
    case CpbrLine::Entry:
      if (parsed.nameUnread) dTrace(0, u"+CPBR name that cannot be decoded; kept unread\n");
      break;
  }
  PhonebookRecord* rec = nullptr;
  if (rangeMode_) {
    PhonebookList* list = target_.pbList;
    if (!list || abort_.load() || answerRepeated_) return;
    int& count = target_.readAhead ? readAheadCount_ : event_.counter;
    // More lines than the range holds, or a location named twice: the
    // answer repeats itself (a relay that sends what it got again) and will
    // not end. The read fails now rather than once its time is up.
    const int64_t slot = int64_t{parsed.location} - list->first;
    const bool repeated = slot >= 0 && static_cast<size_t>(slot) < rangeSeen_.size() && rangeSeen_[static_cast<size_t>(slot)];
    if (count >= list->last - list->first + 1 || repeated) {
      endAnswerThatRepeats();
      return;
    }
    if (slot >= 0 && static_cast<size_t>(slot) < rangeSeen_.size()) rangeSeen_[static_cast<size_t>(slot)] = true;
    rec = NewRecord<PhonebookRecord>();
    if (!rec) return;
    parsed.memory = list->memory;
    *rec = parsed;
    if (list->tail) list->tail->next = rec; else list->head = rec;
    list->tail = rec;
    ++count;
    if (!target_.readAhead) {
      event_.code = EV_PB_RANGE;
      event_.flags = EVF_COUNTER;
      queueEvent(event_);
    }
  } else {
    rec = target_.record;
    if (!rec) return;
    parsed.memory = rec->memory;
    parsed.next = rec->next;
    *rec = parsed;
  }
  entrySeen_ = true;
}

void dATCmd::onCpbs(dFieldScanner& s) {
  PhonebookStatus* st = target_.status;
  if (!st) return;
  event_.code = EV_PB_STATUS;
  event_.memory = st->memory;
  event_.flags = EVF_MEMORY;
  if (auto counts = ParseCpbs(Rest(s))) {
    st->flags |= PBS_COUNTS_VALID;
    st->used = counts->used;
    st->free = counts->total - counts->used;
    event_.total = counts->used;
    event_.flags |= EVF_TOTAL;
  } else {
    event_.total = -1;
    st->flags &= ~PBS_COUNTS_VALID;
  }
  queueEvent(event_);
}

void dATCmd::onCmgl(dFieldScanner& s) {
  SmsList* list = target_.smsList;
  if (!list || abort_.load()) return;
  if (event_.counter >= kMaxListed) return;
  if (pduPending_) keepListTailUnreadable();  // the header before had no PDU line
  SmsRecord* rec = NewRecord<SmsRecord>();
  if (!rec) return;
  if (list->tail) list->tail->next = rec; else list->head = rec;
  list->tail = rec;
  const MessageHeader header =
      ParseCmgl(Rest(s), textModeForced());
  rec->index = header.index;
  messageState_ = header.state;
  CopyCut(rec->otherParty, sizeof rec->otherParty, header.otherParty);
  expectedPduLength_ = header.pduLength * 2;
  SmsStateToFlags(messageState_, *rec);
  headerSeen_ = true;
  pduPending_ = true;
}

void dATCmd::onCmgr(dFieldScanner& s) {
  const MessageHeader header =
      ParseCmgr(Rest(s), textModeForced());
  messageState_ = header.state;
  if (target_.sms) CopyCut(pendingNumber_, sizeof pendingNumber_, header.otherParty);
  expectedPduLength_ = header.pduLength * 2;
  headerSeen_ = true;
  pduPending_ = true;
}

void dATCmd::keepListTailUnreadable() {
  SmsList* list = target_.smsList;
  pduPending_ = false;
  if (!list || !list->tail) return;
  // Listed all the same, so the user sees that the phone holds a message there.
  StoreUndecodable("", 0, *list->tail);
  pduFailed_ = true;
  event_.code = EV_SMS_LIST;
  event_.flags = EVF_COUNTER;
  ++event_.counter;
  queueEvent(event_);
}

void dATCmd::onPduLine(const char* line, size_t length) {
  if (abort_.load() || !pduPending_) return;
  SmsRecord* rec = nullptr;
  if (commandIndex_ == AT_CMGL) {
    if (!target_.smsList || !target_.smsList->tail) return;
    rec = target_.smsList->tail;
  } else if (commandIndex_ == AT_CMGR) {
    rec = target_.sms;
    if (!rec) return;
    int index = rec->index;  // the caller's handle on the message
    *rec = SmsRecord{};
    rec->index = index;
    if (textModeForced()) std::memcpy(rec->otherParty, pendingNumber_, sizeof rec->otherParty);
  } else {
    return;
  }
  pduPending_ = false;
  const std::string_view data(line, length);
  bool decoded = false;
  if (auto pdu = ParsePduLine(data, textModeForced(), expectedPduLength_ / 2)) {
    SmsStateToFlags(messageState_, *rec);
    if (textModeForced()) {
      StoreUcs2Body(pdu->bytes.data(), pdu->length, *rec);
      rec->textLength = static_cast<int32_t>(pdu->length > kSmsTextMax ? kSmsTextMax : pdu->length) & ~1;
      decoded = true;
    } else {
      if (!pdu->lengthAgrees) dTrace(0, u"PDU length differs from the header's; the PDU is taken\n");
      decoded = DecodePduWithServiceCentre(pdu->bytes.data(), pdu->length, *rec);
    }
  }
  if (!decoded) {
    dTrace(0, u"PDU is corrupted!\n");
    pduFailed_ = true;
    if (commandIndex_ == AT_CMGL) {
      // Listed as the phone holds it, so the user sees that it is there.
      SmsStateToFlags(messageState_, *rec);
      const std::string_view hex = PduLineHex(data);
      StoreUndecodable(hex.data(), hex.size(), *rec);
      event_.code = EV_SMS_LIST;
      event_.flags = EVF_COUNTER;
      ++event_.counter;
      queueEvent(event_);
    } else {
      int index = rec->index;
      *rec = SmsRecord{};
      rec->index = index;
    }
    return;
  }
  if (commandIndex_ == AT_CMGL) {
    event_.code = EV_SMS_LIST;
    event_.flags = EVF_COUNTER;
    ++event_.counter;
    queueEvent(event_);
  }
}

// The status and message-service answers are read by their pure functions
// (AtAnswers.h); here they only reach the running command's record or an event.

void dATCmd::onCsca(dFieldScanner& s) {
  SmsSettingsRecord* st = target_.settings;
  if (!st) return;
  if (auto number = ParseCsca(Rest(s))) CopyCut(st->serviceCentre, sizeof st->serviceCentre, *number);
}

void dATCmd::onCops(dFieldScanner& s) {
  OperatorInfo* op = target_.op;
  if (!op) return;
  if (auto code = ParseCops(Rest(s))) CopyCut(op->code, sizeof op->code, *code);
}

void dATCmd::onCreg(dFieldScanner& s) {
  OperatorInfo* op = target_.op;
  if (!op) return;
  if (auto where = ParseCreg(Rest(s))) {
    CopyCut(op->areaCode, sizeof op->areaCode, where->areaCode);
    CopyCut(op->cellId, sizeof op->cellId, where->cellId);
  }
}

void dATCmd::onCsq(dFieldScanner& s) {
  if (!target_.signal) return;
  if (auto rssi = ParseCsq(Rest(s))) *target_.signal = static_cast<float>(*rssi);
}

void dATCmd::onCpms(dFieldScanner& s) {
  if (!target_.storeCount) return;
  auto used = ParseCpms(Rest(s));
  if (!used) return;
  event_.code = EV_SMS_STORE;
  event_.total = *used;
  event_.flags = EVF_TOTAL;
  queueEvent(event_);
}

void dATCmd::onCmti(dFieldScanner& s) {
  auto message = ParseCmti(Rest(s));
  if (!message) return;
  DriverEvent e{};
  e.code = EV_NEW_SMS;
  e.memory = memoryCode(message->store.c_str());
  e.counter = message->index;
  e.flags = EVF_UNSOLICITED | EVF_MEMORY | EVF_COUNTER;
  queueEvent(e);
}

void dATCmd::onClip(dFieldScanner& s) {
  auto number = ParseClip(Rest(s));
  if (!number) return;
  DriverEvent e{};
  e.code = EV_CALLER_ID;
  e.flags = EVF_UNSOLICITED | EVF_DATA;
  // The callback gets its own copy of the number, not a buffer the next
  // ring overwrites.
  queueEvent(e, number->c_str());
}
