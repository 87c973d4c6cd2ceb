#pragma once
// The "> " prompt after +CMGS, +CMGW and block-transfer commands: collects
// what the client types up to Ctrl-Z, or drops it at ESC.
#include <string>

#include "tools/phonesim/CommandContext.h"

namespace phonesim {

class PromptMode : public ModeHandler {
 public:
  PromptMode(CommandInterpreter& phone, std::string name, CommandForm form, std::string argument,
             CommandContext::PromptDone done, bool textLines);
  Step Feed(std::string_view input, std::string& output) override;

 private:
  static constexpr size_t kMaxBody = 4096;  // far above a PDU or a 176-byte block in hex
  CommandInterpreter& phone_;
  std::string name_;
  CommandForm form_;
  std::string argument_;
  CommandContext::PromptDone done_;
  bool textLines_;
  std::string body_;
};

}  // namespace phonesim
