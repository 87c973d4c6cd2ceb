// The old phonebook text format: any bytes, never a crash, every field
// within the format's 256 characters.
#include <cstdint>

#include "app/phonebook/PhonebookDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const PbfEntry& entry : ParsePbfText(data, size))
    if (entry.name.size() > 256 || entry.number.size() > 256) __builtin_trap();
  return 0;
}
