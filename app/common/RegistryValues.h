#pragma once
// Small typed reads and writes of registry values that the pages' stores share.
#include <cstdint>

#include "platform/core/Text.h"

class dRegKey;

// A value name with a two-digit index ("LastUsed%02dName").
platform::WString IndexedName(const char16_t* format, int index);
// False (text untouched) when the value is missing.
bool ReadRegString(dRegKey& key, const char16_t* name, platform::WString& text);
// The DWORD, or fallback when it is missing.
uint32_t ReadRegDword(const char16_t* keyPath, const char16_t* name, uint32_t fallback = 0);
bool WriteRegDword(const char16_t* keyPath, const char16_t* name, uint32_t value);
