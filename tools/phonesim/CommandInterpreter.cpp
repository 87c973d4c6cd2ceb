#include "tools/phonesim/CommandInterpreter.h"

#include <algorithm>

#include "tools/phonesim/BinaryObjects.h"
#include "tools/phonesim/CommandSets.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/SmsPdu.h"

namespace phonesim {
namespace {

// Real phones keep a few hundred bytes of command line; a longer line is
// answered with ERROR.
constexpr size_t kMaxLine = 2048;

bool IsExtendedPrefix(char c) { return c == '+' || c == '*' || c == '^' || c == '$' || c == '%' || c == '#'; }

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '%' ||
         c == '-' || c == '.' || c == '/' || c == ':' || c == '_';
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

const char* CmeText(int code) {
  switch (code) {
    case 0: return "phone failure";
    case 1: return "no connection to phone";
    case 3: return "operation not allowed";
    case 4: return "operation not supported";
    case 10: return "SIM not inserted";
    case 11: return "SIM PIN required";
    case 16: return "incorrect password";
    case 20: return "memory full";
    case 21: return "invalid index";
    case 22: return "not found";
    case 23: return "memory failure";
    case 24: return "text string too long";
    case 25: return "invalid characters in text string";
    case 26: return "dial string too long";
    case 27: return "invalid characters in dial string";
    case 30: return "no network service";
    case 31: return "network timeout";
    case 32: return "network not allowed - emergency calls only";
    default: return "unknown";
  }
}

const char* CmsText(int code) {
  switch (code) {
    case 300: return "ME failure";
    case 302: return "operation not allowed";
    case 303: return "operation not supported";
    case 304: return "invalid PDU mode parameter";
    case 305: return "invalid text mode parameter";
    case 310: return "SIM not inserted";
    case 320: return "memory failure";
    case 321: return "invalid memory index";
    case 322: return "memory full";
    case 330: return "SMSC address unknown";
    case 331: return "no network service";
    case 332: return "network timeout";
    default: return "unknown error";
  }
}

}  // namespace

struct CommandInterpreter::Parsed {
  std::string name;
  CommandForm form = CommandForm::Action;
  std::string argument;
};

CommandInterpreter::CommandInterpreter(PhoneState state) : state_(std::move(state)) { RegisterStandardCommands(); }

CommandInterpreter::~CommandInterpreter() = default;

void CommandInterpreter::RegisterStandardCommands() {
  RegisterBasicCommands(*this);
  RegisterStatusCommands(*this);
  RegisterPhonebookCommands(*this);
  RegisterMessageCommands(*this);
  RegisterCallCommands(*this);
  RegisterObexCommands(*this);
  RegisterBinaryObjectCommands(*this);
}

void CommandInterpreter::RegisterCommand(const std::string& name, CommandHandler handler) {
  std::string key;
  for (char c : name) key += Upper(c);
  table_[key] = std::move(handler);
}

bool CommandInterpreter::HasCommand(const std::string& name) const { return table_.count(name) != 0; }

// ---- bytes in ----

void CommandInterpreter::Feed(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (mode_) {
      std::string out;
      ModeHandler::Step step = mode_->Feed(bytes.substr(pos), out);
      size_t used = std::min(step.used, bytes.size() - pos);
      pos = (used == 0 && !step.done) ? bytes.size() : pos + used;
      if (step.dropLink) {
        output_.push_back({std::move(out), 0, 0, true, step.downMs});
        LinkLost();
        return;
      }
      Emit(std::move(out));
      if (step.done) {
        mode_.reset();
        FlushHeld();
      }
      continue;
    }
    FeedCommandMode(bytes, pos);
  }
}

