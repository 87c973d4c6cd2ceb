// Any MIDI image is read without a fault, and what it gave is written as a
// file that reads back.
#include <cstdlib>

#include "platform/melody/CMidiMelodyConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CNoteList list;
  if (!CMidiMelodyConverter().ReadFromMemory(data, size, list)) return 0;
  std::vector<uint8_t> image = CMidiMelodyConverter::BuildMidiImage(list);
  CNoteList back;
  if (image.empty() || !CMidiMelodyConverter().ReadFromMemory(image.data(), image.size(), back)) std::abort();
  return 0;
}
