// The OBEX driver's readers of what the phone sends: one vCard of a
// phonebook download (first byte even) or the headers of a PUT's answer
// (odd). A card read is written back and read again, as a write would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/models/IrmcCards.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const size_t length = size - 1;
  if (data[0] % 2) {
    char16_t luid[kPbLuidUnits];
    LuidOfPutReply(body, static_cast<int32_t>(length), luid);
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(body), length);
  PhonebookRecord record{};
  if (!CardToRecord(text.c_str(), text.size(), record)) return 0;
  const std::string card = RecordToCard(record);
  PhonebookRecord again{};
  CardToRecord(card.c_str(), card.size(), again);
  return 0;
}
