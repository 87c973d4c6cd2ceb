// Any bytes are refused or read as a bitmap that writes and reads back the
// same; nothing is read past the data.
#include <cstdlib>

#include "platform/media/BmpFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bitmap = platform::DecodeBmp(std::span<const uint8_t>(data, size));
  if (!bitmap) return 0;
  auto back = platform::DecodeBmp(platform::EncodeBmp(*bitmap));
  if (!back || !(*back == *bitmap)) std::abort();
  return 0;
}
