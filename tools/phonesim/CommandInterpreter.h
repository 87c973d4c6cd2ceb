#pragma once
// The phone itself, without any link: bytes from the line go in, the
// phone's answers come out as timed chunks. Pure and single-threaded (the
// caller serialises), so tables of exchanges and the fuzz target drive it
// directly; PhoneSim puts it on a pseudo-terminal.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/phonesim/CommandContext.h"
#include "tools/phonesim/FaultScript.h"
#include "tools/phonesim/PhoneState.h"
#include "tools/phonesim/Session.h"

namespace phonesim {

// A run of output and how it is to go on the line.
struct Output {
  std::string bytes = {};
  uint32_t delayMs = 0;    // wait this long (clock ms) before the first byte
  uint32_t byteGapMs = 0;  // and this long between bytes
  bool dropLink = false;   // after the bytes, hang up the link
  uint32_t downMs = 0;     // how long the link stays down
};

class CommandInterpreter {
 public:
  explicit CommandInterpreter(PhoneState state = PhoneState::Default());
  ~CommandInterpreter();
  CommandInterpreter(const CommandInterpreter&) = delete;
  CommandInterpreter& operator=(const CommandInterpreter&) = delete;

  // Bytes received from the line.
  void Feed(std::string_view bytes);
  // Output produced since the last call, in order.
  std::vector<Output> TakeOutput();
  // The same output as plain bytes (timing and link drops ignored).
  std::string TakeBytes();
  bool HasOutput() const { return !output_.empty(); }

  // Timers (the repeated RING of an incoming call), in clock ms.
  void Tick(uint64_t nowMs);
  std::optional<uint64_t> NextTimer() const;

  // The command table: handlers by name ("+CPBR", "D", "^SBNR"); a new
  // handler replaces the one of that name.
  void RegisterCommand(const std::string& name, CommandHandler handler);
  bool HasCommand(const std::string& name) const;

  FaultScript& Faults() { return faults_; }
  PhoneState& State() { return state_; }
  const PhoneState& State() const { return state_; }
  Session& Settings() { return session_; }
  const Session& Settings() const { return session_; }
  CallState Call() const { return call_; }
  void SetDialAnswer(DialAnswer answer) { dialAnswer_ = answer; }

  // Events of the network and the far end. Their unsolicited lines wait
  // while a "> " prompt or a mode holds the line.
  void IncomingCall(const std::string& number, int type, uint32_t periodMs, uint64_t nowMs);
  void FarEndAnswers();
  void FarEndBusy();
  void FarEndHangsUp();
  void RingAgain();  // the ringing call rings now, outside its period
  // A message arrives into the receive store (+CMTI when +CNMI asks).
  // Returns its index, -1 when +CNMI routes it to the client (+CMT)
  // without storing it, or 0 when the PDU is not an SMS-DELIVER or the
  // store is full.
  int IncomingSms(const std::string& pduHex);
  int IncomingSmsText(const std::string& sender, std::u16string_view text);
  // A status report for the sent message with that reference (+CDS or
  // +CDSI as +CNMI asks). False when no message of that reference was sent.
  bool StatusReport(int reference, int status);
  void SetSignal(int rssi);
  void SetBattery(int percent);
  void SetRegistration(int stat);  // +CREG unsolicited when enabled
  void Unsolicited(std::string_view line);

  // The link went down: a half-typed line, a prompt and a mode are dropped.
  void LinkLost();

  // The one voice call, for the dial commands of the table (ATD, keypad
  // dialling, vendor dial commands). Each returns the command's result.
  Result Dial(const std::string& number);
  Result Answer();
  Result HangUp();
  // The message reference (TP-MR) for the next message sent.
  int NextReference();

  // Used by command handlers and modes.
  void AppendAnswer(std::string_view bytes);
  // The answer so far goes out again every periodMs, never ended by its
  // result, until the next command line.
  void RepeatAnswer(uint32_t periodMs) { repeatPeriodMs_ = periodMs; }
  std::string FrameLine(std::string_view text) const;
  void EnterMode(std::unique_ptr<ModeHandler> mode);
  // The answer collected so far and the final result code, as text.
  std::string FinishCommand(const Result& result);
  // Unsolicited output (held while a prompt or a mode has the line).
  void EmitUnsolicited(std::string bytes);
  std::string FinalText(const Result& result) const;

 private:
  struct Parsed;
  void FeedCommandMode(std::string_view bytes, size_t& pos);
  void RunLine(const std::string& line);
  bool ParseNext(const std::string& line, size_t& pos, Parsed& out) const;
  Result Execute(const Parsed& command);
  void Deliver(std::string answer, const Fault* fault);
  void Emit(std::string bytes);
  void FlushHeld();
  void EndCall(const char* verbose, int numeric);
  void Ring();
  void AddToCallList(const std::string& memory, const std::string& number, int type);
  void RegisterStandardCommands();

  PhoneState state_;
  Session session_;
  FaultScript faults_;
  std::map<std::string, CommandHandler> table_;
  std::vector<Output> output_;

  std::string line_;        // command line being typed
  bool lineStarted_ = false;  // "AT" seen
  bool overflow_ = false;     // the line outgrew the buffer
  bool inQuotes_ = false;     // inside a quoted string of the line
  char prefixChar_ = 0;     // 'A' seen, waiting for 'T' or '/'
  std::string lastLine_;    // for A/
  std::string answer_;      // answer of the running command line
  std::string held_;        // unsolicited output waiting for the line
  std::unique_ptr<ModeHandler> mode_;
  std::unique_ptr<ModeHandler> pendingMode_;

  CallState call_ = CallState::Idle;
  DialAnswer dialAnswer_ = DialAnswer::AtOnce;
  bool dialHoldsLine_ = false;  // ATD's final result still owed
  std::string callerNumber_;
  int callerType_ = 129;
  uint32_t ringPeriodMs_ = 0;
  uint64_t nextRingMs_ = 0;
  int nextReference_ = 1;
  uint64_t lastTickMs_ = 0;
  std::string stream_;  // lines of an answer that never ends (FaultKind::Endless)
  uint32_t streamPeriodMs_ = 0;
  uint32_t repeatPeriodMs_ = 0;  // RepeatAnswer of the running command
  uint64_t nextStreamMs_ = 0;

  friend class CommandContext;
};

}  // namespace phonesim