void CommandInterpreter::FeedCommandMode(std::string_view bytes, size_t& pos) {
  std::string echo;
  auto flushEcho = [&] {
    if (!echo.empty()) Emit(std::move(echo));
    echo.clear();
  };
  // The strict phone edits the line as V.250 says before it parses it, in
  // quotes too: S5 (and DEL, as many modems take it) deletes, any other
  // control character is dropped.
  const bool strict = state_.quirks.v250LineEditing;
  while (pos < bytes.size() && !mode_) {
    char c = bytes[pos++];
    if (dialHoldsLine_) {
      // Any character typed while a call is set up abandons it (V.250).
      if (c == '\r' || c == '\n') continue;
      dialHoldsLine_ = false;
      call_ = CallState::Idle;
      Emit(FinalText(Result::Code("NO CARRIER", 3)));
      continue;
    }
    if (session_.echo) echo += c;
    if (!lineStarted_) {
      if (c == 'A' || c == 'a') {
        prefixChar_ = c;
      } else if (prefixChar_ && (c == 'T' || c == 't')) {
        lineStarted_ = true;
        overflow_ = false;
        inQuotes_ = false;
        line_.clear();
        prefixChar_ = 0;
      } else if (prefixChar_ && c == '/') {
        prefixChar_ = 0;
        flushEcho();
        RunLine(lastLine_);
      } else {
        prefixChar_ = 0;
      }
      continue;
    }
    if (c == '\r') {
      lineStarted_ = false;
      flushEcho();
      RunLine(line_);
    } else if (c == '\b' || (strict && c == '\x7F')) {
      if (!line_.empty()) {
        if (line_.back() == '"') inQuotes_ = !inQuotes_;
        line_.pop_back();
      }
    } else if (static_cast<uint8_t>(c) < 0x20 && (!inQuotes_ || strict)) {
      // V.250 lets control characters in a command line be ignored; some
      // clients send a NUL or the LF of their line end. Inside quotes they
      // are text (the GSM alphabet's "@" is code 0).
    } else if (line_.size() < kMaxLine) {
      if (c == '"') inQuotes_ = !inQuotes_;
      line_ += c;
    } else {
      overflow_ = true;
    }
  }
  flushEcho();
}

// ---- one command line ----

bool CommandInterpreter::ParseNext(const std::string& line, size_t& pos, Parsed& out) const {
  out = Parsed();
  char c = line[pos];
  auto readArgument = [&] {
    bool quoted = false;
    size_t start = pos;
    while (pos < line.size() && (quoted || line[pos] != ';')) {
      if (line[pos] == '"') quoted = !quoted;
      ++pos;
    }
    out.argument = line.substr(start, pos - start);
    return !quoted;
  };
  if (IsExtendedPrefix(c)) {
    out.name += c;
    ++pos;
    while (pos < line.size() && IsNameChar(line[pos])) out.name += Upper(line[pos++]);
    if (out.name.size() < 2) return false;
    if (pos < line.size() && line[pos] == '?') {
      out.form = CommandForm::Read;
      ++pos;
    } else if (pos < line.size() && line[pos] == '=') {
      ++pos;
      if (pos < line.size() && line[pos] == '?') {
        out.form = CommandForm::Test;
        ++pos;
      } else {
        out.form = CommandForm::Set;
        if (!readArgument()) return false;
      }
    } else {
      out.form = CommandForm::Action;
      if (!readArgument()) return false;
    }
    // Extended commands are separated by ';' (a set or action argument
    // runs up to it).
    if (pos >= line.size()) return true;
    if (line[pos] != ';') return false;
    ++pos;
    return true;
  }
  char u = Upper(c);
  if (u == 'D') {
    // The dial string runs to its ';' (a voice call) or to the end of the line.
    out.name = "D";
    ++pos;
    size_t semi = line.find(';', pos);
    size_t end = semi == std::string::npos ? line.size() : semi + 1;
    out.argument = line.substr(pos, end - pos);
    pos = end;
    return true;
  }
  if (u == '&') {
    if (pos + 1 >= line.size()) return false;
    out.name = std::string("&") + Upper(line[pos + 1]);
    pos += 2;
  } else if (u >= 'A' && u <= 'Z') {
    out.name = std::string(1, u);
    ++pos;
  } else {
    return false;
  }
  if (u == 'S') {
    size_t start = pos;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') ++pos;
    std::string reg = line.substr(start, pos - start);
    if (reg.empty()) return false;
    if (pos < line.size() && line[pos] == '?') {
      ++pos;
      out.form = CommandForm::Read;
      out.argument = reg;
    } else if (pos < line.size() && line[pos] == '=') {
      ++pos;
      size_t vs = pos;
      while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') ++pos;
      out.form = CommandForm::Set;
      out.argument = reg + "=" + line.substr(vs, pos - vs);
    } else {
      return false;
    }
    return true;
  }
  size_t start = pos;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') ++pos;
  out.argument = line.substr(start, pos - start);
  return true;
}

