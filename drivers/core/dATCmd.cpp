// The AT engine itself: line assembly and classification, sending and
// waiting, initialisation, character sets. The commands are in
// dATCmdCommands.cpp, dATCmdPhonebook.cpp and dATCmdMessages.cpp; the
// answer forms are read in AtAnswers.h.
#include "drivers/core/dATCmd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/AtAnswers.h"
#include "drivers/core/FinalResult.h"
#include "drivers/core/HexText.h"
#include "drivers/core/dATCmdShared.h"
#include "drivers/core/dDriverLog.h"
#include "drivers/core/dRegKey.h"
#include "drivers/core/dTrace.h"
#include "drivers/core/dTransport.h"
#include "platform/core/SerialPort.h"
#include "platform/core/SystemSound.h"

using atcmd::kGsmCharset;

const char* const kAtCommandTable[AT_COMMAND_COUNT] = {
    "+CPBR", "+CPBW", "+CPBS", "+CMGL", "+CMGR", "+CMGS", "+CMGW", "+CMGD", "+CNMI", "+CSCA",
    "+CBC",  "+CSQ",  "+CPAS", "+COPS", "+CREG", "+CSTA", "+CGMI", "+CGMM", "+CGMR", "+CGSN",
    "+CSCS", "+CIMI", "+CPMS", "+CMGF", "+CMEC", "+CKPD", "+CMTI", "+CLIP", "+CLCK",
};

namespace {

// The first "AT" goes out byte by byte until an IrCOMM, IrDA or plain
// Bluetooth link has been seen (only the Tactel stack needs it).
std::atomic<bool> g_splitWakeUp{true};

constexpr const char16_t* kDorsanKey = u"SOFTWARE\\Kelto\\Dorsan";

uint32_t ReadDorsanDword(const char16_t* name, uint32_t fallback) {
  uint32_t value = fallback;
  dRegKey key(kDorsanKey);
  key.getDword(name, &value);
  return value;
}

bool Equals(const char* line, size_t length, const char* word) {
  return std::strlen(word) == length && std::memcmp(line, word, length) == 0;
}

CallEnd CallEndOf(FinalKind kind) {
  switch (kind) {
    case FinalKind::NoCarrier: return CALL_END_NO_CARRIER;
    case FinalKind::Error: return CALL_END_ERROR;
    case FinalKind::NoDialtone: return CALL_END_NO_DIALTONE;
    case FinalKind::Busy: return CALL_END_BUSY;
    case FinalKind::NoAnswer: return CALL_END_NO_ANSWER;
    case FinalKind::CmeError:
    case FinalKind::CmsError: return CALL_END_PHONE_ERROR;
    default: return CALL_END_NONE;
  }
}

}  // namespace

void dATCmd::resetProcessState() { g_splitWakeUp = true; }

dATCmd::dATCmd(PhoneProfile* profile) : dCmdEngine(profile) {
  if (profile_ && !profile_->StatusValid) profile_->Ucs2Supported = 0;
}

dATCmd::~dATCmd() { dropReadAhead(); }

int dATCmd::attachTransport(dTransport* transport) {
  if (!transport) return 0;
  transport_ = transport;
  // The driver object stops the transport's reader before it deletes this engine.
  transport_->setByteCallback([this](uint8_t b) { putByte(b); });
  transport_->setLinkLostCallback([this] { onLinkLost(); });
  return 1;
}

void dATCmd::onLinkLost() {
  // Nothing more goes out on the line, and the waiting command ends at once
  // as not connected: the caller tells a dead link from a slow phone. The
  // loss is told before the wait ends.
  connected_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callState_ != 0) {
      callState_ = 0;
      callCommand_ = -1;
      callEvent(0, CALL_END_NONE);
    }
  }
  raiseQueuedEvents();
  DriverEvent e{};
  e.code = EV_LINK_CLOSED;
  e.flags = EVF_UNSOLICITED;
  onNotify(e);
  std::lock_guard<std::mutex> lock(mutex_);
  cv_.notify_all();
}

// ---------------------------------------------------------------------------
// Line assembly and classification

void dATCmd::putByte(uint8_t byte) {
  bool line = false;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool finalBefore = final_, promptBefore = promptSeen_;
    ++bytesIn_;
    if (discardingLine_) {
      // The rest of a line too long to hold is dropped up to its end, never
      // read as a line of its own.
      if (byte == '\n') discardingLine_ = false;
      return;
    }
    line_[linePos_++] = static_cast<char>(byte);
    if (linePos_ >= sizeof line_ && byte != '\n') {
      linePos_ = 0;
      discardingLine_ = true;
      // The waiting command's answer lost a line: it is no clean answer. A
      // raw command's reader still sees its head, never parsed.
      if (waiting_) answerCut_ = true;
      appendReply(line_, sizeof line_);
      if (RawLineHook hook = lineHook_.load()) hook(line_, static_cast<int32_t>(sizeof line_));
      dTrace(0, u"Answer line longer than the line buffer; dropped\n");
      return;
    }
    if (byte == '\n') {
      size_t end = linePos_ - 1;
      if (end > 0 && line_[end - 1] == '\r') --end;
      if (end > 0) {
        line_[end] = 0;
        onLine(line_, end);
        line = true;
      }
      linePos_ = 0;
    } else if (byte == ' ' && linePos_ == 2 && line_[0] == '>') {
      // The SMS prompt "> " has no line end.
      line_[1] = 0;
      onLine(line_, 1);
      linePos_ = 0;
      line = true;
    }
    // A command's wait ends with its final response or the prompt; the
    // lines before it only move the wait's silence on. Resynchronising
    // counts every line.
    wake = line && (final_ != finalBefore || promptSeen_ != promptBefore || discardFinals_);
  }
  // Waits look at whole lines only: a byte inside a line wakes nobody.
  if (!line) return;
  raiseQueuedEvents();
  if (wake) cv_.notify_all();
}

