#pragma once
// OBEX mode on the serial link: after "AT*EOBEX" (Ericsson and Sony
// Ericsson phones) or "AT+CPROT=0" (the V.250 protocol switch most other
// phones use) the phone answers CONNECT and the line carries OBEX until the
// client's DISCONNECT; then AT commands again.
#include "tools/phonesim/CommandContext.h"
#include "tools/phonesim/ObexServer.h"

namespace phonesim {

class CommandInterpreter;

class ObexMode : public ModeHandler {
 public:
  explicit ObexMode(CommandInterpreter& phone);
  Step Feed(std::string_view input, std::string& output) override;

 private:
  ObexServer server_;
};

// Adds "*EOBEX" and "+CPROT" to the command table.
void RegisterObexCommands(CommandInterpreter& phone);

}  // namespace phonesim
