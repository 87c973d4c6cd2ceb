// Every picture reader (BMP, PNG, JPEG, GIF) on any bytes: refused or a
// bitmap within the size limits.
#include <cstdlib>

#include "platform/media/BmpFile.h"
#include "platform/media/CImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bitmap = platform::DecodePicture(std::span<const uint8_t>(data, size));
  if (bitmap && (bitmap->Width() > platform::kMaxPictureSide || bitmap->Height() > platform::kMaxPictureSide))
    std::abort();
  return 0;
}