void dATCmd::queueEvent(const DriverEvent& event, const char* text) {
  if (queuedCount_ >= static_cast<int>(sizeof queued_ / sizeof queued_[0])) return;
  QueuedEvent& q = queued_[queuedCount_++];
  q.event = event;
  q.text[0] = 0;
  if (text) {
    std::snprintf(q.text, sizeof q.text, "%s", text);
    q.event.data = 0;  // set to the copy when raised
  }
}

void dATCmd::raiseQueuedEvents() {
  QueuedEvent local[8];
  int count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count = queuedCount_;
    for (int i = 0; i < count; ++i) local[i] = queued_[i];
    queuedCount_ = 0;
  }
  for (int i = 0; i < count; ++i) {
    if (local[i].event.code == EV_CALLER_ID) local[i].event.data = reinterpret_cast<uintptr_t>(local[i].text);
    onNotify(local[i].event);
  }
}

void dATCmd::callEvent(int connected, CallEnd why, int phoneError) {
  DriverEvent e{};
  e.code = EV_CALL_STATE;
  e.flags = EVF_UNSOLICITED | EVF_DATA;
  e.data = static_cast<uintptr_t>(connected);
  e.counter = why;
  e.total = phoneError;
  queueEvent(e);
}

void dATCmd::appendReply(const char* line, size_t length) {
  if (!reply_ || replySize_ == 0) return;
  size_t used = std::strlen(reply_);
  for (size_t i = 0; i < length && used + 2 < replySize_; ++i) reply_[used++] = line[i];
  if (used + 1 < replySize_) reply_[used++] = '\n';
  reply_[used] = 0;
}

void dATCmd::onLine(char* line, size_t length) {
  noteActivity();
  dDriverLogAppend(line, length);
  bool handled = false;
  const FinalResult final = ClassifyFinal(std::string_view(line, length));

  if (Equals(line, length, "RING")) handled = true;

  if (!handled && callState_ != 0 && final.kind != FinalKind::None) {
    const bool dialling = callCommand_ == CMD_DIAL && callState_ == 1 && !discardFinals_;
    const bool callEnds = final.kind == FinalKind::NoCarrier || final.kind == FinalKind::Busy ||
                          final.kind == FinalKind::NoAnswer || final.kind == FinalKind::NoDialtone;
    if (dialling && dialWaits_) {
      // The dial's own answer, while the dial waits: OK when the phone
      // placed the call, else why it did not.
      final_ = true;
      phoneError_ = final.code;
      if (final.kind == FinalKind::Ok) {
        result_ = RES_OK;
        callState_ = 2;
        callEvent(1, CALL_END_NONE);
      } else {
        result_ = RES_ERROR;
        callEnd_ = CallEndOf(final.kind);
        callState_ = 0;
        callCommand_ = -1;
      }
      handled = true;
    } else if (dialling && !waiting_ && final.kind == FinalKind::Ok) {
      // The dial's answer of a phone that kept the line: connected.
      callState_ = 2;
      callEvent(1, CALL_END_NONE);
      handled = true;
    } else if (callEnds || (dialling && !waiting_)) {
      // The call ended or the dial's late answer refused it: the other end
      // hung up, was busy or did not answer, or the network would not.
      callState_ = 0;
      callCommand_ = -1;
      callEvent(0, CallEndOf(final.kind), final.code);
      handled = true;
    }
  }

  if (!handled) {
    if (Equals(line, length, ">")) {
      promptSeen_ = true;
      dTrace(0, u"Response from Phone: \">\"\n");
      handled = true;
    } else if (final.kind == FinalKind::Ok || final.kind == FinalKind::Error || final.kind == FinalKind::CmeError ||
               final.kind == FinalKind::CmsError) {
      const bool ok = final.kind == FinalKind::Ok;
      handled = true;
      if (!waiting_ || discardFinals_) {
        // Nobody waits for it: the late answer of a command given up, or
        // the answer of a command that does not wait. Taking it would make
        // it the answer of the next command.
        dTrace(0, u"Stray final response dropped\n");
        if (discardFinals_) ++droppedFinals_;
      } else {
        dTrace(0, ok ? u"Response from Phone: \"OK\"\n" : u"Response from Phone: \"ERROR\"\n");
        if (ok && commandIndex_ == AT_CMGL && pduPending_) keepListTailUnreadable();
        if (ok && commandIndex_ == AT_CMGR && headerSeen_ && (pduPending_ || pduFailed_)) {
          result_ = RES_ERROR;  // a message that could not be read is no success
          if (SmsRecord* rec = target_.sms) {
            int index = rec->index;
            *rec = SmsRecord{};
            rec->index = index;
          }
        } else if (ok && commandIndex_ == AT_CMGL && pduFailed_ && !(target_.smsList && target_.smsList->head)) {
          result_ = RES_ERROR;
        } else if (ok && answerCut_ && commandIndex_ >= 0) {
          // A line of the answer was lost. A typed command's answer is only
          // shown, and shown cut.
          result_ = RES_ERROR;
        } else if (ok) {
          if ((commandIndex_ == AT_CMGL || commandIndex_ == AT_CMGR) && !headerSeen_)
            result_ = RES_EMPTY;
          else if (commandIndex_ == AT_CPBR && !entrySeen_)
            result_ = RES_NO_ENTRY;
          else
            result_ = RES_OK;
        } else {
          result_ = RES_ERROR;
        }
        headerSeen_ = false;
        rangeAnswer_ = false;  // only the test command's own answer is a range
        phoneError_ = final.code;
        final_ = true;
      }
    }
  }

  appendReply(line, length);
  if (RawLineHook hook = lineHook_.load()) {
    if (hook(line, static_cast<int32_t>(length)) == 0) handled = true;
  }
  if (handled) return;

  // Vendor commands (indexes past the table) carry data lines of their own.
  if (headerSeen_ && (commandIndex_ == AT_CMGL || commandIndex_ == AT_CMGR || commandIndex_ >= AT_COMMAND_COUNT) &&
      waiting_ &&
      HexValue(line[0]) >= 0) {
    onPduLine(line, length);
    return;
  }

  const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
  if (!colon) return;
  size_t nameLength = static_cast<size_t>(colon - line);
  int index = matchResponse(line, nameLength);
  if (index < 0) return;
  // Only the waiting command's own answers may fill its record; the
  // unsolicited reports carry their own data.
  bool unsolicited = index == AT_CMTI || index == AT_CLIP;
  if (!unsolicited && (!waiting_ || (index != commandIndex_ && index != alsoIndex_))) return;
  dFieldScanner scanner(colon + 1, length - nameLength - 1);
  scanner.skipBlanks();
  currentScanner_ = &scanner;
  dispatchResponse(index);
  currentScanner_ = nullptr;
}

