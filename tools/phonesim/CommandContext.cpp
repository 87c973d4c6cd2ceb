#include "tools/phonesim/CommandContext.h"

#include <cstdlib>

#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/PromptMode.h"

namespace phonesim {

CommandContext::CommandContext(CommandInterpreter& phone, std::string name, CommandForm form, std::string argument)
    : phone_(phone), name_(std::move(name)), form_(form), argument_(std::move(argument)) {}

std::vector<Argument> CommandContext::Arguments() const {
  std::vector<Argument> args;
  if (argument_.empty()) return args;
  Argument current;
  bool inQuotes = false;
  for (char c : argument_) {
    if (inQuotes) {
      if (c == '"')
        inQuotes = false;
      else
        current.text += c;
    } else if (c == '"') {
      inQuotes = true;
      current.quoted = true;
    } else if (c == ',') {
      args.push_back(current);
      current = Argument();
    } else if (c != ' ') {
      current.text += c;
    }
  }
  args.push_back(current);
  return args;
}

std::optional<long> CommandContext::Number(size_t i) const {
  auto args = Arguments();
  if (i >= args.size() || args[i].quoted || args[i].text.empty() || args[i].text.size() > 9) return std::nullopt;
  for (char c : args[i].text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::strtol(args[i].text.c_str(), nullptr, 10);
}

PhoneState& CommandContext::State() { return phone_.State(); }
Session& CommandContext::Settings() { return phone_.Settings(); }

void CommandContext::Line(std::string_view text) { phone_.AppendAnswer(phone_.FrameLine(text)); }
void CommandContext::Raw(std::string_view bytes) { phone_.AppendAnswer(bytes); }
void CommandContext::RepeatAnswer(uint32_t periodMs) { phone_.RepeatAnswer(periodMs); }

std::string CommandContext::EncodeText(std::u16string_view text) const {
  return EncodeCharset(phone_.Settings().charset, text);
}

std::optional<std::u16string> CommandContext::DecodeText(std::string_view bytes) const {
  return DecodeCharset(phone_.Settings().charset, bytes);
}

void CommandContext::EnterMode(std::unique_ptr<ModeHandler> mode) { phone_.EnterMode(std::move(mode)); }

Result CommandContext::OpenPrompt(PromptDone done, bool textLines) {
  Raw("\r\n> ");
  EnterMode(std::make_unique<PromptMode>(phone_, name_, form_, argument_, std::move(done), textLines));
  return Result::Pending();
}

}  // namespace phonesim
