#include "app/dialer/CSpeedDialList.h"

#include "app/dialer/DialerRegistry.h"
#include "drivers/core/dRegKey.h"

CSpeedDialList::CSpeedDialList() { Load(); }

CSpeedDialList::~CSpeedDialList() { Save(); }

void CSpeedDialList::Load() {
  m_entries.clear();
  dRegKey key(kSpeedDialKey);
  uint32_t count = 0;
  key.getDword(u"sdcount", &count);
  // A damaged count must not make us read without end: the names are
  // "%02d", so 100 entries is the most there can be.
  if (count > 100) count = 100;
  for (uint32_t i = 0; i < count; ++i) {
    Entry e;
    ReadRegString(key, IndexedName(u"LastUsed%02dName", static_cast<int>(i)).c_str(), e.name);
    ReadRegString(key, IndexedName(u"LastUsed%02dNumber", static_cast<int>(i)).c_str(), e.number);
    m_entries.push_back(std::move(e));
  }
}

bool CSpeedDialList::Save() {
  dRegKey key(kSpeedDialKey);
  bool ok = key.setDword(u"sdcount", static_cast<uint32_t>(m_entries.size()));
  for (size_t i = 0; i < m_entries.size(); ++i) {
    int n = static_cast<int>(i);
    ok = key.setString(IndexedName(u"LastUsed%02dName", n).c_str(), m_entries[i].name.c_str()) && ok;
    ok = key.setString(IndexedName(u"LastUsed%02dNumber", n).c_str(), m_entries[i].number.c_str()) && ok;
  }
  return ok;
}

void CSpeedDialList::Add(platform::WStringView name, platform::WStringView number) {
  m_entries.push_back({platform::WString(name), platform::WString(number)});
}

bool CSpeedDialList::Remove(int index) {
  if (!GetAt(index)) return false;
  m_entries.erase(m_entries.begin() + index);
  return true;
}

bool CSpeedDialList::Replace(int index, platform::WStringView name, platform::WStringView number) {
  if (!GetAt(index)) return false;
  m_entries[index] = {platform::WString(name), platform::WString(number)};
  return true;
}

const CSpeedDialList::Entry* CSpeedDialList::GetAt(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_entries.size() ? &m_entries[index] : nullptr;
}
