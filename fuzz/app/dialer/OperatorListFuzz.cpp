// A "+COPS=?" reply from the phone: any bytes, never a crash, every entry
// within the group limit, and the chosen entry stays one of them.
#include <cstdint>
#include <string_view>

#include "app/dialer/COperatorList.h"
#include "app/shell/CGsmOperatorTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A small table so that code look-ups find names too.
  static CGsmOperatorTable table = [] {
    CGsmOperatorTable t;
    static const char kTable[] = "[49]\r\nGermany\r\n26201=T-Mobile D\r\n26202=Vodafone D2\r\n";
    t.ParseBytes({reinterpret_cast<const uint8_t*>(kTable), sizeof kTable - 1});
    return t;
  }();
  // The first byte picks the model and whether the table is there.
  int model = 100 + (data[0] & 0x7F);
  std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  COperatorList list;
  list.Parse(reply, model, (data[0] & 0x80) ? &table : nullptr);
  if (list.GetCount() != static_cast<int>(list.Entries().size())) __builtin_trap();
  for (const auto& e : list.Entries())
    if (e.longName.size() > COperatorList::kMaxEntryChars || e.numericCode.size() > COperatorList::kMaxEntryChars)
      __builtin_trap();
  list.SetChosen(list.GetCount() - 1);
  if (list.GetCount() > 0 && list.GetChosenEntry() != &list.Entries().back()) __builtin_trap();
  return 0;
}
