// The call-log file as read at the dialer's first use: any bytes, never a
// crash and no list beyond its bound, also once a change wrote it back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/dialer/CCallLog.h"
#include "fuzz/support/FuzzHome.h"

namespace {

constexpr char16_t kPath[] = u"\\windows\\fuzzlog.txt";

void CheckBounds(const CCallLog& log) {
  for (int type = CALL_DIALLED; type <= CALL_MISSED; ++type)
    if (log.GetList(type)->size() > CCallLog::kMaxRecords) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string host = fuzzsupport::PrepareFuzzHome(u"\\windows", kPath);
  FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  CCallLog log(kPath);
  log.Load();
  CheckBounds(log);
  // A change writes the whole file; what it wrote reads again.
  bool changed = false;
  for (int type = CALL_DIALLED; type <= CALL_MISSED && !changed; ++type)
    changed = log.SetDuration(type, u"0:01");
  if (changed) {
    CCallLog again(kPath);
    again.Load();
    CheckBounds(again);
  }
  return 0;
}
