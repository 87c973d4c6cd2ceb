#pragma once
// Secrets typed by the user (a data file's password) are wiped once used.
#include <cstring>

#include "platform/core/Text.h"

namespace platform {

// Overwrites the text's characters, and what an earlier, longer text left
// past its end, so that no copy stays in freed memory; empties the text.
inline void WipeText(WString& text) {
  text.resize(text.capacity());
  explicit_bzero(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

}  // namespace platform
