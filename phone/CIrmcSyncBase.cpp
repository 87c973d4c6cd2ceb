#include "phone/CIrmcSyncBase.h"

#include <cstdio>
#include <memory>

int CIrmcSyncBase::GetChangeCounter(uint32_t* counter) {
  const uint8_t* data;
  int32_t length;
  uint32_t value = 0;
  if (!counter || !Fetch("telecom/pb/luid/cc.log", &data, &length)) return 0;
  if (!ParseIrmcChangeCounter(reinterpret_cast<const char*>(data), static_cast<size_t>(length), value)) return 0;
  *counter = value;
  return 1;
}

int CIrmcSyncBase::GetChangeLog(uint32_t changeCounter, IrmcChangeLog* log) {
  if (!log) return 0;
  char name[48];
  std::snprintf(name, sizeof name, "telecom/pb/luid/%u.log", static_cast<unsigned>(changeCounter));
  const uint8_t* data;
  int32_t length;
  if (!Fetch(name, &data, &length)) return 0;
  // The caller's record stays as it was unless the whole log was read.
  auto parsed = std::make_unique<IrmcChangeLog>();
  if (!ParseIrmcChangeLog(reinterpret_cast<const char*>(data), static_cast<size_t>(length), *parsed)) return 0;
  *log = *parsed;
  return 1;
}