Result CommandInterpreter::Execute(const Parsed& command) {
  if (command.name == "AT") return Result::Ok();
  auto it = table_.find(command.name);
  if (it == table_.end()) return Result::Error();
  CommandContext ctx(*this, command.name, command.form, command.argument);
  // A copy: a handler may register commands and so change the table.
  CommandHandler handler = it->second;
  return handler(ctx);
}

void CommandInterpreter::RunLine(const std::string& line) {
  stream_.clear();  // a new command line stops an answer that never ended
  lastLine_ = line;
  answer_.clear();
  std::vector<Parsed> commands;
  bool syntaxError = overflow_;
  for (size_t pos = 0; !syntaxError;) {
    // Phones take a ';' after basic commands too ("ATE0;+CMEE=1").
    while (pos < line.size() && (line[pos] == ' ' || (line[pos] == ';' && !commands.empty()))) ++pos;
    if (pos >= line.size()) break;
    Parsed p;
    if (!ParseNext(line, pos, p)) syntaxError = true;
    else commands.push_back(std::move(p));
  }
  if (commands.empty() && !syntaxError) commands.push_back({"AT", CommandForm::Action, {}});
  if (state_.quirks.singleCommandLines && commands.size() > 1) syntaxError = true;

  Result result = Result::Ok();
  std::optional<Fault> delivery;
  if (syntaxError) {
    result = Result::Error();
  } else {
    for (const Parsed& command : commands) {
      Fault fault;
      if (faults_.Match(command.name, &fault)) {
        if (fault.kind == FaultKind::Silence) {
          answer_.clear();
          pendingMode_.reset();
          return;
        }
        if (fault.kind == FaultKind::Error) {
          result = fault.bytes.empty() ? Result::Error() : Result::Code(fault.bytes, 4);
          break;
        }
        if (!delivery) delivery = fault;
      }
      result = Execute(command);
      if (result.kind != Result::Kind::Ok) break;
    }
  }
  if (repeatPeriodMs_ && !delivery) delivery = Fault{FaultKind::Endless, "*", 0, 1, repeatPeriodMs_};
  if (state_.quirks.answerDelayMs > 0 && !delivery)
    delivery = Fault{FaultKind::Late, "*", 0, 1, static_cast<uint32_t>(state_.quirks.answerDelayMs)};
  repeatPeriodMs_ = 0;
  if (delivery && delivery->kind == FaultKind::Endless) {
    stream_ = answer_.empty() ? FrameLine(delivery->bytes) : std::move(answer_);
    answer_.clear();
    streamPeriodMs_ = std::max<uint32_t>(delivery->delayMs, 1);
    nextStreamMs_ = lastTickMs_ + streamPeriodMs_;
    Emit(stream_);
    pendingMode_.reset();
    return;
  }
  std::string answer = FinishCommand(result);
  Deliver(std::move(answer), delivery ? &*delivery : nullptr);
  if (pendingMode_)
    mode_ = std::move(pendingMode_);
  else
    FlushHeld();
}

std::string CommandInterpreter::FinishCommand(const Result& result) {
  std::string answer = std::move(answer_);
  answer_.clear();
  if (result.kind != Result::Kind::Pending) answer += FinalText(result);
  return answer;
}

std::string CommandInterpreter::FinalText(const Result& result) const {
  if (session_.quiet) return {};
  std::string verbose;
  int numeric = 0;
  switch (result.kind) {
    case Result::Kind::Pending: return {};
    case Result::Kind::Ok: verbose = "OK"; numeric = 0; break;
    case Result::Kind::Error: verbose = "ERROR"; numeric = 4; break;
    case Result::Kind::Code: verbose = result.text; numeric = result.code; break;
    case Result::Kind::Cme:
    case Result::Kind::Cms: {
      bool cme = result.kind == Result::Kind::Cme;
      numeric = 4;
      if (session_.cmee == 0)
        verbose = "ERROR";
      else if (session_.cmee == 1)
        verbose = std::string(cme ? "+CME ERROR: " : "+CMS ERROR: ") + std::to_string(result.code);
      else
        verbose = std::string(cme ? "+CME ERROR: " : "+CMS ERROR: ") + (cme ? CmeText(result.code) : CmsText(result.code));
      if (session_.cmee != 0 && !session_.verbose) return verbose + "\r\n";
      break;
    }
  }
  if (session_.verbose) return "\r\n" + verbose + "\r\n";
  return std::to_string(numeric) + "\r";
}