int dATCmd::matchResponse(const char* name, size_t length) {
  for (int i = 0; i < AT_COMMAND_COUNT; ++i)
    if (Equals(name, length, kAtCommandTable[i])) return i;
  return -1;
}

void dATCmd::dispatchResponse(int tableIndex) { parseResponse(tableIndex); }

void dATCmd::parseResponse(int tableIndex) {
  if (!currentScanner_) return;
  dFieldScanner& s = *currentScanner_;
  switch (tableIndex) {
    case AT_CPBR: onCpbr(s); break;
    case AT_CPBS: onCpbs(s); break;
    case AT_CMGL: onCmgl(s); break;
    case AT_CMGR: onCmgr(s); break;
    case AT_CSCA: onCsca(s); break;
    case AT_CSQ: onCsq(s); break;
    case AT_COPS: onCops(s); break;
    case AT_CREG: onCreg(s); break;
    case AT_CPMS: onCpms(s); break;
    case AT_CMTI: onCmti(s); break;
    case AT_CLIP: onClip(s); break;
    case AT_CSCS:
      // The test command's list; the read command names one set alone.
      if (IsCharsetList(s.text() + s.position(), s.length() - s.position())) {
        offeredCharsets_ = ParseCharsetList(s.text() + s.position(), s.length() - s.position());
        charsetsKnown_ = offeredCharsets_ != 0;
      } else if (auto name = ParseCscsRead(atcmd::Rest(s))) {
        reportedCharset_ = "=\"" + *name + "\"";
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Sending and waiting

bool dATCmd::writeBytes(const char* bytes, size_t length) {
  // Whatever else the phone is told may change what it would answer.
  if (!fillingReadAhead_) dropReadAhead();
  return transport_ && connected_.load() && transport_->write(reinterpret_cast<const uint8_t*>(bytes), length);
}

bool dATCmd::send(const char* bytes, size_t length) {
  // An aborted operation sends nothing more, whichever line it was at.
  if (abort_.load()) return false;
  if (resyncNeeded_) resynchronise();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    final_ = false;
    result_ = RES_PENDING;
    promptSeen_ = false;
    pduPending_ = false;
    pduFailed_ = false;
    answerCut_ = false;
    answerRepeated_ = false;
    waiting_ = true;
  }
  if (writeBytes(bytes, length)) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_ = false;
  return false;
}

void dATCmd::expectAnswer(int lines, size_t lineBytes) {
  answerLines_ = lines;
  answerLineBytes_ = lineBytes;
}

uint64_t dATCmd::answerTimeMs(int tenths) const {
  int lines = answerLines_ > 0 ? answerLines_ : kDefaultAnswerLines;
  size_t lineBytes = answerLines_ > 0 ? answerLineBytes_ : sizeof line_;
  // A link without a speed of its own (USB, Bluetooth) is taken as slow.
  int baud = profile_ ? ProfileBaudRate(*profile_) : 0;
  if (baud <= 0) baud = 9600;
  // Ten bits a byte on the line, and the phone's own time for each line
  // (a SIM is read slowly), twice over.
  uint64_t perLine = kLineWorkMs + (static_cast<uint64_t>(lineBytes) * 10 * 1000 + baud - 1) / static_cast<uint64_t>(baud);
  return static_cast<uint64_t>(tenths) * 100 + 2 * static_cast<uint64_t>(lines) * perLine;
}

void dATCmd::noteActivity() {
  ++activity_;
  activityAt_ = std::chrono::steady_clock::now();
}

DriverResult dATCmd::WaitForResponse(int tenths) {
  std::unique_lock<std::mutex> lock(mutex_);
  bool timedOut = false;
  const auto started = std::chrono::steady_clock::now();
  const auto allowed = platform::Clock::RealTimeout(static_cast<uint64_t>(tenths) * 100);
  // However steadily lines come, the answer ends within its time: a phone
  // or adapter that streams lines without a final response is given up.
  const auto end = platform::Clock::TimeoutDeadline(answerTimeMs(tenths));
  endlessAnswer_ = false;
  answerLines_ = 0;
  answerLineBytes_ = 0;
  for (;;) {
    // Every line restarts the allowed silence.
    const auto silence = std::max(started, activityAt_) + allowed;
    if (platform::Clock::WaitUntil(lock, cv_, silence < end ? silence : end,
                                   [&] { return final_ || !connected_.load() || abort_.load(); }))
      break;
    // The lines that came meanwhile moved the silence on.
    const auto moved = std::max(started, activityAt_) + allowed;
    if (moved != silence && std::chrono::steady_clock::now() < end) continue;
    timedOut = true;
    // Lines kept coming up to the answer's own bound: it does not end.
    endlessAnswer_ = !(moved < end);
    break;
  }
  const bool repeated = answerRepeated_;
  int result = result_;
  if (!final_) {
    if (timedOut) {
      result = RES_TIMEOUT;
      resyncNeeded_ = true;
      if (givenUp_ < 8) ++givenUp_;
    } else if (abort_.load()) {
      result = RES_ABORTED;
      // The phone still answers the command: the line is brought in step
      // before the next one, as after a time-out.
      resyncNeeded_ = true;
      if (givenUp_ < 8) ++givenUp_;
    } else {
      result = RES_NOT_CONNECTED;
    }
    result_ = result;
  }
  waiting_ = false;
  reply_ = nullptr;
  replySize_ = 0;
  target_ = Target{};
  alsoIndex_ = -1;
  rangeMode_ = false;
  const bool endless = endlessAnswer_ || repeated;
  lock.unlock();
  if (timedOut) {
    static const char kTimeout[] = "\r\ndATCmd::WaitForResponse - time out!\r\n";
    dDriverLogAppend(kTimeout, sizeof kTimeout - 1);
  }
  // The phone that was brought up stopped answering in time: said with
  // the port, so that the user hears why the operation failed.
  if (endless) noteCommandFailure("the phone's answer does not end");
  else if (timedOut) noteCommandFailure("the phone answers too slowly");
  return static_cast<DriverResult>(result);
}

void dATCmd::endAnswerThatRepeats() {
  answerRepeated_ = true;
  result_ = RES_TIMEOUT;
  final_ = true;
  // Its final response, if one still comes, answers nothing.
  waiting_ = false;
  // The rest of the answer still comes: it is dropped before the next
  // command goes out.
  resyncNeeded_ = true;
  if (givenUp_ < 8) ++givenUp_;
  cv_.notify_all();
}

bool dATCmd::answerRepeated() {
  std::lock_guard<std::mutex> lock(mutex_);
  return answerRepeated_;
}

void dATCmd::noteCommandFailure(const char* why) {
  // During the initialisation its own words say more.
  if (!linkReady_ || !transport_ || !profile_) return;
  platform::NoteLinkFailure(platform::Utf16ToUtf8(ProfilePort(*profile_)), why);
}

// After a time-out the phone may still answer the command given up. AT
// phones work one command line at a time, so that answer comes before the
// answer to a probe: send "AT" and drop final responses until the probe's
// (one more than the commands given up) or, when fewer come, until the line
// has been quiet for a moment.
void dATCmd::resynchronise() {
  int expected;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected = givenUp_ + 1;
    givenUp_ = 0;
    resyncNeeded_ = false;
    discardFinals_ = true;
    droppedFinals_ = 0;
    waiting_ = true;
  }
  static const char kProbe[] = "AT\r\n";
  if (writeBytes(kProbe, sizeof kProbe - 1)) {
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t seen = activity_;
    // Lines that never stop (an answer that repeats itself) are given up
    // as a command's answer is.
    const auto end = platform::Clock::TimeoutDeadline(answerTimeMs(50));
    while (connected_.load() && !abort_.load() && droppedFinals_ < expected) {
      // As long as a command's wait for the first answer, then a short quiet.
      auto wait = platform::Clock::TimeoutDeadline(droppedFinals_ == 0 ? 5000 : 300);
      bool woke = platform::Clock::WaitUntil(lock, cv_, wait < end ? wait : end, [&] {
        return activity_ != seen || abort_.load() || droppedFinals_ >= expected;
      });
      if (!woke) break;
      seen = activity_;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  discardFinals_ = false;
  waiting_ = false;
}

DriverResult dATCmd::sendCommand(int tableIndex, bool noWait, const char* argument) {
  if (!connected_.load() || abort_.load()) {
    expectAnswer(0, 0);
    return connected_.load() ? RES_ABORTED : RES_NOT_CONNECTED;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commandIndex_ = tableIndex;
  }
  if (tableIndex == AT_CPBS && profile_ && profile_->FirstCpbsDelay) {
    // Some phones refuse +CPBS for a few seconds after they woke up: the
    // model list gives the Nokia 6210, 6310i, 7110, 8310 and 6610 two.
    uint64_t elapsed = platform::Clock::TickCount64() - firstAtTick_;
    uint64_t delay = static_cast<uint64_t>(profile_->FirstCpbsDelay) * 1000;
    if (elapsed < delay && !pause(delay - elapsed)) return abort_.load() ? RES_ABORTED : RES_NOT_CONNECTED;
  }
  std::string text = "AT";
  text += kAtCommandTable[tableIndex];
  if (rawArgLength_ > 0) {
    text.append(argument, static_cast<size_t>(rawArgLength_));
  } else if (argument) {
    text += argument;
  }
  rawArgLength_ = 0;
  text += "\r\n";
  const bool sent = send(text.data(), text.size());
  if (!sent || noWait) {
    expectAnswer(0, 0);
    return sent ? RES_OK : RES_WRITE_FAILED;
  }
  return WaitForResponse(tableIndex == AT_CPBR || tableIndex == AT_CMGL ? 100 : 50);
}

DriverResult dATCmd::sendRaw(const char* text, char* reply, size_t replySize) {
  if (!connected_.load()) return RES_NOT_CONNECTED;
  if (abort_.load()) return RES_ABORTED;
  // One command line: nothing in the text may end it, edit it (a phone
  // takes the backspace and other control bytes before it parses) or
  // start another.
  for (const char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return RES_WRITE_FAILED;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commandIndex_ = -1;
    reply_ = reply && replySize ? reply : nullptr;
    replySize_ = reply_ ? replySize : 0;
    if (reply_) reply_[0] = 0;
  }
  std::string line = std::string(text) + "\r\n";
  bool wait = reply_ != nullptr;
  if (!send(line.data(), line.size())) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = nullptr;
    return RES_WRITE_FAILED;
  }
  if (!wait) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = false;
    return RES_OK;
  }
  // A typed command may read a whole memory.
  expectAnswer(kRawAnswerLines, sizeof line_);
  return WaitForResponse(600);
}

void dATCmd::setLineHook(RawLineHook hook) { lineHook_.store(hook); }

void dATCmd::setTarget(const Target& target) {
  std::lock_guard<std::mutex> lock(mutex_);
  target_ = target;
}

// ---------------------------------------------------------------------------
// Link

int dATCmd::connect(int quick) {
  if (!transport_) return 0;
  transport_->disconnect();
  connected_ = 0;
  DriverEvent e{};
  e.code = EV_LINK_OPENING;
  onNotify(e);
  if (!transport_->openPort()) {
    transport_->disconnect();
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    linePos_ = 0;
    discardingLine_ = false;
    offeredCharsets_ = 0;
    charsetsKnown_ = false;
    final_ = true;
    waiting_ = false;
    resyncNeeded_ = false;
    givenUp_ = 0;
    phoneCharset_.clear();
  }
  dropReadAhead();
  rangeRefused_ = false;
  textMode_ = false;  // the phone behind a new link may do PDU mode
  pduModeLost_ = false;
  lastReadMemory_ = MEM_UNKNOWN;
  for (KnownRange& range : knownRanges_) range = KnownRange{};
  connected_ = 1;
  if (init(quick)) return 1;
  e.code = EV_LINK_CLOSED;
  onNotify(e);
  transport_->disconnect();
  setAndWake(connected_, 0);
  return 0;
}

void dATCmd::disconnect() {
  if (!transport_) return;
  DriverEvent e{};
  e.code = EV_LINK_CLOSED;
  onNotify(e);
  setAndWake(connected_, 0);
  transport_->disconnect();
}

void dATCmd::abort() { setAndWake(abort_, 1); }

void dATCmd::clearAbort() { abort_ = 0; }

bool dATCmd::pause(uint64_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !platform::Clock::WaitUntil(lock, cv_, platform::Clock::TimeoutDeadline(ms),
                                     [&] { return abort_.load() || !connected_.load(); });
}

void dATCmd::setAndWake(std::atomic<int>& flag, int value) {
  // Under the wait's mutex: the change cannot fall between a waiter's check
  // and its block, where the wake-up would be lost and the wait run to its
  // whole silence.
  std::lock_guard<std::mutex> lock(mutex_);
  flag = value;
  cv_.notify_all();
}

DriverResult dATCmd::execute(DriverCommand command, PhoneRequest* request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    phoneError_ = 0;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    callEnd_ = CALL_END_NONE;
  }
  DriverResult r = runCommand(command, request);
  if (request) {
    std::lock_guard<std::mutex> lock(mutex_);
    request->phoneError = r == RES_OK ? 0 : phoneError_;
    request->callEnd = r == RES_OK ? CALL_END_NONE : callEnd_;
  }
  return r;
}

