/*
 * Reads a two-section text file of countries and GSM networks and offers both lists to combo
 * boxes. Load clears the tables, decodes the bytes into lines and sorts each line into the current
 * section's table. The choice of country and network follows the preset network code when there is
 * one; otherwise the country follows the device's locale. Combo items carry table indexes as item
 * data, so they map back to the right row whatever order the combo shows. FillCountryCombo sets
 * the country that FillNetworkCombo uses when it is given a negative index.
 */
#include "app/shell/CGsmOperatorTable.h"

#include <langinfo.h>
#include <locale.h>

#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/ui/ComboBox.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

// A file this size is no network table; refuse it rather than fill memory.
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

bool BeginsWith(WStringView text, WStringView prefix) {
  // An empty prefix matches nothing; otherwise a country without a calling code would match every
  // device.
  return !prefix.empty() && text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// By item data, so that a sorted combo selects the right entry.
void SelectByData(ui::ComboBox& combo, uintptr_t data) {
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (combo.GetItemData(i) == data) {
      combo.SetCurSel(i);
      return;
    }
  }
}

}  // namespace

bool CGsmOperatorTable::Load(WStringView path, const char16_t* preset) {
  // On failure the old preset stays, but the tables have already been emptied. A null preset after
  // a good read also keeps the old one.
  if (!LoadFile(path)) return false;
  if (preset) platform::CopyText(m_szPreset, kPresetChars + 1, WStringView(preset, platform::TextLength(preset)));
  return true;
}

bool CGsmOperatorTable::LoadFile(WStringView path) {
  m_countries.clear();
  m_networks.clear();
  // Lines ahead of any section heading are taken as countries.
  m_bInCountries = 1;
  auto host = platform::ResolveDevicePath(path);
  std::vector<uint8_t> bytes;
  if (!host || !platform::ReadWholeFile(*host, bytes, kMaxFileBytes)) return false;
  ParseBytes(bytes);
  return true;
}

void CGsmOperatorTable::ParseBytes(std::span<const uint8_t> bytes) {
  WString line;
  bool lineStart = true;
  // Two bytes make one unit, low byte first: 0x34 0x00 is "4". An odd last byte is ignored.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (c == u'\r') {
      // CR ends a line and LF is skipped, so CR LF files work and blank lines add no rows.
      if (!line.empty() && !ParseLine(line)) break;
      line.clear();
      lineStart = true;
      continue;
    }
    if (c == u'\n') continue;
    // The mark is dropped only as the first character of a line; left in, it would keep the first
    // section heading from being recognised.
    if (lineStart && c == kByteOrderMark) {
      lineStart = false;
      continue;
    }
    lineStart = false;
    // Longer lines are cut to what the reader has room for.
    if (line.size() < kMaxLineChars) line.push_back(c);
  }
  // A last line without CR is not taken.
}

// Takes the text up to the next comma and moves the cursor behind it. From 460, "China",86 the
// second call sees the quoted name with a leading blank and returns China. After the last field
// the cursor is empty, so further calls return empty texts.
WString CGsmOperatorTable::NextField(WStringView& cursor) {
  size_t comma = cursor.find(u',');
  WStringView field = cursor.substr(0, comma);
  cursor = comma == WStringView::npos ? WStringView() : cursor.substr(comma + 1);
  size_t start = field.find_first_not_of(u' ');
  field = start == WStringView::npos ? WStringView() : field.substr(start);
  if (!field.empty() && field.front() == u'"') field.remove_prefix(1);
  if (!field.empty() && field.back() == u'"') field.remove_suffix(1);
  while (!field.empty() && field.back() == u' ') field.remove_suffix(1);
  return WString(field);
}

bool CGsmOperatorTable::ParseLine(WStringView line) {
  if (line.starts_with(u"[GSM_Countries]")) {
    m_bInCountries = 1;
    return true;
  }
  if (line.starts_with(u"[GSM_Networks]")) {
    m_bInCountries = 0;
    return true;
  }
  // Missing fields come out empty, so a short line still adds a row.
  WStringView cursor = line;
  if (m_bInCountries) {
    Country c;
    c.code = NextField(cursor);
    c.name = NextField(cursor);
    c.callingCode = NextField(cursor);
    m_countries.push_back(std::move(c));
  } else {
    Network n;
    n.code = NextField(cursor);
    n.name = NextField(cursor);
    m_networks.push_back(std::move(n));
  }
  return true;
}

