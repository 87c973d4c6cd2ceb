#pragma once
// The standard command table of the phone, by group. Each function adds its
// group's handlers to the interpreter.
#include <string>
#include <string_view>

#include "tools/phonesim/Session.h"

namespace phonesim {

class CommandInterpreter;
struct PduInfo;

void RegisterBasicCommands(CommandInterpreter& phone);      // V.250: E V Q Z I S &F ...
void RegisterStatusCommands(CommandInterpreter& phone);     // identity, network, signal, battery, +CSCS, +CMEE
void RegisterPhonebookCommands(CommandInterpreter& phone);  // +CPBS +CPBR +CPBW
void RegisterMessageCommands(CommandInterpreter& phone);    // +CMGF +CPMS +CSCA +CMGL +CMGR +CMGD +CMGS +CMGW +CNMI
void RegisterCallCommands(CommandInterpreter& phone);       // D A H +CHUP +VTS +CKPD +CLCK +CMEC +CPAS
void RegisterObexCommands(CommandInterpreter& phone);       // *EOBEX +CPROT (ObexMode.h)

// Location area and cell of the simulated cell, as +CREG reports them.
inline constexpr const char* kLocationArea = "\"1A2B\",\"00C3D4\"";

// Text between double quotes, as answers show strings.
inline std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

// A message's user data as text mode shows it: default-alphabet text in the
// character set, anything else as hex octets.
std::string MessageBodyText(const PduInfo& info, Charset charset);

}  // namespace phonesim