int dATCmd::testLink() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commandIndex_ = -1;
    callCommand_ = -1;
  }
  dTrace(0, u"Test connection, Send AT...\n");
  static const char kAt[] = "AT\r\n";
  DriverResult r = send(kAt, sizeof kAt - 1) ? WaitForResponse(20) : RES_WRITE_FAILED;
  if (r != RES_OK) {
    dTrace(0, u"No connection, need reconnect...\n");
    return 0;
  }
  return 1;
}

bool dATCmd::init(int quick) {
  linkReady_ = false;
  DriverEvent e{};
  e.code = EV_LINK_INIT;
  onNotify(e);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commandIndex_ = -1;
    callCommand_ = -1;
    cachedSmsc_[0] = 0;
  }
  if (profile_->PhonebookBinary) {
    const char zero = 0;
    writeBytes(&zero, 1);
    if (!pause(500)) return false;
  }
  dTrace(0, u"\nSending First AT...\n");
  int type = profile_->ConnectionType;
  if (type == CONNECTION_IRCOMM || type == CONNECTION_IRDA_SOCKETS) g_splitWakeUp = false;
  bool tactel = false;
  if (type == CONNECTION_BLUETOOTH) {
    uint32_t v = 0;
    tactel = dRegKey::exists(u"SOFTWARE\\Drivers\\Tactel") &&
             dRegKey(u"SOFTWARE\\Drivers\\Tactel").getDword(u"Bluetooth", &v);
    if (!tactel) g_splitWakeUp = false;
  }
  static const char kAt[] = "AT\r\n";
  DriverResult first = RES_WRITE_FAILED;
  uint64_t bytesBefore = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bytesBefore = bytesIn_;
  }
  initSettings_.read = false;
  if (!(g_splitWakeUp && tactel)) {
    // A plain "AT" first: cable, USB and most Bluetooth phones answer it at
    // once. Only while the split wake-up may still be needed is the wait
    // for it short, with the split form as the fall-back. The registry is
    // read while the phone answers, not between commands.
    if (send(kAt, sizeof kAt - 1)) {
      readInitSettings();
      first = WaitForResponse(g_splitWakeUp ? 10 : 50);
    }
    if (first != RES_OK && g_splitWakeUp && connected_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      resyncNeeded_ = false;  // the wake-up below brings the line in step
      givenUp_ = 0;
    }
  }
  if (first != RES_OK && g_splitWakeUp && connected_.load() && !abort_.load()) {
    // The Tactel Bluetooth stack loses the first bytes after the link opens.
    dTrace(0, u"\nSplit it\n");
    if (pause(200) && send("A", 1) && pause(200) && writeBytes("T", 1) && pause(200) && writeBytes("\r", 1) &&
        pause(200) && writeBytes("\n", 1) && send(kAt, sizeof kAt - 1) && pause(400))
      first = send(kAt, sizeof kAt - 1) ? WaitForResponse(50) : RES_WRITE_FAILED;
    else
      first = abort_.load() ? RES_ABORTED : RES_WRITE_FAILED;
  }
  if (first != RES_OK) {
    dTrace(0, u"No Response for the First AT!\n");
    noteInitFailure(first, bytesBefore);
    return false;
  }
  platform::PlaySystemSound(platform::SystemSound::Default);
  firstAt_ = platform::Clock::Now();
  firstAtTick_ = platform::Clock::TickCount64();
  if (quick) {
    linkReady_ = true;
    return true;
  }
  if (!initSettings_.read) readInitSettings();

  setCharset();

  selectedMemory_ = MEM_UNKNOWN;
  limitsMemory_ = MEM_UNKNOWN;
  // Echo, error numbers, PDU mode and caller ids in one command line (V.250
  // takes several). A phone that refuses one of them, or such a line,
  // answers an error: each then goes alone, since each answer tells
  // something of its own.
  char line[64];
  const int n = std::snprintf(line, sizeof line, "ATE%d+CMEE=%u%s;+CLIP=1\r\n", initSettings_.echoOn ? 1 : 0,
                              initSettings_.errorLevel, profile_->SetPDUMode ? ";+CMGF=0" : "");
  dTrace(0, initSettings_.echoOn ? u"Echo On(ATE1)...\n" : u"Echo Off(ATE0)...\n");
  dTrace(0, u"Set Calling line id presentation(AT_CLIP)...\n");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bytesBefore = bytesIn_;
    commandIndex_ = -1;
  }
  const DriverResult settings = send(line, static_cast<size_t>(n)) ? WaitForResponse(50) : RES_WRITE_FAILED;
  if (settings == RES_ERROR) {
    if (!initSettingsOneByOne()) return false;
  } else if (settings != RES_OK && profile_->SetPDUMode) {
    // As PDU mode unanswered: no phone to speak to.
    noteInitFailure(settings, bytesBefore);
    return false;
  }
  if (profile_->NewMessageIndication) {
    const char* first = profile_->PreferCnmi31 ? "=3,1" : "=2,1";
    const char* other = profile_->PreferCnmi31 ? "=2,1" : "=3,1";
    // A phone that takes neither tells of no new message; the lists still show it.
    if (sendCommand(AT_CNMI, false, first) != RES_OK) (void)sendCommand(AT_CNMI, false, other);
  }
  linkReady_ = true;
  if (!phoneCharset_.empty()) ++linksBroughtUp_;
  return true;
}

