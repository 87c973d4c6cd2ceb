// Arbitrary bytes as the model-profile file "\Windows\kalumo.klp": the
// section search, every line's fields and the lookups over the list.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "phone/DorsanTexts.h"
#include "phone/ModelProfile.h"
#include "platform/core/ByteOrder.h"
#include "fuzz/support/FuzzHome.h"
#include "platform/core/DevicePath.h"

namespace {
std::string g_hostPath;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_hostPath = fuzzsupport::PrepareFuzzHome(u"\\Windows", kModelFilePath);
  SetDorsanMessageBoxHook([](platform::WStringView, platform::WStringView, unsigned) { return 1; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_hostPath.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  FreeModelList();
  if (const ModelList* list = GetModelList()) {
    char16_t name[kModelNameUnits], description[kModelDescriptionUnits];
    for (const auto& m : list->models) {
      auto number = static_cast<int32_t>(platform::GetLE32(m->modelBlock));
      PhoneProfile p{};
      ApplyModelBlock(FindModelBlock(number), p);
      GetModelName(number, name);
      GetModelDescription(number, description);
    }
  }
  // The same bytes as one line.
  platform::WString line;
  for (size_t i = 0; i + 1 < size; i += 2) line.push_back(platform::GetLE16(data + i));
  ModelProfile m;
  ParseModelLine(line, m);
  return 0;
}
