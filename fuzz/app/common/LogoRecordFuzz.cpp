// A downloaded logo record of any content: its kind, size and data come
// from the phone. Refused or turned into a picture of the size it states.
#include <cstdlib>
#include <cstring>

#include "app/common/CLogoPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  LogoRecord r{};
  r.kind = data[0] % 3;
  r.width = data[1];
  r.height = data[2];
  r.logoType = data[3] & 1 ? LOGO_OPERATOR : LOGO_CALLER_GROUP;
  r.dataLength = static_cast<int32_t>(size - 4);
  r.data = static_cast<uint8_t*>(std::malloc(size - 4 + 1));
  std::memcpy(r.data, data + 4, size - 4);
  CLogoPicture picture;
  if (picture.FromLogoRecord(r)) {
    int w, h;
    picture.GetImageSize(&w, &h);
    if (!picture.GetBitmap() || picture.GetBitmap()->Width() != w || picture.GetBitmap()->Height() != h) std::abort();
  }
  if (r.data) std::abort();  // the record's buffers are always released
  return 0;
}