bool dATCmd::initSettingsOneByOne() {
  uint64_t bytesBefore = 0;
  static const char kEchoOn[] = "ATE1\r";
  static const char kEchoOff[] = "ATE0\r";
  // Echo is a help when reading the log; the engine reads answers either way.
  if (send(initSettings_.echoOn ? kEchoOn : kEchoOff, 5)) (void)WaitForResponse(40);

  // Without a set level the phone is asked for numeric errors: only they
  // tell a full memory (+CME ERROR: 20) from any other refusal. A phone
  // without them answers ERROR and keeps its plain ERROR.
  const uint32_t level = initSettings_.errorLevel;
  char cmee[32];
  int n = std::snprintf(cmee, sizeof cmee, "AT+CMEE=%u\r\n", level);
  if (send(cmee, static_cast<size_t>(n)) && WaitForResponse(40) == RES_ERROR)
    dTrace(0, u"The phone has no +CME error numbers\n");

  if (profile_->SetPDUMode) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytesBefore = bytesIn_;
    }
    DriverResult r = sendCommand(AT_CMGF, false, "=0");
    int phoneError = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      phoneError = phoneError_;
    }
    // A phone that refuses PDU mode is spoken to in text mode on this link;
    // a SIM still busy after power-up refuses for now only.
    constexpr int kCmsSimBusy = 314;
    if (r == RES_ERROR && phoneError != kCmsSimBusy) {
      textMode_ = true;
    } else if (r == RES_ERROR) {
      dTrace(0, u"The SIM is busy; PDU mode is not known yet\n");
    } else if (r != RES_OK) {
      noteInitFailure(r, bytesBefore);
      return false;
    }
  }
  // Without caller ids a call still rings; only its number is not shown.
  (void)sendCommand(AT_CLIP, false, "=1");
  return true;
}

