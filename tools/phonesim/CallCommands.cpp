// The voice call: dialling, answering and hanging up, DTMF, the keypad and
// the phone activity status (V.250, GSM 07.07).
#include <memory>

#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/CommandSets.h"

namespace phonesim {
namespace {

// What the keypad commands have typed into the phone's display.
struct Keypad {
  std::string display;
  bool locked = false;
  int cmecKeypad = 0;
};

bool IsDtmf(char c) { return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D'); }

Result Vts(CommandContext& c) {
  if (c.Form() == CommandForm::Test) {
    c.Line("+VTS: (0-9,#,*,A-D),(1-255)");
    return Result::Ok();
  }
  if (c.Form() != CommandForm::Set) return Result::Error();
  auto args = c.Arguments();
  if (args.empty() || args[0].text.empty()) return Result::Error();
  for (char ch : args[0].text)
    if (!IsDtmf(ch)) return Result::Error();
  if (c.Phone().Call() != CallState::Active) return Result::Cme(3);
  return Result::Ok();
}

// Keys of +CKPD: digits, "*" and "#" go to the display ("0" held for a
// second gives "+"), "C" clears it, "S" sends the call, "E" ends it.
Result Ckpd(CommandContext& c, Keypad& pad) {
  if (c.Form() == CommandForm::Test) return Result::Ok();
  if (c.Form() != CommandForm::Set) return Result::Error();
  auto args = c.Arguments();
  if (args.empty() || args.size() > 3 || !args[0].quoted) return Result::Error();
  if (pad.locked) return Result::Cme(3);
  long holdTenths = 1;
  if (args.size() >= 2 && !args[1].empty()) {
    auto t = c.Number(1);
    if (!t || *t > 255) return Result::Error();
    holdTenths = *t;
  }
  for (char key : args[0].text) {
    char k = (key >= 'a' && key <= 'z') ? static_cast<char>(key - 32) : key;
    if (k == '0' && holdTenths >= 10 && args[0].text.size() == 1) {
      pad.display += '+';
    } else if ((k >= '0' && k <= '9') || k == '*' || k == '#') {
      if (c.Phone().Call() == CallState::Active) continue;  // DTMF in a call
      if (pad.display.size() < 80) pad.display += k;
    } else if (k == 'C') {
      pad.display.clear();
    } else if (k == 'S') {
      if (c.Phone().Call() == CallState::Ringing) {
        c.Phone().Answer();
      } else if (!pad.display.empty()) {
        Result r = c.Phone().Dial(pad.display);
        pad.display.clear();
        if (r.kind == Result::Kind::Pending) return Result::Ok();  // the keypad never holds the line
        if (r.kind != Result::Kind::Ok) return Result::Cme(3);
      }
    } else if (k == 'E') {
      c.Phone().HangUp();
      pad.display.clear();
    } else if (!(k == '<' || k == '>' || k == 'U' || k == 'D' || k == 'V' || k == 'M' || k == 'F' || k == 'P' ||
                 k == '[' || k == ']' || k == '^' || k == ':' || k == ';')) {
      return Result::Cme(25);
    }
  }
  return Result::Ok();
}

Result Clck(CommandContext& c, Keypad& pad) {
  if (c.Form() == CommandForm::Test) {
    c.Line("+CLCK: (\"CS\",\"SC\")");
    return Result::Ok();
  }
  if (c.Form() != CommandForm::Set) return Result::Error();
  auto args = c.Arguments();
  auto mode = c.Number(1);
  if (args.size() < 2 || !mode || *mode > 2) return Result::Error();
  if (args[0].text == "CS") {
    if (*mode == 2)
      c.Line(std::string("+CLCK: ") + (pad.locked ? "1" : "0"));
    else
      pad.locked = *mode == 1;
    return Result::Ok();
  }
  if (args[0].text == "SC") {
    if (*mode != 2) return Result::Cme(16);  // the SIM lock wants the PIN, which this phone has none of
    c.Line("+CLCK: 0");
    return Result::Ok();
  }
  return Result::Cme(4);
}

Result Cmec(CommandContext& c, Keypad& pad) {
  switch (c.Form()) {
    case CommandForm::Test: c.Line("+CMEC: (0-2),(0),(0)"); return Result::Ok();
    case CommandForm::Read: c.Line("+CMEC: " + std::to_string(pad.cmecKeypad) + ",0,0"); return Result::Ok();
    case CommandForm::Set: {
      auto args = c.Arguments();
      if (args.size() > 3) return Result::Error();
      auto k = args.empty() || args[0].empty() ? std::optional<long>(0) : c.Number(0);
      if (!k || *k > 2) return Result::Error();
      for (size_t i = 1; i < args.size(); ++i)
        if (!args[i].empty() && c.Number(i) != 0L) return Result::Cme(4);
      pad.cmecKeypad = static_cast<int>(*k);
      return Result::Ok();
    }
    case CommandForm::Action: return Result::Error();
  }
  return Result::Error();
}

Result Cpas(CommandContext& c) {
  if (c.Form() == CommandForm::Test) {
    c.Line("+CPAS: (0-5)");
    return Result::Ok();
  }
  if (c.Form() != CommandForm::Action) return Result::Error();
  int status = 0;
  switch (c.Phone().Call()) {
    case CallState::Idle: status = 0; break;
    case CallState::Ringing: status = 3; break;
    case CallState::Dialling:
    case CallState::Active: status = 4; break;
  }
  c.Line("+CPAS: " + std::to_string(status));
  return Result::Ok();
}

Result Csta(CommandContext& c) {
  switch (c.Form()) {
    case CommandForm::Test: c.Line("+CSTA: (129,145)"); return Result::Ok();
    case CommandForm::Read: c.Line("+CSTA: 129"); return Result::Ok();
    case CommandForm::Set: {
      auto n = c.Number(0);
      return n && (*n == 129 || *n == 145) ? Result::Ok() : Result::Error();
    }
    case CommandForm::Action: return Result::Error();
  }
  return Result::Error();
}

}  // namespace

void RegisterCallCommands(CommandInterpreter& phone) {
  phone.RegisterCommand("D", [](CommandContext& c) {
    std::string dial = c.ArgumentText();
    bool voice = !dial.empty() && dial.back() == ';';
    if (voice) dial.pop_back();
    if (!voice) return Result::Code("NO CARRIER", 3);  // no data calls on this phone
    return c.Phone().Dial(dial);
  });
  phone.RegisterCommand("A", [](CommandContext& c) {
    return c.ArgumentText().empty() ? c.Phone().Answer() : Result::Error();
  });
  phone.RegisterCommand("H", [](CommandContext& c) {
    return c.ArgumentText().empty() || c.ArgumentText() == "0" ? c.Phone().HangUp() : Result::Error();
  });
  // Ericsson's own call commands: dial, answer and hang up a voice call.
  phone.RegisterCommand("*EVD", [](CommandContext& c) {
    auto args = c.Arguments();
    if (c.Form() != CommandForm::Set || args.size() != 1 || !args[0].quoted || args[0].text.empty())
      return Result::Error();
    return c.Phone().Dial(args[0].text);
  });
  phone.RegisterCommand("*EVA", [](CommandContext& c) {
    return c.Form() == CommandForm::Action ? c.Phone().Answer() : Result::Error();
  });
  phone.RegisterCommand("*EVH", [](CommandContext& c) {
    return c.Form() == CommandForm::Action ? c.Phone().HangUp() : Result::Error();
  });
  phone.RegisterCommand("+CHUP", [](CommandContext& c) {
    if (c.Form() == CommandForm::Test) return Result::Ok();
    return c.Form() == CommandForm::Action ? c.Phone().HangUp() : Result::Error();
  });
  phone.RegisterCommand("+VTS", Vts);
  phone.RegisterCommand("+CPAS", Cpas);
  phone.RegisterCommand("+CSTA", Csta);
  auto pad = std::make_shared<Keypad>();
  phone.RegisterCommand("+CKPD", [pad](CommandContext& c) { return Ckpd(c, *pad); });
  phone.RegisterCommand("+CLCK", [pad](CommandContext& c) { return Clck(c, *pad); });
  phone.RegisterCommand("+CMEC", [pad](CommandContext& c) { return Cmec(c, *pad); });
}

}  // namespace phonesim
