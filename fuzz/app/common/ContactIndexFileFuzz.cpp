// The contacts index file as read at start: any bytes, never a crash; a
// loaded table is written back byte for byte.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "app/common/CContactIndex.h"
#include "platform/core/ByteOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CContactIndex index;
  constexpr size_t kFile = CContactIndex::kFileBytes;
  // An input that begins with 'F' is the start of a file whose other slots
  // are empty, so the loader's full path runs without the fuzzer having to
  // grow 128 KB inputs. One buffer serves every input; only what the last
  // input wrote is cleared again.
  static std::vector<uint8_t> file(kFile, 0xFF);
  static size_t dirty = 0;
  std::span<const uint8_t> bytes(data, size);
  if (size > 0 && size < kFile && data[0] == 'F') {
    std::memcpy(file.data(), data, size);
    if (dirty > size) std::memset(file.data() + size, 0xFF, dirty - size);
    dirty = size;
    // With its checksum, so that the table is read.
    constexpr size_t body = CContactIndex::kStampBytes + CContactIndex::kTableBytes;
    platform::PutLE32(file.data() + body, CContactIndex::Checksum(std::span<const uint8_t>(file.data(), body)));
    bytes = file;
  }
  if (!index.LoadBytes(bytes)) return 0;

  const auto& table = index.GetTable();
  const uint8_t* slots = bytes.data() + CContactIndex::kStampBytes;
  static_assert(sizeof table == CContactIndex::kTableBytes);
  if constexpr (std::endian::native == std::endian::little) {
    if (std::memcmp(table.data(), slots, sizeof table) != 0) __builtin_trap();
  } else {
    for (int b = 0; b < CContactIndex::kBuckets; ++b)
      for (int s = 0; s < CContactIndex::kSlots; ++s)
        if (static_cast<uint32_t>(table[b][s]) != platform::GetLE32(slots + (b * CContactIndex::kSlots + s) * 4))
          __builtin_trap();
  }
  index.RemoveOid(static_cast<int32_t>(platform::GetLE32(slots)));
  return 0;
}
