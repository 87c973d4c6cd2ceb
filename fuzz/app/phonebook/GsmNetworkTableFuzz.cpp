// The GSM network table file: any bytes, never a crash, no field beyond
// the line limit, and look-ups on what was read stay consistent.
#include <cstdint>
#include <string>

#include "app/shell/CGsmOperatorTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CGsmOperatorTable table;
  table.ParseBytes({data, size});
  for (const auto& c : table.Countries())
    if (c.code.size() > CGsmOperatorTable::kMaxLineChars || c.name.size() > CGsmOperatorTable::kMaxLineChars)
      __builtin_trap();
  int country = table.ChooseCountry(u"49");
  auto nets = table.NetworksOf(country);
  int chosen = table.ChooseNetwork(nets);
  if (!nets.empty() && (chosen < 0 || static_cast<size_t>(chosen) >= nets.size())) __builtin_trap();
  char16_t buf[8];
  for (size_t i = 0; i < table.Networks().size() && i < 8; ++i) table.GetNetworkCode(static_cast<int>(i), buf, 7);
  platform::WString name;
  if (!table.Networks().empty()) {
    std::string narrow;
    for (char16_t c : table.Networks()[0].code) narrow.push_back(static_cast<char>(c));
    table.FindNetworkName(narrow.c_str(), name);
  }
  return 0;
}
