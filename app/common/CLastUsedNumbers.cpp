#include "app/common/CLastUsedNumbers.h"

#include "app/common/RegistryValues.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/Registry.h"
#include "platform/ui/ComboBox.h"

using platform::WString;

CLastUsedNumbers::CLastUsedNumbers(const char16_t* key) { platform::CopyText(m_szKey, 260, key ? key : kDefaultKey); }

CLastUsedNumbers::~CLastUsedNumbers() = default;  // every change is written when made

void CLastUsedNumbers::Load() {
  dRegKey key(m_szKey);
  m_nCount = 0;
  for (int i = 0; i < m_nCapacity; ++i) {
    WString name, number;
    if (!ReadRegString(key, IndexedName(u"LastUsed%02dName", i).c_str(), name) ||
        !ReadRegString(key, IndexedName(u"LastUsed%02dNumber", i).c_str(), number))
      break;
    m_pairs[i] = {std::move(name), std::move(number)};
    ++m_nCount;
  }
  for (int i = m_nCount; i < kCapacity; ++i) m_pairs[i] = {};
  m_bLoaded = 1;
}

bool CLastUsedNumbers::Save() {
  if (!m_bLoaded) return false;
  platform::Registry& registry = platform::Registry::Instance();
  std::optional<platform::Registry::KeyId> key = registry.CreateKey(m_szKey);
  if (!key) return false;
  // One transaction: the whole list is one sync of the registry, not two
  // for each pair that moved.
  std::vector<std::pair<WString, WString>> values;
  for (int i = 0; i < m_nCount; ++i) {
    values.emplace_back(IndexedName(u"LastUsed%02dName", i), m_pairs[i].name);
    values.emplace_back(IndexedName(u"LastUsed%02dNumber", i), m_pairs[i].number);
  }
  return registry.SetStrings(*key, values) == platform::RegResult::Ok;
}

void CLastUsedNumbers::Add(const char16_t* name, const char16_t* number) {
  Load();  // another instance may have changed the list since
  Put(name, number);
  Save();
}

void CLastUsedNumbers::AddAll(const CNameNumberArray& recipients) {
  Load();
  for (const NameNumber& r : recipients) Put(r.name.empty() ? nullptr : r.name.c_str(), r.number.c_str());
  Save();
}

void CLastUsedNumbers::Put(const char16_t* name, const char16_t* number) {
  WString given = name ? name : u"";
  WString n = number ? number : u"";
  if (given.empty() && n.empty()) return;
  int found = -1;
  for (int i = 0; i < m_nCount; ++i)
    if (m_pairs[i].number == n) {
      found = i;
      break;
    }
  WString oldName;
  int last;
  if (found >= 0) {
    oldName = m_pairs[found].name;
    last = found;
  } else {
    if (m_nCount < m_nCapacity) ++m_nCount;
    last = m_nCount - 1;
  }
  for (int i = last; i > 0; --i) m_pairs[i] = m_pairs[i - 1];
  m_pairs[0].number = n;
  m_pairs[0].name = (oldName.empty() || oldName == n) ? given : oldName;
}

WString CLastUsedNumbers::GetItemText(int i) const {
  const Pair& p = m_pairs[i];
  if (!p.name.empty() && p.name != p.number) return p.name + u"(" + p.number + u")";
  return p.number;
}

int CLastUsedNumbers::FillComboBox(ui::ComboBox& combo) {
  Load();
  for (int i = 0; i < m_nCount; ++i) {
    int item = combo.AddString(GetItemText(i));
    if (item >= 0) combo.SetItemData(item, static_cast<uintptr_t>(i));
  }
  return m_nCount;
}

int CLastUsedNumbers::FillStringArray(std::vector<WString>& out) {
  Load();
  out.clear();
  for (int i = 0; i < m_nCount; ++i) out.push_back(GetItemText(i));
  return m_nCount;
}

const WString& CLastUsedNumbers::GetName(int i) const {
  static const WString empty;
  return i >= 0 && i < m_nCount ? m_pairs[i].name : empty;
}

const WString& CLastUsedNumbers::GetNumber(int i) const {
  static const WString empty;
  return i >= 0 && i < m_nCount ? m_pairs[i].number : empty;
}
