#pragma once
// The library's dialogs and message boxes on the window framework, working
// on what the library lends them (DorsanDialogHost.h). The dialogs' module
// installs them when the library opens it; tests that link the dialogs call
// InstallDorsanDialogs themselves.
#include "phone/DorsanDialogHost.h"
#include "platform/core/Text.h"

class CTextStore;

// Keeps the host for the dialogs and answers the table that shows them.
const DorsanDialogTable& InstallDorsanDialogs(const DorsanDialogHost& host);

// What the dialogs use of the host installed.
const DorsanDialogHost& DialogHost();
const CTextStore& DialogTextStore();
// Text id of the library (1 to 16) from its text store.
platform::WString DialogText(int id);