void dATCmd::readInitSettings() {
  dRegKey key(kDorsanKey);
  uint32_t echo = 0, level = 1;
  key.getDword(u"EchoOn", &echo);
  key.getDword(u"ErrorLevel", &level);
  initSettings_.echoOn = echo != 0;
  initSettings_.errorLevel = level > 2 ? 2 : level;
  initSettings_.unicode = unicodePhonebook();
  initSettings_.read = true;
}

void dATCmd::noteInitFailure(DriverResult r, uint64_t bytesBefore) {
  uint64_t bytes = 0;
  int phoneError = 0;
  bool endless = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes = bytesIn_ - bytesBefore;
    phoneError = phoneError_;
    endless = endlessAnswer_;
  }
  std::string why, next;
  if (r == RES_ERROR) {
    why = "the phone answers every command with an error (" +
          (phoneError ? "+CME ERROR: " + std::to_string(phoneError) : std::string("ERROR")) + ")";
    next = "Is the SIM unlocked and the phone ready? Switch it off and on, then try again.";
  } else if (r == RES_TIMEOUT && bytes == 0) {
    why = "nothing answers on this port";
    next = "Is the phone switched on and in modem mode, and is this its port?";
  } else if (r == RES_TIMEOUT && endless) {
    why = "the phone's answer does not end";
    next = "Switch the phone off and on; is another program using the port?";
  } else if (r == RES_TIMEOUT) {
    why = "what comes back is no answer of a phone (bytes without a result)";
    next = "Is this the phone's port, at the phone's baud rate? Is another program using it?";
  } else {
    return;  // a lost link or a write that failed is told by the port
  }
  platform::NoteLinkFailure(
      platform::Utf16ToUtf8(transport_ ? ProfilePort(*profile_) : platform::WStringView()), why, next);
}

