// The phonebook data file's plain stream: any bytes, never a crash; a file
// that reads is written back in the newest layout and reads again the same.
#include <cstdint>
#include <vector>

#include "app/phonebook/PhonebookDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool protectedStream : {false, true}) {
    DataFileContents read;
    if (ParseDataFile(data, size, protectedStream, read) != DataFileError::None) continue;
    std::vector<CPhonebookItem*> items;
    for (auto& item : read.items) items.push_back(item.get());
    std::vector<uint8_t> written = BuildDataFile(items, protectedStream);
    DataFileContents again;
    if (ParseDataFile(written.data(), written.size(), protectedStream, again) != DataFileError::None ||
        again.items.size() != read.items.size())
      __builtin_trap();
    std::vector<CPhonebookItem*> second;
    for (auto& item : again.items) second.push_back(item.get());
    if (BuildDataFile(second, protectedStream) != written) __builtin_trap();
  }
  return 0;
}
