// The driver commands of the AT engine: the dispatch, the operator and the
// calls. The phonebook's are in dATCmdPhonebook.cpp, the messages' in
// dATCmdMessages.cpp; the answer forms are read in AtAnswers.h.
#include <cstdio>
#include <cstring>

#include "drivers/core/AtAnswers.h"
#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/dATCmd.h"
#include "drivers/core/dATCmdShared.h"

using atcmd::CopyCut;
using atcmd::Rest;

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
// Answers (reader thread, under the lock), read by their pure functions
// (AtAnswers.h)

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
