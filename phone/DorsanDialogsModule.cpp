// DorsanDialogs: the phone-access library's dialogs, opened by the library
// when it first shows one.
#include "phone/DorsanDialogHost.h"
#include "phone/DorsanDialogs.h"

extern "C" __attribute__((visibility("default"))) const DorsanDialogTable* OpenDorsanDialogs(
    const DorsanDialogHost* host) {
  return host ? &InstallDorsanDialogs(*host) : nullptr;
}
