#pragma once
// Debug output: diagnostic text to stderr, gated by $KALUMO_DEBUG (a level;
// unset or 0 prints nothing). Never used for secrets.
#include <string_view>

#include "platform/core/Text.h"

namespace platform {

int DebugLevel();
void DebugOutput(WStringView text);
void DebugOutput(std::string_view utf8);

}  // namespace platform
