// The message commands of the AT engine (+CMGR, +CMGL, +CMGS, +CMGD,
// +CPMS, +CSCA) and what their answers fill.
#include <cstdio>
#include <cstring>
#include <string>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/AtAnswers.h"
#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/HexText.h"
#include "drivers/core/SmsPdu.h"
#include "drivers/core/dATCmd.h"
#include "drivers/core/dATCmdShared.h"
#include "drivers/core/dDriverLog.h"
#include "drivers/core/dTrace.h"

using atcmd::CopyCut;
using atcmd::kGsmCharset;
using atcmd::kMaxLocation;
using atcmd::kUcs2Charset;
using atcmd::NewRecord;
using atcmd::Rest;

namespace {

// The cap is checked against event_.counter, which listSms sets back to 0 for each store, so a
// phone with combined storage may append this many from "ME" and again from "SM".
constexpr int kMaxListed = 1000;  // messages one list may append

}  // namespace

// The record's index picks the message. The answer comes in on the reader thread: onCmgr keeps the
// header, then onPduLine fills this record through target_.
DriverResult dATCmd::readSms(SmsRecord* record) {
  if (!record) return RES_ERROR;
  if (record->index < 0 || record->index > kMaxLocation) return RES_ERROR;
  // onPduLine stores a text-mode body as UCS-2, so the phone has to be asked for that character
  // set before the read.
  if (textModeForced()) ensureCharset(kUcs2Charset);
  Target t;
  t.sms = record;
  setTarget(t);
  char arg[16];
  // The index is padded to three digits: 7 goes out as "=007".
  std::snprintf(arg, sizeof arg, "=%03d", record->index);
  return sendCommand(AT_CMGR, false, arg);
}

// Waits up to 3990 ms for the prompt after an AT+CMGS head. A final answer, an abort or a lost
// connection ends the wait early; the senders give up the message when this returns false.
bool dATCmd::waitForPrompt() {
  std::unique_lock<std::mutex> lock(mutex_);
  platform::Clock::WaitFor(lock, cv_, 3990,
                           [&] { return promptSeen_ || final_ || abort_.load() || !connected_.load(); });
  // A prompt followed by an error final still counts as a failure, as the phone no longer takes
  // the body.
  bool ok = promptSeen_ && !(final_ && result_ != RES_OK);
  if (!ok) waiting_ = false;
  // Only a wait that ended with neither prompt nor final needs the ESC; after a final the phone
  // has closed the command itself. The flag is worked out under the lock, and the write comes
  // after it is released so the reader thread is not held up.
  bool cancel = !promptSeen_ && !final_;
  lock.unlock();
  if (cancel) writeBytes("\x1B", 1);  // leave a prompt the phone may still open
  return ok;
}

