#include "app/common/RegistryValues.h"

#include <memory>

#include "drivers/core/dRegKey.h"

using platform::WString;

WString IndexedName(const char16_t* format, int index) { return platform::FormatText(format, index); }

bool ReadRegString(dRegKey& key, const char16_t* name, WString& text) {
  char16_t* raw = nullptr;
  if (!key.getString(name, &raw) || !raw) return false;
  std::unique_ptr<char16_t[]> owned(raw);
  text = raw;
  return true;
}

uint32_t ReadRegDword(const char16_t* keyPath, const char16_t* name, uint32_t fallback) {
  dRegKey key(keyPath);
  uint32_t v = fallback;
  key.getDword(name, &v);
  return v;
}

bool WriteRegDword(const char16_t* keyPath, const char16_t* name, uint32_t value) {
  dRegKey key(keyPath);
  return key.setDword(name, value);
}
