#include "tools/phonesim/ObexMode.h"

#include "tools/phonesim/CommandInterpreter.h"

namespace phonesim {

ObexMode::ObexMode(CommandInterpreter& phone) : server_(phone.State(), &phone.Faults()) {}

ModeHandler::Step ObexMode::Feed(std::string_view input, std::string& output) {
  ObexServer::Step step = server_.Feed(input, output);
  Step out{step.used, step.done};
  out.dropLink = step.dropLink;
  out.downMs = step.downMs;
  return out;
}

namespace {

Result EnterObex(CommandContext& ctx) {
  ctx.EnterMode(std::make_unique<ObexMode>(ctx.Phone()));
  return Result::Code("CONNECT", 1);
}

}  // namespace

void RegisterObexCommands(CommandInterpreter& phone) {
  // Sony Ericsson phones also take a service number (AT*EOBEX=4: the IrMC
  // sync service).
  phone.RegisterCommand("*EOBEX", [](CommandContext& ctx) {
    if (ctx.Form() == CommandForm::Test) return Result::Ok();
    if (ctx.Form() == CommandForm::Set && ctx.Number(0) && *ctx.Number(0) >= 0 && *ctx.Number(0) <= 4 &&
        ctx.Arguments().size() == 1)
      return EnterObex(ctx);
    if (ctx.Form() != CommandForm::Action || !ctx.ArgumentText().empty()) return Result::Error();
    return EnterObex(ctx);
  });
  phone.RegisterCommand("+CPROT", [](CommandContext& ctx) {
    if (ctx.Form() == CommandForm::Test) {
      ctx.Line("+CPROT: (0)");
      return Result::Ok();
    }
    if (ctx.Form() != CommandForm::Set || ctx.Number(0) != 0L || ctx.Arguments().size() > 1) return Result::Error();
    return EnterObex(ctx);
  });
}

}  // namespace phonesim
