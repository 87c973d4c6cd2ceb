// Any RTTTL text is read without a fault, and what it gave is written as
// text that reads back.
#include <cstdlib>
#include <string>

#include "app/common/CMelody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CMelody melody;
  if (!melody.ParseRtttl(text.c_str())) return 0;
  CMelody back;
  if (!back.ParseRtttl(melody.RtttlText().c_str()) || back.count != melody.count) std::abort();
  return 0;
}