std::string CommandInterpreter::FrameLine(std::string_view text) const {
  if (session_.verbose) return "\r\n" + std::string(text) + "\r\n";
  return std::string(text) + "\r\n";
}

void CommandInterpreter::AppendAnswer(std::string_view bytes) { answer_ += bytes; }

void CommandInterpreter::EnterMode(std::unique_ptr<ModeHandler> mode) { pendingMode_ = std::move(mode); }

// ---- bytes out ----

void CommandInterpreter::Emit(std::string bytes) {
  if (bytes.empty()) return;
  if (!output_.empty()) {
    Output& last = output_.back();
    if (last.byteGapMs == 0 && !last.dropLink) {
      last.bytes += bytes;
      return;
    }
  }
  output_.push_back({std::move(bytes)});
}

void CommandInterpreter::Deliver(std::string answer, const Fault* fault) {
  if (!fault) {
    Emit(std::move(answer));
    return;
  }
  switch (fault->kind) {
    case FaultKind::Late:
      output_.push_back({std::move(answer), fault->delayMs});
      break;
    case FaultKind::Garbage:
      Emit(fault->bytes);
      Emit(std::move(answer));
      break;
    case FaultKind::Unsolicited: {
      // After the first information line, or before the final result when
      // there is none.
      size_t at = 0;
      if (answer.compare(0, 2, "\r\n") == 0) {
        size_t end = answer.find("\r\n", 2);
        if (end != std::string::npos && end + 2 < answer.size()) at = end + 2;
      }
      answer.insert(at, "\r\n" + fault->bytes + "\r\n");
      Emit(std::move(answer));
      break;
    }
    case FaultKind::SlowBytes:
      output_.push_back({std::move(answer), 0, std::max<uint32_t>(fault->delayMs, 1)});
      break;
    case FaultKind::LinkDrop:
      output_.push_back({answer.substr(0, std::min(fault->keepBytes, answer.size())), 0, 0, true, fault->delayMs});
      LinkLost();
      break;
    case FaultKind::ShortAnswer:
      Emit(answer.substr(0, std::min(fault->keepBytes, answer.size())));
      break;
    case FaultKind::Silence:
    case FaultKind::Error:
    case FaultKind::Endless:
      Emit(std::move(answer));
      break;
  }
}

void CommandInterpreter::EmitUnsolicited(std::string bytes) {
  if (mode_ || pendingMode_) {
    held_ += bytes;
    return;
  }
  Emit(std::move(bytes));
}

void CommandInterpreter::FlushHeld() {
  if (held_.empty()) return;
  std::string held = std::move(held_);
  held_.clear();
  Emit(std::move(held));
}

std::vector<Output> CommandInterpreter::TakeOutput() {
  std::vector<Output> out = std::move(output_);
  output_.clear();
  return out;
}

std::string CommandInterpreter::TakeBytes() {
  std::string all;
  for (auto& o : TakeOutput()) all += o.bytes;
  return all;
}

void CommandInterpreter::LinkLost() {
  stream_.clear();
  line_.clear();
  lineStarted_ = false;
  prefixChar_ = 0;
  mode_.reset();
  pendingMode_.reset();
  held_.clear();
  dialHoldsLine_ = false;
}

// ---- calls ----

namespace {
bool IsDialChar(char c) {
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == 'p' || c == 'P' || c == 'w' ||
         c == 'W' || c == ',' || (c >= 'A' && c <= 'D');
}
}  // namespace

