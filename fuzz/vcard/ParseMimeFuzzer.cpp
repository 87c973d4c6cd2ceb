#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vcard/VCard.h"
#include "vcard/VObject.h"
#include "vcard/VObjectWriter.h"
#include "vcard/VersitParser.h"

namespace {

// Reads every field the program reads; the buffers are the sizes it uses.
void ReadCard(VObject* object) {
  VCard card(object);
  char16_t t[7][VObj::kTextUnits];
  card.getName(t[0], t[1], t[2], t[3], t[4]);
  card.getAddress(t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
  card.getOrganization(t[0], t[1]);
  card.getHomeTelephone(t[0]);
  card.getWorkTelephone(t[0]);
  card.getMobilTelephone(t[0]);
  card.getFaxTelephone(t[0]);
  card.getTelephone(t[0]);
  card.getEmail(t[0]);
  card.getNote(t[0]);
  card.getTitle(t[0]);
  card.getIrMCLUID(t[0]);
  int type = 0;
  for (int i = 0; i < 64 && card.getTelephoneEx(i, t[0], &type); ++i) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VObject* list = Parse_MIME(reinterpret_cast<const char*>(data), size);
  for (VObject* object = list; object; object = object->next) {
    int length = 0;
    if (char* text = writeObjectToMemory(nullptr, &length, object)) {
      freeObjectList(Parse_MIME(text, static_cast<unsigned long>(length)));
      std::free(text);
    }
    ReadCard(object);
  }
  freeObjectList(list);
  clearNameTable();
  return 0;
}
