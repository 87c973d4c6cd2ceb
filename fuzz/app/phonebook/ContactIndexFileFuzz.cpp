// The contacts index file as read at start: any bytes, never a crash; a
// loaded table is written back byte for byte.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/phonebook/CContactIndex.h"
#include "platform/core/ByteOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CContactIndex index;
  // Inputs shorter than a file are stretched, so the loader's full path runs.
  std::vector<uint8_t> bytes(data, data + size);
  if (!bytes.empty() && bytes.size() < CContactIndex::kFileBytes && bytes[0] == 'F') bytes.resize(CContactIndex::kFileBytes);
  if (!index.LoadBytes(bytes)) return 0;
  const auto& table = index.GetTable();
  for (int b = 0; b < CContactIndex::kBuckets; ++b)
    for (int s = 0; s < CContactIndex::kSlots; ++s) {
      size_t off = CContactIndex::kStampBytes + (static_cast<size_t>(b) * CContactIndex::kSlots + s) * 4;
      if (static_cast<uint32_t>(table[b][s]) != platform::GetLE32(bytes.data() + off)) __builtin_trap();
    }
  index.RemoveOid(static_cast<int32_t>(platform::GetLE32(bytes.data() + 8)));
  return 0;
}
