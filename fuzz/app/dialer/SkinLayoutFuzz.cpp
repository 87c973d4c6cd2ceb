// Any skin text is read without a fault, and what it gave stays within its
// fields: terminated texts, at most 24 buttons, each with a dialer command.
#include <cstdlib>
#include <string_view>

#include "app/dialer/SkinLayout.h"

namespace {

template <size_t N>
void CheckTerminated(const char16_t (&field)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (field[i] == 0) return;
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SkinLayout layout;
  ParseSkinLayout(std::string_view(reinterpret_cast<const char*>(data), size), layout);
  CheckTerminated(layout.notice);
  CheckTerminated(layout.version);
  CheckTerminated(layout.designer);
  if (layout.buttonCount < 0 || layout.buttonCount > SkinLayout::kMaxButtons) std::abort();
  for (int i = 0; i < layout.buttonCount; ++i) {
    const SkinButton& b = layout.buttons[i];
    if (!IsSkinCommandId(b.commandId) || b.name[sizeof b.name - 1] != 0) std::abort();
  }
  return 0;
}
