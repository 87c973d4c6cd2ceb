#pragma once
// The dialer's registry keys and the small reads its stores share.
#include <cstdint>

#include "platform/core/Text.h"

class dRegKey;

constexpr const char16_t* kSpeedDialKey = u"SOFTWARE\\KELTO\\Dialer\\SpeedDial";
constexpr const char16_t* kPrefixKey = u"SOFTWARE\\KELTO\\Dialer\\Prefix";
constexpr const char16_t* kHeadsetKey = u"SOFTWARE\\KELTO\\Dialer\\Bluetooth";
constexpr const char16_t* kKeyToneKey = u"SOFTWARE\\KELTO\\Dialer\\Keytone";
constexpr const char16_t* kKalumoKey = u"SOFTWARE\\Kelto\\Kalumo";

// A value name with a two-digit index ("LastUsed%02dName").
platform::WString IndexedName(const char16_t* format, int index);
// False (text untouched) when the value is missing.
bool ReadRegString(dRegKey& key, const char16_t* name, platform::WString& text);
// The DWORD, or fallback when it is missing.
uint32_t ReadRegDword(const char16_t* keyPath, const char16_t* name, uint32_t fallback = 0);
bool WriteRegDword(const char16_t* keyPath, const char16_t* name, uint32_t value);
// The program's display-name order: 0 first name first, 1 last name first.
int ReadNameOrder();
