#pragma once
// Network codes as phones report them, turned into the keys of the network
// table ("262 01", "310 260").
#include <string>
#include <string_view>

#include "platform/core/Text.h"

class CGsmOperatorTable;

// The phones of this model number report the code with the digits of the
// country and of the network code swapped in pairs.
constexpr int kSwappedCodeModel = 140;

// An operator text of the driver (country code, blank, network code) as a
// table key: model 140 reorders its six characters 3, 2, 1, 4, 6, 5.
std::string OperatorTextKey(std::string_view text, int model);
// A numeric code of "+COPS=?" ("26201", "310260") as a table key: the
// country code, a blank and every digit of the network code; model 140's
// five characters become 3, 2, 1, blank, 5, 4.
std::string NumericCodeKey(std::string_view code, int model);
// The table's name for key. Phones that give US networks their first two
// digits only ("310 26") are found under the three-digit code ending in 0.
bool LookupNetworkName(const CGsmOperatorTable& table, const std::string& key, platform::WString& name);
