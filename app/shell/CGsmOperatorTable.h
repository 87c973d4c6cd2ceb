#pragma once
// The countries and GSM networks of "\Windows\GSM_country.txt", and the
// look-ups from network codes to names.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Text.h"

namespace ui {
class ComboBox;
}

class CGsmOperatorTable {
 public:
  static constexpr int kMaxLineChars = 255;
  static constexpr int kPresetChars = 7;

  struct Country {
    platform::WString code;         // mobile country code, "460"
    platform::WString name;
    platform::WString callingCode;  // "86"
  };
  struct Network {
    platform::WString code;  // country code, blank, network code: "460 00"
    platform::WString name;
  };

  CGsmOperatorTable() = default;

  // Reads the file; on success keeps the preset (country code, blank,
  // network code; cut to 7 characters) when one is given. False when the
  // file cannot be read completely.
  bool Load(platform::WStringView path, const char16_t* preset);
  int FillCountryCombo(ui::ComboBox& combo);
  int FillNetworkCombo(int countryIndex, ui::ComboBox& combo);
  // Copies at most length characters of the network's code and terminates
  // at index length (buffer holds length + 1 units).
  int GetNetworkCode(int networkIndex, char16_t* buffer, int length) const;
  bool FindNetworkName(const char* code, platform::WString& name) const;

  // The choices the combos show, without a combo.
  // The country the preset names (its code begins the preset), else among
  // those whose calling code begins callingCode (when not empty) the one
  // named countryName (without regard to case), else the first; -1 none.
  int ChooseCountry(platform::WStringView callingCode, platform::WStringView countryName = {}) const;
  // Indexes of the networks of a country (code, then a blank), file order.
  std::vector<int> NetworksOf(int countryIndex) const;
  // Among networks, the first whose whole code is the preset (trailing
  // blanks aside); else the first entry; -1 for none.
  int ChooseNetwork(const std::vector<int>& networks) const;

  int SelectedCountry() const { return m_nSelectedCountry; }
  const std::vector<Country>& Countries() const { return m_countries; }
  const std::vector<Network>& Networks() const { return m_networks; }
  const char16_t* Preset() const { return m_szPreset; }

  // Internal steps, open for tests.
  bool LoadFile(platform::WStringView path);
  // The file's bytes (UTF-16LE) into the table.
  void ParseBytes(std::span<const uint8_t> bytes);
  bool ParseLine(platform::WStringView line);
  static platform::WString NextField(platform::WStringView& cursor);

 private:
  int32_t m_nSelectedCountry = 0;
  int32_t m_bInCountries = 1;
  char16_t m_szPreset[kPresetChars + 1] = {};
  std::vector<Country> m_countries;
  std::vector<Network> m_networks;
};

// The device's international calling code from the user's locale
// (LC_TELEPHONE), "49" for example; empty when the locale has none.
platform::WString DeviceCallingCode();
// The name of the device's country from the user's locale (LC_ADDRESS),
// "Canada" for example; empty when the locale has none.
platform::WString DeviceCountryName();
