// The readers of the phone's IrMC text objects: change log, information
// log, change counter and device information.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "phone/IrmcRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the object is caught.
  std::vector<char> text(data, data + size);
  const char* p = text.empty() ? nullptr : text.data();
  auto log = std::make_unique<IrmcChangeLog>();
  if (ParseIrmcChangeLog(p, size, *log)) {
    if (log->count < 0 || log->count > kIrmcChangeLogOverflow) __builtin_trap();
    int n = log->count == kIrmcChangeLogOverflow ? 0 : log->count;
    for (int i = 0; i < n; ++i)
      if (std::strlen(log->entries[i].luid) >= sizeof log->entries[i].luid) __builtin_trap();
    if (std::strlen(log->SN) >= sizeof log->SN || std::strlen(log->DID) >= sizeof log->DID) __builtin_trap();
  }
  IrmcInfo info;
  ParseIrmcInfo(p, size, info, true);
  if (std::strlen(info.DID) >= sizeof info.DID) __builtin_trap();
  uint32_t counter;
  ParseIrmcChangeCounter(p, size, counter);
  IrmcDeviceInfo device;
  ParseIrmcDeviceInfo(p, size, device);
  return 0;
}