// ---------------------------------------------------------------------------
// Character sets

const char* dATCmd::profileCharset() const {
  // The profile's text is sent as the whole "+CSCS" argument, so only the
  // plain form ="NAME" is taken.
  const char* cs = profile_->PhonebookCharSet;
  size_t len = strnlen(cs, sizeof profile_->PhonebookCharSet);
  if (len < 4 || len >= sizeof profile_->PhonebookCharSet || cs[0] != '=' || cs[1] != '"' || cs[len - 1] != '"')
    return nullptr;
  for (size_t i = 2; i + 1 < len; ++i) {
    char c = cs[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return nullptr;
  }
  return cs;
}

bool dATCmd::phoneInProfileCharset() const {
  const char* cs = profileCharset();
  return cs && phoneCharset_ == cs;
}

std::string dATCmd::queryCharset(DriverResult* result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reportedCharset_.clear();
  }
  setTarget(Target{});
  *result = sendCommand(AT_CSCS, false, "?");
  std::lock_guard<std::mutex> lock(mutex_);
  return *result == RES_OK ? reportedCharset_ : std::string();
}

DriverResult dATCmd::checkCharset() {
  if (!charsetUnchecked_) return RES_OK;
  charsetUnchecked_ = false;
  DriverResult r;
  std::string now = queryCharset(&r);
  if (r == RES_NOT_CONNECTED || r == RES_ABORTED) return r;
  // A phone without the read form (or that names none) cannot be checked.
  if (now.empty()) return RES_OK;
  const std::string told = phoneCharset_.empty() ? std::string(kGsmCharset) : phoneCharset_;
  if (now == told) return RES_OK;
  // Another program on the line switched it: names would be misread, and
  // written in a set the phone does not expect.
  dTrace(0, u"The phone's character set was changed behind the driver; selected again\n");
  phoneCharset_ = now;
  if (profile_->Ucs2Active) ensureCharset(profileCharset());
  else ensureCharset(told.c_str());
  now = queryCharset(&r);
  if (r == RES_NOT_CONNECTED || r == RES_ABORTED) return r;
  if (now != told) {
    dTrace(0, u"The phone did not take the character set; the phonebook is not used\n");
    charsetUnchecked_ = true;
    return RES_ERROR;
  }
  return RES_OK;
}

