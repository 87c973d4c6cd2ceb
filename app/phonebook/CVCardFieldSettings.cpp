#include "app/phonebook/CVCardFieldSettings.h"

#include <cstring>

void CVCardFieldSettings::Reset() {
  for (int g = 0; g < kGroupCount; ++g) {
    m_groups[g] = VCardFieldGroup{};
    m_groups[g].include = 1;
    bool plain = g == GROUP_SPARE || g == GROUP_EMAIL;
    m_groups[g].pairs[0] = {plain ? 1 : 3, 40};
  }
}

void CVCardFieldSettings::AdaptToModel(int32_t model) {
  VCardFieldGroup& address = m_groups[GROUP_ADDRESS];
  if (model >= 120 && model <= 129) {
    std::strcpy(address.propertyName, "LABEL");
    return;
  }
  address.propertyName[0] = 0;
  if (model != 105) return;
  m_groups[GROUP_NAME].pairs[0].maxLength = 24;
  address.include = 7;
  // Street first: box and extended address stay empty.
  const VCardFieldPair pairs[7] = {{0, 0}, {0, 0}, {3, 40}, {3, 16}, {0, 0}, {3, 8}, {3, 16}};
  for (int k = 0; k < 7; ++k) address.pairs[k] = pairs[k];
  m_groups[GROUP_ORGANISATION].pairs[0].maxLength = 16;
  m_groups[GROUP_SPARE].pairs[0].maxLength = 64;
  m_groups[GROUP_TITLE].include = 0;
  m_groups[GROUP_NOTE].include = 0;
}

void CVCardFieldSettings::SetCharset(int32_t vcardCharset) {
  switch (vcardCharset) {
    case 1: m_nCodePage = 65001; break;
    case 2: m_nCodePage = 65000; break;
    case 3: m_nCodePage = 1200; break;
    default: m_nCodePage = 1252; break;
  }
}

CVCardFieldSettings& VCardFieldSettings() {
  static CVCardFieldSettings settings;
  return settings;
}
