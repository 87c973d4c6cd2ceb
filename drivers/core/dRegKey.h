#pragma once
// A registry key under HKEY_LOCAL_MACHINE with typed reads and writes.
#include <cstdint>

#include "platform/core/Registry.h"

class dRegKey {
 public:
  // root 0 means HKEY_LOCAL_MACHINE, the only root there is. Opens or
  // creates the key; every operation of a key that could not be opened
  // answers failure.
  explicit dRegKey(const char16_t* subKey, uintptr_t root = 0);
  ~dRegKey();
  dRegKey(const dRegKey&) = delete;
  dRegKey& operator=(const dRegKey&) = delete;

  bool isOpen() const { return key_ != 0; }

  // *out := new[] buffer with the text (the caller deletes it), or null when
  // the value is missing or not a string.
  bool getString(const char16_t* name, char16_t** out);
  // A null text deletes the value.
  bool setString(const char16_t* name, const char16_t* text);
  // out is left untouched when the value is missing.
  bool getDword(const char16_t* name, uint32_t* out);
  bool setDword(const char16_t* name, uint32_t value);
  // *out := new[] buffer (the caller deletes it); null and 0 on failure.
  bool getBinary(const char16_t* name, uint8_t** out, uint32_t* length);
  bool setBinary(const char16_t* name, const uint8_t* data, uint32_t length);

  // Number of values (-1 on failure); restarts the enumeration.
  int getValueCount();
  // The next value name (in a buffer of 260 units shared by all keys), or
  // null at the end, after which the enumeration starts again.
  const char16_t* nextValueName();

  static int exists(const char16_t* path, uintptr_t root = 0);
  static int deleteKey(const char16_t* path, uintptr_t root = 0);

 private:
  platform::Registry::KeyId key_ = 0;
  int valueCount_ = 0;
  int enumIndex_ = 0;
};