int CGsmOperatorTable::ChooseCountry(WStringView callingCode, WStringView countryName) const {
  WStringView preset(m_szPreset);
  int first = -1;
  for (size_t i = 0; i < m_countries.size(); ++i) {
    // A preset decides alone: "460 00" picks the country with code "460". If no country fits it,
    // the result is -1 and the calling code is not tried.
    if (!preset.empty()) {
      if (BeginsWith(preset, m_countries[i].code)) return static_cast<int>(i);
      continue;
    }
    if (!BeginsWith(callingCode, m_countries[i].callingCode)) continue;
    // Countries share calling codes (+1 is the United States, Canada and
    // more): the one the device's locale names wins over the first.
    if (!countryName.empty() && platform::EqualsNoCase(m_countries[i].name, countryName)) return static_cast<int>(i);
    // Only remembered, because a later country with the same calling code may still match by name.
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

std::vector<int> CGsmOperatorTable::NetworksOf(int countryIndex) const {
  std::vector<int> out;
  if (countryIndex < 0 || static_cast<size_t>(countryIndex) >= m_countries.size()) return out;
  // The blank keeps code "31" from taking the networks of "310"; "460 " takes "460 00".
  WString prefix = m_countries[countryIndex].code + u" ";
  for (size_t i = 0; i < m_networks.size(); ++i)
    if (m_networks[i].code.starts_with(prefix)) out.push_back(static_cast<int>(i));
  return out;
}

// The result is a position in the given list, not an index into m_networks; callers have to go
// through networks[result].
int CGsmOperatorTable::ChooseNetwork(const std::vector<int>& networks) const {
  if (networks.empty()) return -1;
  // By the whole code: "310 26" begins "310 260" but is another network.
  WStringView preset(m_szPreset);
  while (!preset.empty() && preset.back() == u' ') preset.remove_suffix(1);
  if (!preset.empty())
    for (size_t i = 0; i < networks.size(); ++i)
      if (m_networks[networks[i]].code == preset) return static_cast<int>(i);
  return 0;
}

int CGsmOperatorTable::GetNetworkCode(int networkIndex, char16_t* buffer, int length) const {
  // The result is 1 in every case and tells nothing about success. An index out of range gives an
  // empty code, while a null buffer or negative length writes nothing.
  if (!buffer || length < 0) return 1;
  WStringView code;
  if (networkIndex >= 0 && static_cast<size_t>(networkIndex) < m_networks.size()) code = m_networks[networkIndex].code;
  platform::CopyText(buffer, static_cast<size_t>(length) + 1, code);
  return 1;
}

bool CGsmOperatorTable::FindNetworkName(const char* code, WString& name) const {
  if (!code) return false;
  WString wide;
  // The cast to unsigned keeps bytes above 0x7F from being sign-extended: 0xE9 becomes 0x00E9, not
  // 0xFFE9.
  for (const char* p = code; *p; ++p) wide.push_back(static_cast<unsigned char>(*p));
  for (const auto& n : m_networks) {
    // The whole code has to match, blank included, as in "460 00". Without a match, name is left
    // as it was.
    if (n.code == wide) {
      name = n.name;
      return true;
    }
  }
  return false;
}

namespace {

// One item of one category of the user's locale; empty when it has none.
WString UserLocaleText(int categoryMask, nl_item item) {
  // The empty name selects the locale from the user's environment. A separate locale object leaves
  // the program's own locale settings untouched.
  locale_t loc = newlocale(categoryMask, "", static_cast<locale_t>(0));
  if (!loc) return {};
  const char* text = nl_langinfo_l(item, loc);
  // Copied before freelocale, because the text belongs to the locale object.
  WString out = text ? platform::Utf8ToUtf16(text) : WString();
  freelocale(loc);
  return out;
}

}  // namespace

WString DeviceCallingCode() { return UserLocaleText(LC_TELEPHONE_MASK, _NL_TELEPHONE_INT_PREFIX); }

WString DeviceCountryName() { return UserLocaleText(LC_ADDRESS_MASK, _NL_ADDRESS_COUNTRY_NAME); }

int CGsmOperatorTable::FillCountryCombo(ui::ComboBox& combo) {
  combo.ResetContent();
  for (size_t i = 0; i < m_countries.size(); ++i) {
    int item = combo.AddString(m_countries[i].name);
    if (item >= 0) combo.SetItemData(item, i);
  }
  // With a preset the locale is not asked, since ChooseCountry would ignore the calling code
  // anyway.
  int country = m_szPreset[0] ? ChooseCountry({}) : ChooseCountry(DeviceCallingCode(), DeviceCountryName());
  if (country >= 0) m_nSelectedCountry = country;
  // Without a match the country stays: the box still names the country
  // whose networks the network list shows.
  if (m_nSelectedCountry >= 0 && static_cast<size_t>(m_nSelectedCountry) < m_countries.size())
    SelectByData(combo, static_cast<uintptr_t>(m_nSelectedCountry));
  return 1;
}

int CGsmOperatorTable::FillNetworkCombo(int countryIndex, ui::ComboBox& combo) {
  combo.ResetContent();
  // A negative index stands for the country chosen last, so FillCountryCombo should have run
  // before.
  auto networks = NetworksOf(countryIndex < 0 ? m_nSelectedCountry : countryIndex);
  for (int n : networks) {
    int item = combo.AddString(m_networks[n].name);
    // The data is the index into m_networks, the same index that GetNetworkCode takes.
    if (item >= 0) combo.SetItemData(item, static_cast<uintptr_t>(n));
  }
  int chosen = ChooseNetwork(networks);
  // Turns the position in networks into the table index stored as item data. A country without
  // networks leaves the combo empty and unselected.
  if (chosen >= 0) SelectByData(combo, static_cast<uintptr_t>(networks[chosen]));
  return 1;
}
