#pragma once
// The table between the phone-access library and the module of its dialogs
// (DorsanDialogs.so). The dialogs and message boxes need the window
// framework, which a program that only talks to the phone should not load,
// so the library opens the module when it first shows one. The dialogs work
// on the library's own text store, model list and settings test, which the
// library lends them through the host table; the module answers with the
// table of its dialogs. Both are built together, so neither carries a
// version.
#include <cstdint>

#include "driverapi/PhoneProfile.h"
#include "platform/core/Text.h"

class CConnectionManagerImpl;
class CPhoneInterface;
class CTextStore;
class IModelCombo;

struct DorsanDialogHost {
  const CTextStore* texts;
  // The working profile's model block from the model list; false when
  // there is no model list.
  bool (*takeModelBlock)(PhoneProfile& working);
  int (*modelDescription)(int32_t modelNumber, char16_t* buffer /* kModelDescriptionUnits */);
  void (*fillModelCombo)(IModelCombo& combo);
  int (*apply)(CConnectionManagerImpl& manager, const PhoneProfile& profile);
};

struct DorsanDialogTable {
  int (*runSettings)(CConnectionManagerImpl& manager, PhoneProfile& working, int modelMayChange);
  void (*runAtCommand)(CPhoneInterface* phone);
  int (*messageBox)(platform::WStringView text, platform::WStringView caption, unsigned type);
};

inline constexpr char kDorsanDialogsModule[] = "DorsanDialogs";
// The module's one export.
inline constexpr char kDorsanDialogsEntry[] = "OpenDorsanDialogs";
using DorsanDialogsEntry = const DorsanDialogTable* (*)(const DorsanDialogHost* host);
