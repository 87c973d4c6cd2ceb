// Any eMelody text is read without a fault.
#include <string>

#include "app/common/CEMelodyCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CNoteList list;
  CEMelodyCodec().ReadText(text.c_str(), list);
  return 0;
}
