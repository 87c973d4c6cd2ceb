/*
 * Holds the dial prefix between registry reads and writes: SetPrefix changes memory only, and Save
 * or the destructor stores it.
 */
#include "app/dialer/CDialPrefix.h"

#include "app/dialer/DialerRegistry.h"
#include "drivers/core/dRegKey.h"

CDialPrefix::CDialPrefix() { Load(); }

CDialPrefix::~CDialPrefix() { Save(); }

void CDialPrefix::Load() {
  dRegKey key(kPrefixKey);
  uint32_t used = 0;
  key.getDword(u"Used", &used);
  // Any stored value but 1 counts as off, and a leftover PrefixNumber is then not read.
  m_bUsed = used == 1 ? 1 : 0;
  m_prefix.clear();
  if (m_bUsed) ReadRegString(key, u"PrefixNumber", m_prefix);
}

bool CDialPrefix::Save() {
  dRegKey key(kPrefixKey);
  if (!m_bUsed) return key.setDword(u"Used", 0);  // the old prefix text stays
  // The text is written only once Used was stored.
  return key.setDword(u"Used", 1) && key.setString(u"PrefixNumber", m_prefix.c_str());
}

void CDialPrefix::SetPrefix(platform::WStringView text) {
  m_prefix = platform::WString(text);
  m_bUsed = m_prefix.empty() ? 0 : 1;
}

platform::WString CDialPrefix::Apply(platform::WStringView number) const {
  return m_bUsed ? m_prefix + platform::WString(number) : platform::WString(number);
}
