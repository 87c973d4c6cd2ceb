#pragma once
// What a command handler of the phone's command table sees: the parsed
// command, the phone's state and settings, and the line to answer on.
// Handlers are registered by name, so other link modes (OBEX, the vendor
// binary transfer) plug in as commands that take over the line.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/phonesim/PhoneState.h"
#include "tools/phonesim/Session.h"

namespace phonesim {

class CommandInterpreter;

enum class CommandForm {
  Action,  // AT+CGMI, ATD123;  (argument is what follows the name)
  Set,     // AT+CPBS="SM"      (argument after "=")
  Read,    // AT+CPBS?
  Test,    // AT+CPBS=?
};

struct Result {
  enum class Kind { Ok, Error, Cme, Cms, Code, Pending };
  Kind kind = Kind::Ok;
  int code = 0;      // +CME/+CMS error number, or the numeric form of Code
  std::string text;  // verbose form of Code ("CONNECT", "NO CARRIER", "BUSY")

  static Result Ok() { return {}; }
  static Result Error() { return {Kind::Error, 4, {}}; }
  static Result Cme(int error) { return {Kind::Cme, error, {}}; }
  static Result Cms(int error) { return {Kind::Cms, error, {}}; }
  static Result Code(std::string verbose, int numeric) { return {Kind::Code, numeric, std::move(verbose)}; }
  // No final result now: a prompt is open, a call is being set up, or a
  // mode took over the line.
  static Result Pending() { return {Kind::Pending, 0, {}}; }
};

struct Argument {
  std::string text;  // quotes removed
  bool quoted = false;
  bool empty() const { return text.empty() && !quoted; }
};

// A mode holds the line instead of the command interpreter (OBEX, binary
// transfers, the "> " prompt of the message commands).
class ModeHandler {
 public:
  virtual ~ModeHandler() = default;
  struct Step {
    size_t used;  // bytes taken from the input
    bool done;    // the mode ended; the rest of the input is commands again
    bool dropLink = false;  // hang up the link after the output (a fault)
    uint32_t downMs = 0;    // how long it stays down
  };
  virtual Step Feed(std::string_view input, std::string& output) = 0;
};

class CommandContext {
 public:
  CommandContext(CommandInterpreter& phone, std::string name, CommandForm form, std::string argument);

  const std::string& Name() const { return name_; }
  CommandForm Form() const { return form_; }
  const std::string& ArgumentText() const { return argument_; }
  // The argument split at commas outside quotes.
  std::vector<Argument> Arguments() const;
  // Argument i as a number; nullopt when missing, empty or not a number.
  std::optional<long> Number(size_t i) const;

  CommandInterpreter& Phone() { return phone_; }
  PhoneState& State();
  Session& Settings();

  // An information line of the answer, framed as ATV asks.
  void Line(std::string_view text);
  // Bytes put on the line unframed.
  void Raw(std::string_view bytes);

  // Text through the character set chosen with +CSCS.
  std::string EncodeText(std::u16string_view text) const;
  std::optional<std::u16string> DecodeText(std::string_view bytes) const;

  // The answer's lines go out again and again every periodMs, and never
  // its result (until the next command line).
  void RepeatAnswer(uint32_t periodMs);

  // After this command's result the mode takes the line.
  void EnterMode(std::unique_ptr<ModeHandler> mode);

  // Opens the "> " prompt of the message and block-transfer commands: the
  // bytes typed up to Ctrl-Z go to done, whose result ends the command; ESC
  // ends it with OK and nothing done. textLines: CR starts a new line of
  // text (text-mode messages) instead of being dropped. The handler returns
  // what this returns.
  using PromptDone = std::function<Result(const std::string& body, CommandContext& answer)>;
  Result OpenPrompt(PromptDone done, bool textLines = false);

 private:
  CommandInterpreter& phone_;
  std::string name_;
  CommandForm form_;
  std::string argument_;
};

using CommandHandler = std::function<Result(CommandContext&)>;

}  // namespace phonesim