DriverResult dATCmd::sendSms(SmsRecord* record) {
  if (!record) return RES_SMS_FAILED;
  // Ends the caller's number inside its buffer, because the check below and the senders read it as
  // a C string.
  record->destination[kSmsNumberBytes - 1] = 0;
  if (!IsDialString(record->destination, "*#", 20)) return RES_SMS_FAILED;
  // textLength counts bytes. sendSmsText copies that many without a check of its own, so a bad
  // length has to stop here.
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
    // An odd last byte is dropped: 7 bytes copy as 6, three units. Ucs2ToHex gets no length, so
    // the zeroed spare unit behind the text ends it.
    std::memcpy(units, record->text, static_cast<size_t>(record->textLength) & ~1u);
    char hex[kSmsTextBytes * 2 + 1];
    body = std::string(hex, Ucs2ToHex(units, hex, sizeof hex));
  } else {
    // Ctrl-Z would end the message and ESC cancel it.
    for (int i = 0; i < record->textLength; ++i)
      if (record->text[i] == 0x1A || record->text[i] == 0x1B) return RES_SMS_FAILED;
    body.assign(reinterpret_cast<const char*>(record->text), static_cast<size_t>(record->textLength));
  }
  // A phone forced to text mode stays in it; the others are switched over for this one message and
  // back to PDU mode below.
  bool toggle = !textModeForced();
  if (toggle && sendCommand(AT_CMGF, false, "=1") != RES_OK) return RES_SMS_FAILED;
  // This stands when the head, the prompt or the body fails; once the body is out, the phone's
  // final decides between sent and failed.
  DriverResult result = RES_WRITE_FAILED;
  // A UCS-2 body is hex, which a phone in another character set would take as literal text, so
  // that switch must succeed. A plain message goes out even if its switch fails.
  if (ensureCharset(record->ucs2 ? kUcs2Charset : kGsmCharset) || !record->ucs2) {
    std::string head = std::string("AT+CMGS=\"") + record->destination + "\"\r";
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The head goes out through send() and not sendCommand(), so the running command is recorded
      // by hand.
      commandIndex_ = AT_CMGS;
    }
    if (send(head.data(), head.size()) && waitForPrompt()) {
      body += '\x1A';
      if (send(body.data(), body.size())) result = WaitForResponse(100) == RES_OK ? RES_SMS_SENT : RES_SMS_FAILED;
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
    // The cache is filled by a successful readServiceCentre or writeServiceCentre, so the phone is
    // asked only while it is empty.
    if (cachedSmsc_[0]) {
      std::memcpy(record->settings.serviceCentre, cachedSmsc_, sizeof cachedSmsc_);
    } else {
      SmsSettingsRecord own{};
      DriverResult r = readServiceCentre(&own);
      // A plain RES_ERROR does not stop the send: the message goes on with the service centre the
      // record already holds. Any other failure ends it.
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
  // Two digits for each byte and two bytes over: TextToHex is told of one less than the size, and
  // the Ctrl-Z later written at hexLength still fits.
  char hex[kMaxPduBytes * 2 + 2];
  size_t hexLength = TextToHex(pdu, static_cast<size_t>(total), hex, sizeof hex - 1);
  static const char kPduHead[] = "\n$$Outgoing PDU[";
  static const char kPduTail[] = "]$$\n";
  dDriverLogAppend(kPduHead, sizeof kPduHead - 1);
  dDriverLogAppend(hex, hexLength);
  dDriverLogAppend(kPduTail, sizeof kPduTail - 1);
  char head[32];
  // The announced length leaves out the service-centre field: a 28-byte PDU with 8 bytes of it is
  // announced as 20, though 56 hex digits follow.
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
  // Room for 2002 lines, set before the command goes out and again before the retry.
  expectAnswer(2 * kMaxListed + 2, kListLineBytes);
  DriverResult r = sendCommand(AT_CMGL, false, text ? "=\"ALL\"" : "=4");
  // In PDU mode "=4" asks for all messages and "=1" only for received ones already read, so the
  // second try may list fewer. Both append to the same list.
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
        // Events for the second store count from 1 again, while its records are appended behind
        // the first store's.
        event_.counter = 0;
      }
      setTarget(store);
      DriverResult r = sendCommand(AT_CPMS, false, arg);
      if (r == RES_OK) r = listOneStore(list);
      // RES_OK beats RES_EMPTY, which beats an earlier error: an error from "ME" and RES_EMPTY
      // from "SM" give RES_EMPTY, and RES_OK followed by an error stays RES_OK.
      if (!any || r == RES_OK || (r == RES_EMPTY && best != RES_OK)) best = r;
      any = true;
      // An abort or a lost connection ends the listing at once, even if the first store was read
      // well.
      if (r == RES_ABORTED || r == RES_NOT_CONNECTED) return r;
    }
    return best;
  }
  setTarget(store);
  // A refusal is not an error: the list then comes from the store the phone has selected.
  // deleteSms uses the flag to select "MT" again before it trusts an index.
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
      // With an empty target onCpms ignores the answer, so a delete raises no EV_SMS_STORE.
      setTarget(Target{});
      if (sendCommand(AT_CPMS, false, store) != RES_OK) continue;
      DriverResult r = sendCommand(AT_CMGD, false, arg);
      // One successful delete settles the result; otherwise the last failure is returned, or
      // RES_ERROR if neither store could be selected.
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
  // Paired with switchCharset(1) at the end; a return added between the two would leave the
  // character set switched.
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
  // Only a number the phone accepted reaches the cache, from where sendSmsPdu takes it without
  // asking the phone.
  if (r == RES_OK) std::memcpy(cachedSmsc_, settings->serviceCentre, sizeof cachedSmsc_);
  switchCharset(1);
  return r;
}

