#include "tools/phonesim/BinaryObjects.h"

#include <nlohmann/json.hpp>

#include "tools/phonesim/GsmText.h"

namespace phonesim {

std::map<int, std::string>* BinaryObjects::Store(const std::string& type) {
  if (type == "bmp") return &pictures;
  if (type == "mid") return &ringTones;
  return nullptr;
}

const std::map<int, std::string>* BinaryObjects::Store(const std::string& type) const {
  return const_cast<BinaryObjects*>(this)->Store(type);
}

std::string BinaryObjects::Read(const nlohmann::json& field) {
  const std::string path = "binary_objects";
  if (!field.is_object()) return path + ": expected an object";
  enabled = true;
  for (const auto& [type, list] : field.items()) {
    auto* store = Store(type);
    std::string at = path + "." + type;
    if (!store) return at + ": unknown object type";
    if (!list.is_array()) return at + ": expected an array";
    for (size_t i = 0; i < list.size(); ++i) {
      std::string item = at + "[" + std::to_string(i) + "]";
      const auto& o = list[i];
      if (!o.is_object() || !o.contains("index") || !o.contains("hex")) return item + ": needs index and hex";
      if (!o["index"].is_number_integer()) return item + ".index: expected an integer";
      long long index = o["index"].get<long long>();
      if (index < 0 || index > kMaxIndex) return item + ".index: must be 0.." + std::to_string(kMaxIndex);
      if (!o["hex"].is_string()) return item + ".hex: expected a string";
      auto bytes = FromHex(o["hex"].get<std::string>());
      if (!bytes) return item + ".hex: not hex";
      if (bytes->size() > kMaxObjectBytes) return item + ".hex: longer than " + std::to_string(kMaxObjectBytes) + " bytes";
      (*store)[static_cast<int>(index)] = *bytes;
    }
  }
  return {};
}

nlohmann::ordered_json BinaryObjects::ToJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const char* type : {"bmp", "mid"}) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [index, bytes] : *Store(type)) list.push_back({{"index", index}, {"hex", ToHex(bytes)}});
    out[type] = list;
  }
  return out;
}

}  // namespace phonesim
