// Any iMelody text is read without a fault or a runaway repeat, and what it
// gave is written as text that reads back to the same notes.
#include <cstdlib>
#include <string>

#include "app/common/CIMelodyCodec.h"

namespace {
bool SameNotes(const CNoteList& a, const CNoteList& b) {
  const MelodyNoteNode *x = a.head, *y = b.head;
  for (; x && y; x = x->next, y = y->next)
    if (x->note != y->note || x->duration != y->duration || (x->IsTone() && x->octave != y->octave)) return false;
  return !x && !y;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CNoteList list;
  if (!CIMelodyCodec().ReadText(text.c_str(), list)) return 0;
  CNoteList back;
  if (!CIMelodyCodec().ReadText(CIMelodyCodec::WriteText(list), back) || !SameNotes(list, back)) std::abort();
  return 0;
}
