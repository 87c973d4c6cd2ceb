#pragma once
// The final result codes that end an AT command's answer (V.250, GSM 07.07
// and 07.05), as one table: the engine tells the waiting command's end by it,
// and the driver log tells where a message's text ends by the same table.
#include <string_view>

enum class FinalKind {
  None,        // not a final result: an answer line, a report, a message text
  Ok,
  Error,
  CmeError,    // "+CME ERROR: n" or its verbose form
  CmsError,    // "+CMS ERROR: n" or its verbose form
  NoCarrier,
  Busy,
  NoAnswer,
  NoDialtone,
};

struct FinalResult {
  FinalKind kind = FinalKind::None;
  int code = 0;  // the +CME/+CMS number (a verbose text's number too); 0 otherwise
};

// One whole received line (without its end). Result words are matched whole
// and as written, the numeric forms of ATV0 too ("0", "3", "4", "6", "7",
// "8"); after "+CME ERROR:" and "+CMS ERROR:" only a number or a text of the
// standards' tables (without regard to case) makes a final, so a message
// text such as "Okay, bis 8" or "Error: Konto gesperrt" never does.
FinalResult ClassifyFinal(std::string_view line);

// The standards' text of a +CME or +CMS error number ("SIM busy"), or null
// for a number they do not name.
const char* PhoneErrorName(FinalKind kind, int code);

// Whether the result ends or refuses a call in progress.
bool EndsCall(FinalKind kind);
