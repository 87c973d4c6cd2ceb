// Identification, network, signal and battery, error reporting and the
// character set (GSM 07.07).
#include <algorithm>
#include <memory>

#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/CommandSets.h"
#include "tools/phonesim/GsmText.h"

namespace phonesim {
namespace {

// An identification command: its text on the action form, OK to the test.
CommandHandler Identification(std::string Identity::*field) {
  return [field](CommandContext& c) {
    if (c.Form() == CommandForm::Test) return Result::Ok();
    if (c.Form() != CommandForm::Action || !c.ArgumentText().empty()) return Result::Error();
    c.Line(c.State().identity.*field);
    return Result::Ok();
  };
}

// A command whose only setting is a number in [lo, hi] (+CMEE, +CREG, +CLIP).
template <class Show>
CommandHandler Setting(const char* name, int lo, int hi, int Session::*field, Show show) {
  std::string prefix = std::string(name) + ": ";
  return [=](CommandContext& c) {
    switch (c.Form()) {
      case CommandForm::Test:
        c.Line(prefix + "(" + std::to_string(lo) + "-" + std::to_string(hi) + ")");
        return Result::Ok();
      case CommandForm::Read:
        c.Line(prefix + show(c));
        return Result::Ok();
      case CommandForm::Set: {
        auto n = c.ArgumentText().empty() ? std::optional<long>(0) : c.Number(0);
        if (!n || *n < lo || *n > hi || c.Arguments().size() > 1) return Result::Error();
        c.Settings().*field = static_cast<int>(*n);
        return Result::Ok();
      }
      case CommandForm::Action:
        return Result::Error();
    }
    return Result::Error();
  };
}

std::string OperatorText(CommandContext& c, int format) {
  const NetworkOperator& op = c.State().network;
  if (format == 2) return Quoted(op.code);
  return Quoted(c.EncodeText(Utf8ToText(op.name)));
}

Result Cops(CommandContext& c) {
  Session& s = c.Settings();
  const NetworkOperator& op = c.State().network;
  switch (c.Form()) {
    case CommandForm::Test:
      c.Line("+COPS: (2," + OperatorText(c, 0) + "," + OperatorText(c, 1) + "," + OperatorText(c, 2) +
             "),,(0-4),(0-2)");
      return Result::Ok();
    case CommandForm::Read:
      if (s.Registered())
        c.Line("+COPS: 0," + std::to_string(s.copsFormat) + "," + OperatorText(c, s.copsFormat));
      else
        c.Line("+COPS: 0");
      return Result::Ok();
    case CommandForm::Action:
      return Result::Error();
    case CommandForm::Set:
      break;
  }
  auto args = c.Arguments();
  auto mode = c.Number(0);
  if (!mode || *mode > 4 || args.size() > 3) return Result::Error();
  int format = s.copsFormat;
  if (args.size() >= 2 && !args[1].empty()) {
    auto f = c.Number(1);
    if (!f || *f > 2) return Result::Error();
    format = static_cast<int>(*f);
  }
  bool known = true;
  if (args.size() == 3) {
    auto name = format == 2 ? std::optional<std::u16string>(Utf8ToText(args[2].text)) : c.DecodeText(args[2].text);
    known = name && (format == 2 ? TextToUtf8(*name) == op.code : TextToUtf8(*name) == op.name);
  }
  switch (*mode) {
    case 0:
      s.registration = 1;
      break;
    case 1:
      if (args.size() < 3) return Result::Error();
      if (!known) return Result::Cme(32);
      s.registration = 1;
      break;
    case 2:
      s.registration = 0;
      break;
    case 3:
      break;
    case 4:
      // manual selection falls back to automatic when it fails
      if (args.size() < 3) return Result::Error();
      s.registration = 1;
      break;
  }
  s.copsFormat = format;
  return Result::Ok();
}

Result Cscs(CommandContext& c) {
  switch (c.Form()) {
    case CommandForm::Test: {
      const std::string& form = c.State().quirks.cscsList;
      std::string list;
      for (const auto& name : c.State().charsets)
        list += (list.empty() ? "\"" : ",\"") + (form == "ascii" && name == "IRA" ? "ASCII" : name) + "\"";
      c.Line(form == "no_parentheses" ? "+CSCS: " + list : "+CSCS: (" + list + ")");
      return Result::Ok();
    }
    case CommandForm::Read:
      c.Line(std::string("+CSCS: \"") + CharsetName(c.Settings().charset) + "\"");
      return Result::Ok();
    case CommandForm::Set: {
      auto args = c.Arguments();
      if (args.size() != 1) return Result::Error();
      auto charset = CharsetByName(args[0].text);
      if (!charset && c.State().quirks.cscsList == "ascii" && args[0].text == "ASCII") charset = Charset::Ira;
      const auto& offered = c.State().charsets;
      if (!charset || std::find(offered.begin(), offered.end(), CharsetName(*charset)) == offered.end())
        return Result::Cme(4);
      c.Settings().charset = *charset;
      return Result::Ok();
    }
    case CommandForm::Action:
      return Result::Error();
  }
  return Result::Error();
}

}  // namespace

void RegisterStatusCommands(CommandInterpreter& phone) {
  for (const char* name : {"+CGMI", "+GMI"}) phone.RegisterCommand(name, Identification(&Identity::manufacturer));
  for (const char* name : {"+CGMM", "+GMM"}) phone.RegisterCommand(name, Identification(&Identity::model));
  for (const char* name : {"+CGMR", "+GMR"}) phone.RegisterCommand(name, Identification(&Identity::revision));
  for (const char* name : {"+CGSN", "+GSN"}) phone.RegisterCommand(name, Identification(&Identity::imei));
  phone.RegisterCommand("+CIMI", Identification(&Identity::imsi));

  phone.RegisterCommand("+CSQ", [](CommandContext& c) {
    if (c.Form() == CommandForm::Test) {
      c.Line("+CSQ: (0-31,99),(0-7,99)");
      return Result::Ok();
    }
    if (c.Form() != CommandForm::Action || !c.ArgumentText().empty()) return Result::Error();
    int rssi = c.Settings().Registered() ? c.State().signal : 99;
    c.Line("+CSQ: " + std::to_string(rssi) + ",99");
    return Result::Ok();
  });
  phone.RegisterCommand("+CBC", [](CommandContext& c) {
    if (c.Form() == CommandForm::Test) {
      c.Line("+CBC: (0-3),(0-100)");
      return Result::Ok();
    }
    if (c.Form() != CommandForm::Action || !c.ArgumentText().empty()) return Result::Error();
    c.Line("+CBC: 0," + std::to_string(c.State().battery));
    return Result::Ok();
  });
  phone.RegisterCommand("+CPIN", [](CommandContext& c) {
    if (c.Form() == CommandForm::Read) {
      c.Line("+CPIN: READY");
      return Result::Ok();
    }
    if (c.Form() == CommandForm::Test) return Result::Ok();
    return Result::Cme(3);  // no PIN is asked for
  });
  phone.RegisterCommand("+CMEE", [cmee = Setting("+CMEE", 0, 2, &Session::cmee, [](CommandContext& c) {
                           return std::to_string(c.Settings().cmee);
                         })](CommandContext& c) { return c.State().quirks.noCmee ? Result::Error() : cmee(c); });
  phone.RegisterCommand("+CLIP", Setting("+CLIP", 0, 1, &Session::clip, [](CommandContext& c) {
                          return std::to_string(c.Settings().clip) + ",1";
                        }));
  phone.RegisterCommand("+CREG", Setting("+CREG", 0, 2, &Session::cregMode, [](CommandContext& c) {
                          const Session& s = c.Settings();
                          std::string text = std::to_string(s.cregMode) + "," + std::to_string(s.registration);
                          if (s.cregMode == 2 && s.Registered()) text += std::string(",") + kLocationArea;
                          return text;
                        }));
  phone.RegisterCommand("+COPS", Cops);
  auto functionality = std::make_shared<int>(1);
  phone.RegisterCommand("+CFUN", [functionality](CommandContext& c) {
    switch (c.Form()) {
      case CommandForm::Test: c.Line("+CFUN: (0,1,4),(0,1)"); return Result::Ok();
      case CommandForm::Read: c.Line("+CFUN: " + std::to_string(*functionality)); return Result::Ok();
      case CommandForm::Set: {
        auto fun = c.Number(0);
        if (!fun || (*fun != 0 && *fun != 1 && *fun != 4) || c.Arguments().size() > 2) return Result::Error();
        // Full functionality registers with the network, the others leave it.
        if (*fun != *functionality) c.Settings().registration = *fun == 1 ? 1 : 0;
        *functionality = static_cast<int>(*fun);
        return Result::Ok();
      }
      case CommandForm::Action: return Result::Error();
    }
    return Result::Error();
  });
  phone.RegisterCommand("+CSCS", Cscs);
}

}  // namespace phonesim