// ---------------------------------------------------------------------------
// Answers (reader thread, under the lock). The headers, PDU lines and the
// message-service answers are read by their pure functions (AtAnswers.h);
// here they only reach the running command's record or an event.

void dATCmd::onCmgl(dFieldScanner& s) {
  SmsList* list = target_.smsList;
  if (!list || abort_.load()) return;
  if (event_.counter >= kMaxListed) return;
  if (pduPending_) keepListTailUnreadable();  // the header before had no PDU line
  // The record joins the list before its PDU line arrives; onPduLine then fills whatever is at the
  // tail.
  SmsRecord* rec = NewRecord<SmsRecord>();
  if (!rec) return;
  if (list->tail)
    list->tail->next = rec;
  else
    list->head = rec;
  list->tail = rec;
  const MessageHeader header = ParseCmgl(Rest(s), textModeForced());
  rec->index = header.index;
  messageState_ = header.state;
  CopyCut(rec->otherParty, sizeof rec->otherParty, header.otherParty);
  // Kept in hex digits: a header length of 20 is stored as 40, and onPduLine halves it again.
  expectedPduLength_ = header.pduLength * 2;
  SmsStateToFlags(messageState_, *rec);
  headerSeen_ = true;
  pduPending_ = true;
}

void dATCmd::onCmgr(dFieldScanner& s) {
  const MessageHeader header = ParseCmgr(Rest(s), textModeForced());
  messageState_ = header.state;
  // Kept aside because onPduLine clears the record before filling it, and in text mode the number
  // comes only from the header.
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
  // Unreadable messages count too, both in the events and toward kMaxListed.
  ++event_.counter;
  queueEvent(event_);
}

void dATCmd::onPduLine(const char* line, size_t length) {
  // Only the first line after a header is taken; without a pending header the line is dropped.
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
      // The length is cut to the maximum and made even, so no half unit is counted: 7 bytes give
      // 6.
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
      // A single read that fails hands back a record empty but for its index, so nothing half
      // decoded remains.
      int index = rec->index;
      *rec = SmsRecord{};
      rec->index = index;
    }
    return;
  }
  // Only a list reports each message by event; a single read hands its result over in the caller's
  // record.
  if (commandIndex_ == AT_CMGL) {
    event_.code = EV_SMS_LIST;
    event_.flags = EVF_COUNTER;
    ++event_.counter;
    queueEvent(event_);
  }
}

void dATCmd::onCsca(dFieldScanner& s) {
  SmsSettingsRecord* st = target_.settings;
  if (!st) return;
  if (auto number = ParseCsca(Rest(s))) CopyCut(st->serviceCentre, sizeof st->serviceCentre, *number);
}

void dATCmd::onCpms(dFieldScanner& s) {
  // Only listSms asks for the count; the total is queued before the list command is sent, so it
  // precedes the message events.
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
  // A separate event, because this notice can come while a command runs and must not overwrite the
  // code and counter in event_.
  DriverEvent e{};
  e.code = EV_NEW_SMS;
  e.memory = memoryCode(message->store.c_str());
  // Here the counter carries the new message's index in its store, not a running count.
  e.counter = message->index;
  e.flags = EVF_UNSOLICITED | EVF_MEMORY | EVF_COUNTER;
  queueEvent(e);
}
