#pragma once
// The dialer's registry keys and its name-order read.
#include "app/common/RegistryValues.h"

constexpr const char16_t* kSpeedDialKey = u"SOFTWARE\\KELTO\\Dialer\\SpeedDial";
constexpr const char16_t* kPrefixKey = u"SOFTWARE\\KELTO\\Dialer\\Prefix";
constexpr const char16_t* kHeadsetKey = u"SOFTWARE\\KELTO\\Dialer\\Bluetooth";
constexpr const char16_t* kKeyToneKey = u"SOFTWARE\\KELTO\\Dialer\\Keytone";
constexpr const char16_t* kKalumoKey = u"SOFTWARE\\Kelto\\Kalumo";

// The program's display-name order: 0 first name first, 1 last name first.
int ReadNameOrder();
