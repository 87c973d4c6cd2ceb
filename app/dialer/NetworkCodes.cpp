#include "app/dialer/NetworkCodes.h"

#include "app/shell/CGsmOperatorTable.h"

std::string OperatorTextKey(std::string_view text, int model) {
  if (model == kSwappedCodeModel && text.size() >= 6)
    return {text[2], text[1], text[0], text[3], text[5], text[4]};
  return std::string(text);
}

std::string NumericCodeKey(std::string_view code, int model) {
  if (model == kSwappedCodeModel) {
    if (code.size() < 5) return std::string(code);
    return {code[2], code[1], code[0], ' ', code[4], code[3]};
  }
  if (code.size() <= 3) return std::string(code);
  return std::string(code.substr(0, 3)) + " " + std::string(code.substr(3));
}

bool LookupNetworkName(const CGsmOperatorTable& table, const std::string& key, platform::WString& name) {
  if (table.FindNetworkName(key.c_str(), name)) return true;
  if (key.size() == 6 && key.compare(0, 4, "310 ") == 0) return table.FindNetworkName((key + "0").c_str(), name);
  return false;
}
