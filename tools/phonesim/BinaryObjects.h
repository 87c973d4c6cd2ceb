#pragma once
// The numbered binary objects of phones with the vendor block transfer
// ("AT^SBNR", "AT^SBNW"): pictures (BMP files) and ring tones (MIDI files).
// "binary_objects" in the state file; a phone without that field does not
// know the commands.
#include <cstddef>
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace phonesim {

struct BinaryObjects {
  static constexpr size_t kBlockBytes = 176;  // bytes a block carries at most
  static constexpr int kMaxIndex = 99;
  static constexpr size_t kMaxObjectBytes = 64 * 1024;

  bool enabled = false;
  std::map<int, std::string> pictures;   // "bmp", by index; raw bytes
  std::map<int, std::string> ringTones;  // "mid", by index; raw bytes

  // The store of a type, null for a type the phone does not know.
  std::map<int, std::string>* Store(const std::string& type);
  const std::map<int, std::string>* Store(const std::string& type) const;

  // The state file's field: {"bmp": [{"index": 1, "hex": "424D..."}], "mid": [...]}.
  // Returns an error naming the field, or empty.
  std::string Read(const nlohmann::json& field);
  nlohmann::ordered_json ToJson() const;
};

class CommandInterpreter;
void RegisterBinaryObjectCommands(CommandInterpreter& phone);  // ^SBNR ^SBNW

}  // namespace phonesim
