// V.250 basic commands: echo, result code format, reset, identification
// lines and S registers.
#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/CommandSets.h"

namespace phonesim {
namespace {

// A switch command such as E0/E1: no digit counts as 0.
CommandHandler Switch(bool Session::*field, bool inverted = false) {
  return [field, inverted](CommandContext& c) {
    const std::string& a = c.ArgumentText();
    if (a.empty() || a == "0" || a == "1") {
      bool on = a == "1";
      c.Settings().*field = inverted ? !on : on;
      return Result::Ok();
    }
    return Result::Error();
  };
}

// Accepted and without effect on a phone (speaker, DCD/DTR handling, ...).
Result Accept(CommandContext& c) {
  return c.ArgumentText().size() <= 1 ? Result::Ok() : Result::Error();
}

Result Reset(CommandContext& c) {
  if (!c.ArgumentText().empty() && c.ArgumentText() != "0") return Result::Error();
  int registration = c.Settings().registration;  // the network does not change with the profile
  c.Settings() = Session();
  c.Settings().registration = registration;
  return Result::Ok();
}

}  // namespace

void RegisterBasicCommands(CommandInterpreter& phone) {
  phone.RegisterCommand("E", Switch(&Session::echo));
  phone.RegisterCommand("V", Switch(&Session::verbose));
  phone.RegisterCommand("Q", Switch(&Session::quiet));
  phone.RegisterCommand("Z", Reset);
  phone.RegisterCommand("&F", Reset);
  for (const char* name : {"X", "L", "M", "&C", "&D", "&K", "&W", "&S"}) phone.RegisterCommand(name, Accept);
  phone.RegisterCommand("I", [](CommandContext& c) {
    const Identity& id = c.State().identity;
    const std::string& a = c.ArgumentText();
    if (a.empty() || a == "0")
      c.Line(id.model);
    else if (a == "1")
      c.Line(id.revision);
    else if (a == "2")
      c.Line(id.manufacturer);
    else if (a == "3")
      c.Line(id.manufacturer + " " + id.model);
    else if (a.size() > 1)
      return Result::Error();
    return Result::Ok();
  });
  phone.RegisterCommand("S", [](CommandContext& c) {
    const std::string& a = c.ArgumentText();
    size_t eq = a.find('=');
    std::string reg = a.substr(0, eq);
    if (reg.empty() || reg.size() > 2) return Result::Error();
    int n = std::stoi(reg);
    if (n > 12) return Result::Error();
    int& value = c.Settings().sregs[n];
    if (c.Form() == CommandForm::Read) {
      std::string v = std::to_string(value);
      c.Line(std::string(3 - std::min<size_t>(3, v.size()), '0') + v);
      return Result::Ok();
    }
    std::string v = eq == std::string::npos ? std::string() : a.substr(eq + 1);
    if (v.empty() || v.size() > 3 || std::stoi(v) > 255) return Result::Error();
    int nv = std::stoi(v);
    // The line end and the editing characters of this phone are fixed.
    if (n >= 3 && n <= 5 && nv != value) return Result::Error();
    value = nv;
    return Result::Ok();
  });
}

}  // namespace phonesim