void CommandInterpreter::AddToCallList(const std::string& memory, const std::string& number, int type) {
  Phonebook* list = state_.FindPhonebook(memory);
  if (!list || list->size < 1) return;
  // Newest first: every entry moves one location down, the oldest falls off.
  std::map<int, PhonebookEntry> moved;
  for (auto& [index, entry] : list->entries) {
    if (index + 1 > list->size) continue;
    PhonebookEntry e = entry;
    e.index = index + 1;
    moved[e.index] = e;
  }
  PhonebookEntry first;
  first.index = 1;
  first.number = number.substr(0, static_cast<size_t>(list->numberLength));
  first.type = type;
  // The name the phonebooks know for the number, as phones show it.
  for (const char* book : {"ME", "SM"}) {
    const Phonebook* pb = state_.FindPhonebook(book);
    if (!pb || !first.name.empty()) continue;
    for (const auto& [i, e] : pb->entries)
      if (e.number == number && list->NameFits(e.name)) {
        first.name = e.name;
        break;
      }
  }
  moved[1] = first;
  list->entries = std::move(moved);
}

Result CommandInterpreter::Dial(const std::string& dial) {
  std::string number;
  for (char c : dial) {
    if (c == ' ' || c == 'T' || c == 't' || c == 'P' || c == 'p') continue;  // V.250 tone and pulse modifiers
    if (!IsDialChar(c)) return Result::Cme(27);
    number += c;
  }
  if (number.empty()) return Result::Error();
  if (call_ != CallState::Idle) return Result::Cme(3);
  if (!session_.Registered()) return Result::Code("NO CARRIER", 3);
  call_ = CallState::Dialling;
  AddToCallList("DC", number, !number.empty() && number[0] == '+' ? 145 : 129);
  if (dialAnswer_ == DialAnswer::OnConnect) {
    dialHoldsLine_ = true;
    return Result::Pending();
  }
  return Result::Ok();
}

Result CommandInterpreter::Answer() {
  if (call_ != CallState::Ringing) return Result::Code("NO CARRIER", 3);
  call_ = CallState::Active;
  ringPeriodMs_ = 0;
  AddToCallList("RC", callerNumber_, callerType_);
  return Result::Ok();
}

Result CommandInterpreter::HangUp() {
  if (call_ == CallState::Ringing) AddToCallList("MC", callerNumber_, callerType_);
  call_ = CallState::Idle;
  ringPeriodMs_ = 0;
  dialHoldsLine_ = false;
  return Result::Ok();
}

void CommandInterpreter::EndCall(const char* verbose, int numeric) {
  std::string text = FinalText(Result::Code(verbose, numeric));
  call_ = CallState::Idle;
  ringPeriodMs_ = 0;
  if (dialHoldsLine_) {
    // the final result of the ATD still owed
    dialHoldsLine_ = false;
    Emit(std::move(text));
    FlushHeld();
  } else {
    EmitUnsolicited(std::move(text));
  }
}

void CommandInterpreter::Ring() {
  std::string text = session_.verbose ? "\r\nRING\r\n" : "2\r";
  if (session_.clip)
    text += FrameLine("+CLIP: \"" + callerNumber_ + "\"," + std::to_string(callerType_));
  EmitUnsolicited(std::move(text));
}

void CommandInterpreter::IncomingCall(const std::string& number, int type, uint32_t periodMs, uint64_t nowMs) {
  if (call_ != CallState::Idle) return;  // no call waiting on this phone
  call_ = CallState::Ringing;
  callerNumber_ = number;
  callerType_ = type ? type : (!number.empty() && number[0] == '+' ? 145 : 129);
  ringPeriodMs_ = periodMs;
  nextRingMs_ = nowMs + periodMs;
  Ring();
}

void CommandInterpreter::FarEndAnswers() {
  if (call_ != CallState::Dialling) return;
  call_ = CallState::Active;
  if (dialHoldsLine_) {
    dialHoldsLine_ = false;
    Emit(FinalText(Result::Ok()));
    FlushHeld();
  }
}

void CommandInterpreter::FarEndBusy() {
  if (call_ != CallState::Dialling) return;
  EndCall("BUSY", 7);
}

void CommandInterpreter::FarEndHangsUp() {
  if (call_ == CallState::Idle) return;
  if (call_ == CallState::Ringing) AddToCallList("MC", callerNumber_, callerType_);
  EndCall("NO CARRIER", 3);
}

void CommandInterpreter::RingAgain() {
  if (call_ == CallState::Ringing) Ring();
}