bool dATCmd::ensureCharset(const char* argument) {
  if (!argument) return false;
  if (phoneCharset_ == argument) return true;
  DriverResult r = sendCommand(AT_CSCS, false, argument);
  if (r == RES_OK) {
    phoneCharset_ = argument;
    return true;
  }
  // A phone that refuses "GSM" has no +CSCS and stays in its own alphabet.
  if (r == RES_ERROR && std::strcmp(argument, kGsmCharset) == 0) phoneCharset_ = kGsmCharset;
  return false;
}

bool dATCmd::unicodePhonebook() const { return ReadDorsanDword(u"UnicodePB", 1) != 0; }

void dATCmd::setCharset() {
  // The sets the phone offers decide which one carries each name written.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    offeredCharsets_ = 0;
    charsetsKnown_ = false;
  }
  profile_->Ucs2Supported = 1;
  const char* wanted = initSettings_.unicode ? profileCharset() : kGsmCharset;
  // The list and the selection in one line; a phone that refuses the set
  // (or such a line) is asked for each alone. A phone that lists no sets
  // is written in GSM and the profile's set (writableCharsets).
  bool selected = false;
  DriverResult both = RES_ERROR;
  if (wanted) {
    const std::string argument = std::string("=?;+CSCS") + wanted;
    both = sendCommand(AT_CSCS, false, argument.c_str());
    if (both == RES_OK) {
      phoneCharset_ = wanted;
      selected = true;
    }
  }
  if (both == RES_ERROR) {
    (void)sendCommand(AT_CSCS, false, "=?");
    selected = ensureCharset(wanted);
  }
  if (initSettings_.unicode && !selected) profile_->Ucs2Supported = 0;
  profile_->Ucs2Active = initSettings_.unicode && selected ? 1 : 0;
}

int dATCmd::switchCharset(int toProfile) {
  if (!profile_->Ucs2Supported || !profile_->Ucs2Active) return 1;
  const char* arg = toProfile ? profileCharset() : kGsmCharset;
  if (!arg) return 0;
  if (phoneCharset_ == arg) return 1;
  DriverResult r = sendCommand(AT_CSCS, false, arg);
  if (r == RES_OK) phoneCharset_ = arg;
  return r == RES_OK || r == RES_ERROR ? 1 : 0;
}

void dATCmd::setUcs2(int on) {
  if (!profile_->Ucs2Supported) return;
  dropReadAhead();
  if (on && !profile_->Ucs2Active) {
    profile_->Ucs2Active = 1;
    if (connected_.load()) ensureCharset(profileCharset());
  } else if (!on && profile_->Ucs2Active) {
    profile_->Ucs2Active = 0;
    if (connected_.load()) ensureCharset(kGsmCharset);
  }
}

int dATCmd::isUcs2Active() const { return profile_->Ucs2Active; }
int dATCmd::isUcs2Supported() const { return profile_->Ucs2Supported; }

int dATCmd::memoryCode(const char* name) const {
  static const char* const kNames[] = {"ME", "SM", "FD", "ON", "EN", "DC", "RC", "MC", "LD", "MT", "TA", "CB"};
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return i;
  return MEM_UNKNOWN;
}
