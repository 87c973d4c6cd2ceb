#include "drivers/core/dRegKey.h"

#include <cstring>

#include "platform/core/Text.h"

using platform::Registry;
using platform::RegResult;
using platform::RegType;

namespace {
char16_t g_valueName[260];

platform::WStringView View(const char16_t* s) { return s ? platform::WStringView(s, platform::TextLength(s)) : platform::WStringView(); }
}  // namespace

dRegKey::dRegKey(const char16_t* subKey, uintptr_t root) {
  if (root != 0 || !subKey) return;
  if (auto k = Registry::Instance().CreateKey(View(subKey))) key_ = *k;
}

dRegKey::~dRegKey() = default;

bool dRegKey::getString(const char16_t* name, char16_t** out) {
  if (!out) return false;
  *out = nullptr;
  if (!key_) return false;
  platform::WString text;
  if (Registry::Instance().GetString(key_, View(name), &text) != RegResult::Ok) return false;
  *out = new char16_t[text.size() + 1];
  text.copy(*out, text.size());
  (*out)[text.size()] = 0;
  return true;
}

bool dRegKey::setString(const char16_t* name, const char16_t* text) {
  if (!key_) return false;
  if (!text) {
    RegResult r = Registry::Instance().DeleteValue(key_, View(name));
    return r == RegResult::Ok || r == RegResult::NotFound;
  }
  return Registry::Instance().SetString(key_, View(name), View(text)) == RegResult::Ok;
}

bool dRegKey::getDword(const char16_t* name, uint32_t* out) {
  if (!key_ || !out) return false;
  uint32_t v;
  if (Registry::Instance().GetDword(key_, View(name), &v) != RegResult::Ok) return false;
  *out = v;
  return true;
}

bool dRegKey::setDword(const char16_t* name, uint32_t value) {
  return key_ && Registry::Instance().SetDword(key_, View(name), value) == RegResult::Ok;
}

bool dRegKey::getBinary(const char16_t* name, uint8_t** out, uint32_t* length) {
  if (out) *out = nullptr;
  if (length) *length = 0;
  if (!key_ || !out || !length) return false;
  RegType type;
  std::vector<uint8_t> data;
  if (Registry::Instance().GetValue(key_, View(name), &type, &data) != RegResult::Ok || type != RegType::Binary) return false;
  *out = new uint8_t[data.empty() ? 1 : data.size()];
  if (!data.empty()) std::memcpy(*out, data.data(), data.size());
  *length = static_cast<uint32_t>(data.size());
  return true;
}

bool dRegKey::setBinary(const char16_t* name, const uint8_t* data, uint32_t length) {
  if (!key_ || (!data && length)) return false;
  std::vector<uint8_t> bytes(data, data + length);
  return Registry::Instance().SetValue(key_, View(name), RegType::Binary, bytes) == RegResult::Ok;
}

int dRegKey::getValueCount() {
  enumIndex_ = 0;
  if (!key_) return -1;
  auto names = Registry::Instance().ValueNames(key_);
  if (!names) return -1;
  valueCount_ = static_cast<int>(names->size());
  return valueCount_;
}

const char16_t* dRegKey::nextValueName() {
  if (!key_) return nullptr;
  auto names = Registry::Instance().ValueNames(key_);
  if (!names || enumIndex_ >= static_cast<int>(names->size())) {
    enumIndex_ = 0;
    return nullptr;
  }
  platform::CopyText(g_valueName, 260, (*names)[static_cast<size_t>(enumIndex_++)]);
  return g_valueName;
}

int dRegKey::exists(const char16_t* path, uintptr_t root) {
  return root == 0 && path && Registry::Instance().KeyExists(View(path)) ? 1 : 0;
}

int dRegKey::deleteKey(const char16_t* path, uintptr_t root) {
  return root == 0 && path && Registry::Instance().DeleteKey(View(path)) ? 1 : 0;
}
