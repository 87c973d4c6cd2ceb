#include "drivers/core/FinalResult.h"

#include <cstddef>
#include <strings.h>

namespace {

struct Word {
  const char* verbose;
  const char* numeric;  // ATV0 form
  FinalKind kind;
};

// V.250's result codes that end a command line (CONNECT switches to data and
// RING is unsolicited; neither ends a command here).
constexpr Word kWords[] = {
    {"OK", "0", FinalKind::Ok},
    {"NO CARRIER", "3", FinalKind::NoCarrier},
    {"ERROR", "4", FinalKind::Error},
    {"NO DIALTONE", "6", FinalKind::NoDialtone},
    {"BUSY", "7", FinalKind::Busy},
    {"NO ANSWER", "8", FinalKind::NoAnswer},
};

struct ErrorName {
  int code;
  const char* text;
};

// GSM 07.07 mobile equipment errors (+CMEE=2 gives the text).
constexpr ErrorName kCmeNames[] = {
    {0, "phone failure"},
    {1, "no connection to phone"},
    {2, "phone-adaptor link reserved"},
    {3, "operation not allowed"},
    {4, "operation not supported"},
    {5, "PH-SIM PIN required"},
    {6, "PH-FSIM PIN required"},
    {7, "PH-FSIM PUK required"},
    {10, "SIM not inserted"},
    {11, "SIM PIN required"},
    {12, "SIM PUK required"},
    {13, "SIM failure"},
    {14, "SIM busy"},
    {15, "SIM wrong"},
    {16, "incorrect password"},
    {17, "SIM PIN2 required"},
    {18, "SIM PUK2 required"},
    {20, "memory full"},
    {21, "invalid index"},
    {22, "not found"},
    {23, "memory failure"},
    {24, "text string too long"},
    {25, "invalid characters in text string"},
    {26, "dial string too long"},
    {27, "invalid characters in dial string"},
    {30, "no network service"},
    {31, "network timeout"},
    {32, "network not allowed - emergency calls only"},
    {40, "network personalization PIN required"},
    {41, "network personalization PUK required"},
    {42, "network subset personalization PIN required"},
    {43, "network subset personalization PUK required"},
    {44, "service provider personalization PIN required"},
    {45, "service provider personalization PUK required"},
    {46, "corporate personalization PIN required"},
    {47, "corporate personalization PUK required"},
    {100, "unknown"},
};

// GSM 07.05 message service errors.
constexpr ErrorName kCmsNames[] = {
    {300, "ME failure"},
    {301, "SMS service of ME reserved"},
    {302, "operation not allowed"},
    {303, "operation not supported"},
    {304, "invalid PDU mode parameter"},
    {305, "invalid text mode parameter"},
    {310, "SIM not inserted"},
    {311, "SIM PIN required"},
    {312, "PH-SIM PIN required"},
    {313, "SIM failure"},
    {314, "SIM busy"},
    {315, "SIM wrong"},
    {316, "SIM PUK required"},
    {317, "SIM PIN2 required"},
    {318, "SIM PUK2 required"},
    {320, "memory failure"},
    {321, "invalid memory index"},
    {322, "memory full"},
    {330, "SMSC address unknown"},
    {331, "no network service"},
    {332, "network timeout"},
    {340, "no +CNMA acknowledgement expected"},
    {500, "unknown error"},
};

template <size_t N>
const char* NameOf(const ErrorName (&table)[N], int code) {
  for (const ErrorName& e : table)
    if (e.code == code) return e.text;
  return nullptr;
}

// The number or the verbose text after the colon; -1 when it is neither.
template <size_t N>
int ErrorCode(std::string_view rest, const ErrorName (&table)[N]) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  if (rest.empty()) return -1;
  int code = 0;
  size_t i = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && code < 100000; ++i) code = code * 10 + (rest[i] - '0');
  if (i == rest.size()) return code;
  for (const ErrorName& e : table) {
    std::string_view text(e.text);
    if (text.size() == rest.size() && strncasecmp(text.data(), rest.data(), text.size()) == 0) return e.code;
  }
  return -1;
}

}  // namespace

FinalResult ClassifyFinal(std::string_view line) {
  for (const Word& w : kWords)
    if (line == w.verbose || line == w.numeric) return {w.kind, 0};
  constexpr std::string_view kCme = "+CME ERROR:", kCms = "+CMS ERROR:";
  if (line.substr(0, kCme.size()) == kCme) {
    int code = ErrorCode(line.substr(kCme.size()), kCmeNames);
    if (code >= 0) return {FinalKind::CmeError, code};
  } else if (line.substr(0, kCms.size()) == kCms) {
    int code = ErrorCode(line.substr(kCms.size()), kCmsNames);
    if (code >= 0) return {FinalKind::CmsError, code};
  }
  return {};
}

const char* PhoneErrorName(FinalKind kind, int code) {
  if (kind == FinalKind::CmeError) return NameOf(kCmeNames, code);
  if (kind == FinalKind::CmsError) return NameOf(kCmsNames, code);
  return nullptr;
}

bool EndsCall(FinalKind kind) {
  switch (kind) {
    case FinalKind::Error:
    case FinalKind::CmeError:
    case FinalKind::NoCarrier:
    case FinalKind::Busy:
    case FinalKind::NoAnswer:
    case FinalKind::NoDialtone: return true;
    default: return false;
  }
}
