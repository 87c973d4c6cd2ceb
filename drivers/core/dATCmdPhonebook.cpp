// The phonebook commands of the AT engine (+CPBS, +CPBR, +CPBW) and what
// their answers fill.
#include <cstdio>
#include <cstring>
#include <string>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/AtAnswers.h"
#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/PhonebookLine.h"
#include "drivers/core/PhonebookText.h"
#include "drivers/core/dATCmd.h"
#include "drivers/core/dATCmdShared.h"
#include "drivers/core/dTrace.h"
#include "platform/core/Text.h"

using atcmd::kGsmCharset;
using atcmd::kMaxLocation;
using atcmd::NewRecord;
using atcmd::Rest;

namespace {

// Spaces, dashes, dots, slashes and brackets that phones show inside numbers
// (none named; 27.007's <number> is a dial string).
void DropNumberSeparators(char* number, size_t size) {
  size_t out = 0;
  for (size_t in = 0; in < size && number[in]; ++in) {
    char c = number[in];
    if (c == ' ' || c == '-' || c == '.' || c == '/' || c == '(' || c == ')') continue;
    number[out++] = c;
  }
  if (out < size) number[out] = 0;
}

constexpr int kDefaultNameLimit = 12;
constexpr int kDefaultNumberLimit = 20;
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

}  // namespace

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
  if (status->memory < 0 || status->memory > MEM_TA) return RES_ERROR;
  status->flags = 0;
  Target t;
  t.status = status;
  // The memory, its use and its range in one line (V.250 takes several);
  // a phone that refuses any of them, or such a line, is asked for each
  // alone.
  char line[40];
  std::snprintf(line, sizeof line, "=\"%s\";+CPBS?;+CPBR=?", kMemoryNames[status->memory]);
  // What a command given up still sends is dropped before the target is set.
  if (resyncNeeded_ && !abort_.load()) resynchronise();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entrySeen_ = true;  // "OK" alone is no missing entry here
    target_ = t;
    alsoIndex_ = AT_CPBR;
    rangeAnswer_ = true;
  }
  selectedMemory_ = MEM_UNKNOWN;  // whatever part of the line ran
  r = sendCommand(AT_CPBS, false, line);
  if (r == RES_OK) {
    selectedMemory_ = status->memory;
  } else if (r != RES_ERROR) {
    return failed(r);
  } else {
    status->flags = 0;
    if (!selectMemory(status->memory, &r)) return failed(r);
    selectedMemory_ = status->memory;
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
  }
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
  return readAheadValid_ && memory == readAhead_.memory && location >= readAhead_.first && location <= readAhead_.last;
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

void dATCmd::startPhonebookSession(bool freshLink) {
  // The handset, or another program on the line, may have changed the
  // phonebook and the character set since the last session; a link this
  // session brought up has just been told the set.
  forgetReads();
  charsetUnchecked_ = !freshLink;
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
  PhonebookCommand command =
      BuildCpbwCommand(record->location, record->number, record->numberType, name, writableCharsets(), nameLimit_);
  if (!command.charset) return refuseName(u"No character set the phone offers carries the name; not written\n");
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
  if (!utf8)
    sets &= ~PCS_UTF8;
  else
    sets &= ~PCS_UCS2;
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
  return !profile_->Ucs2Active && charsetsKnown_ && (offeredCharsets_ & PCS_8859_1) && !(offeredCharsets_ & PCS_UCS2);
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

// ---------------------------------------------------------------------------
// Answers (reader thread, under the lock)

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
    case CpbrLine::NotEntry: dTrace(0, u"+CPBR line that is not an entry; ignored\n"); return;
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
    const bool repeated =
        slot >= 0 && static_cast<size_t>(slot) < rangeSeen_.size() && rangeSeen_[static_cast<size_t>(slot)];
    if (count >= list->last - list->first + 1 || repeated) {
      endAnswerThatRepeats();
      return;
    }
    if (slot >= 0 && static_cast<size_t>(slot) < rangeSeen_.size()) rangeSeen_[static_cast<size_t>(slot)] = true;
    rec = NewRecord<PhonebookRecord>();
    if (!rec) return;
    parsed.memory = list->memory;
    *rec = parsed;
    if (list->tail)
      list->tail->next = rec;
    else
      list->head = rec;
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
