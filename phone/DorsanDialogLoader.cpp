#include "phone/DorsanDialogLoader.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "phone/CConnectionManagerImpl.h"
#include "phone/DorsanTexts.h"
#include "phone/ModelProfile.h"
#include "platform/core/DynamicLibrary.h"

namespace {

bool TakeModelBlock(PhoneProfile& working) {
  if (!GetModelList()) return false;
  if (const uint8_t* block = FindModelBlock(working.ProfileID)) ApplyModelBlock(block, working);
  return true;
}

int Apply(CConnectionManagerImpl& manager, const PhoneProfile& profile) { return manager.Apply(profile); }

// Closed when the library unloads: the module's dialogs hold the library's
// text store and model list.
struct OpenedModule {
  std::mutex mutex;
  platform::DynamicLibrary library;
  const DorsanDialogTable* table = nullptr;
};

}  // namespace

const DorsanDialogHost& DorsanOwnDialogHost() {
  static const DorsanDialogHost host{&DorsanTextStore(), &TakeModelBlock, &GetModelDescription, &FillModelCombo,
                                     &Apply};
  return host;
}

void ConnectDorsanDialogs(std::function<const DorsanDialogTable*()> dialogs) {
  CConnectionManagerImpl::SetSettingsDialog([dialogs](CConnectionManagerImpl& manager, PhoneProfile& working,
                                                      int modelMayChange) {
    const DorsanDialogTable* table = dialogs();
    return table ? table->runSettings(manager, working, modelMayChange) : 0;
  });
  CConnectionManagerImpl::SetAtCommandDialog([dialogs](CPhoneInterface* phone) {
    if (const DorsanDialogTable* table = dialogs()) table->runAtCommand(phone);
  });
  SetDorsanMessageBoxHook([dialogs](platform::WStringView text, platform::WStringView caption, unsigned type) {
    const DorsanDialogTable* table = dialogs();
    return table ? table->messageBox(text, caption, type) : UnshownMessageBox(text, caption, type);
  });
}

const DorsanDialogTable* DorsanDialogModule() {
  static OpenedModule module;
  std::lock_guard lock(module.mutex);
  if (module.table) return module.table;
  const std::string path = platform::ModulePath(kDorsanDialogsModule);
  if (!module.library.Open(path)) {
    std::fprintf(stderr, "Dorsan: cannot show the phone settings dialogs: %s\n", module.library.Error().c_str());
    return nullptr;
  }
  auto entry = reinterpret_cast<DorsanDialogsEntry>(module.library.Symbol(kDorsanDialogsEntry));
  module.table = entry ? entry(&DorsanOwnDialogHost()) : nullptr;
  if (!module.table) {
    std::fprintf(stderr, "Dorsan: cannot show the phone settings dialogs: %s has no %s\n", path.c_str(),
                 kDorsanDialogsEntry);
    module.library.Close();
  }
  return module.table;
}
