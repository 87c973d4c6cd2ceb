// Arbitrary state files: refused with a message or read, never a crash;
// what is read dumps to a file that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/phonesim/PhoneState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto state = phonesim::PhoneState::FromJson(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!state) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  std::string json = state->ToJson();
  auto again = phonesim::PhoneState::FromJson(json, &error);
  if (!again || again->ToJson() != json) __builtin_trap();
  return 0;
}