void CommandInterpreter::Tick(uint64_t nowMs) {
  lastTickMs_ = nowMs;
  if (!stream_.empty() && nowMs >= nextStreamMs_) {
    Emit(stream_);
    nextStreamMs_ = nowMs + streamPeriodMs_;
  }
  if (call_ != CallState::Ringing || ringPeriodMs_ == 0 || nowMs < nextRingMs_) return;
  Ring();
  nextRingMs_ += ringPeriodMs_;
  if (nextRingMs_ <= nowMs) nextRingMs_ = nowMs + ringPeriodMs_;
}

std::optional<uint64_t> CommandInterpreter::NextTimer() const {
  std::optional<uint64_t> next;
  if (!stream_.empty()) next = nextStreamMs_;
  if (call_ == CallState::Ringing && ringPeriodMs_ != 0 && (!next || nextRingMs_ < *next)) next = nextRingMs_;
  return next;
}

// ---- messages and network ----

int CommandInterpreter::IncomingSms(const std::string& pduHex) {
  auto bytes = FromHex(pduHex);
  if (!bytes) return 0;
  auto info = ParsePdu(*bytes);
  if (!info || info->kind != PduKind::Deliver) return 0;
  if (session_.cnmiMt >= 2) {
    // routed to the client at once, not stored
    if (session_.textMode)
      EmitUnsolicited(FrameLine("+CMT: \"" + info->address + "\",,\"" + TimestampText(info->timestamp) + "\"") +
                      MessageBodyText(*info, session_.charset) + "\r\n");
    else
      EmitUnsolicited(FrameLine("+CMT: ," + std::to_string(bytes->size() - info->scaOctets)) + ToHex(*bytes) + "\r\n");
    return -1;
  }
  StoredMessage msg;
  msg.store = session_.receiveStore;
  msg.status = 0;
  msg.pdu = ToHex(*bytes);
  int index = state_.AddMessage(msg);
  if (index && session_.cnmiMt == 1)
    EmitUnsolicited(FrameLine("+CMTI: \"" + session_.receiveStore + "\"," + std::to_string(index)));
  return index;
}

int CommandInterpreter::IncomingSmsText(const std::string& sender, std::u16string_view text) {
  return IncomingSms(ToHex(BuildDeliver(state_.serviceCentre, sender, text, CurrentMessageTime())));
}

bool CommandInterpreter::StatusReport(int reference, int status) {
  const SentMessage* sent = nullptr;
  for (const auto& m : state_.sent)
    if (m.reference == reference) sent = &m;
  if (!sent) return false;
  auto bytes = FromHex(sent->pdu);
  auto info = bytes ? ParsePdu(*bytes) : std::nullopt;
  if (!info) return false;
  MessageTime now = CurrentMessageTime();
  std::string report = BuildStatusReport(state_.serviceCentre, reference, info->address, info->addressType, now, now, status);
  size_t sca = static_cast<uint8_t>(report[0]) + 1u;
  if (session_.cnmiDs != 1) return true;
  if (session_.textMode) {
    std::string ts = TimestampText(EncodeTimestamp(now));
    EmitUnsolicited(FrameLine("+CDS: 6," + std::to_string(reference) + ",\"" + info->address + "\"," +
                              std::to_string(info->addressType) + ",\"" + ts + "\",\"" + ts + "\"," + std::to_string(status)));
  } else {
    EmitUnsolicited(FrameLine("+CDS: " + std::to_string(report.size() - sca)) + ToHex(report) + "\r\n");
  }
  return true;
}

int CommandInterpreter::NextReference() {
  int r = nextReference_;
  nextReference_ = (nextReference_ + 1) % 256;
  return r;
}

void CommandInterpreter::SetSignal(int rssi) { state_.signal = rssi; }
void CommandInterpreter::SetBattery(int percent) { state_.battery = percent; }

void CommandInterpreter::SetRegistration(int stat) {
  session_.registration = stat;
  if (session_.cregMode == 1) EmitUnsolicited(FrameLine("+CREG: " + std::to_string(stat)));
  if (session_.cregMode == 2)
    EmitUnsolicited(FrameLine("+CREG: " + std::to_string(stat) + (session_.Registered() ? std::string(",") + kLocationArea : "")));
}

void CommandInterpreter::Unsolicited(std::string_view line) { EmitUnsolicited(FrameLine(line)); }

}  // namespace phonesim
