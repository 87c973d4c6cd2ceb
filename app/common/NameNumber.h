#pragma once
// One recipient of a message: a name (may be empty) and a phone number.
#include "platform/core/Text.h"

struct NameNumber {
  platform::WString name;
  platform::WString number;

  // The name followed by the number in parentheses; the number alone
  // when there is no name.
  platform::WString GetDisplayText() const;

  bool operator==(const NameNumber&) const = default;
};
