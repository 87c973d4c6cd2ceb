#include "tools/phonesim/PromptMode.h"

#include "tools/phonesim/CommandInterpreter.h"

namespace phonesim {

namespace {
constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;
}  // namespace

PromptMode::PromptMode(CommandInterpreter& phone, std::string name, CommandForm form, std::string argument,
                       CommandContext::PromptDone done, bool textLines)
    : phone_(phone),
      name_(std::move(name)),
      form_(form),
      argument_(std::move(argument)),
      done_(std::move(done)),
      textLines_(textLines) {}

ModeHandler::Step PromptMode::Feed(std::string_view input, std::string& output) {
  bool echo = phone_.Settings().echo;
  for (size_t i = 0; i < input.size(); ++i) {
    char c = input[i];
    if (c == kCtrlZ) {
      CommandContext answer(phone_, name_, form_, argument_);
      output += phone_.FinishCommand(done_(body_, answer));
      return {i + 1, true};
    }
    if (c == kEsc) {
      output += phone_.FinishCommand(Result::Ok());
      return {i + 1, true};
    }
    if (c == '\n') continue;  // the LF after a command's CR, or a client's line ends
    if (c == '\r') {
      if (!textLines_) continue;
      if (echo) output += "\r\n> ";
      c = '\n';
    } else if (echo) {
      output += c;
    }
    if (body_.size() < kMaxBody) body_ += c;
  }
  return {input.size(), false};
}

}  // namespace phonesim
