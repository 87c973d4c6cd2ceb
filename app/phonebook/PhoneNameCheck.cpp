#include "app/phonebook/PhoneNameCheck.h"

#include <cstring>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/PhonebookText.h"

NameWriting NameWritingOf(const PhoneProfile* profile) {
  if (!profile) return NameWriting::GsmOnly;
  if (!profile->Ucs2Active) return profile->Ucs2Supported ? NameWriting::GsmElseUcs2Hex : NameWriting::GsmOnly;
  const char* cs = profile->PhonebookCharSet;
  size_t len = strnlen(cs, sizeof profile->PhonebookCharSet);
  if (len < 4 || len >= sizeof profile->PhonebookCharSet || cs[0] != '=' || cs[1] != '"' || cs[len - 1] != '"')
    return NameWriting::GsmOnly;
  for (size_t i = 2; i + 1 < len; ++i) {
    char c = cs[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return NameWriting::GsmOnly;
  }
  return std::strcmp(cs, "=\"UTF-8\"") == 0 ? NameWriting::Utf8 : NameWriting::Ucs2Hex;
}

bool IsNameSendable(platform::WStringView name, NameWriting writing) {
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F) return false;
  switch (writing) {
    case NameWriting::Ucs2Hex:
    case NameWriting::GsmElseUcs2Hex: return true;
    case NameWriting::Utf8: return name.find(u'"') == platform::WStringView::npos;
    case NameWriting::GsmOnly: break;
  }
  platform::WString text(name);
  std::vector<uint8_t> gsm(text.size() * 2 + 1);
  int n = Ucs2ToGsm(text.c_str(), gsm.data(), gsm.size());
  for (int i = 0; i < n; ++i)
    if (!IsCommandLineSafe(gsm[static_cast<size_t>(i)])) return false;
  return true;
}
