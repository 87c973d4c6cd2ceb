#pragma once
// The library's side of the table to its dialogs (DorsanDialogHost.h).
#include <functional>

#include "phone/DorsanDialogHost.h"

// What the library lends its dialogs: its text store, its model list and
// the connection manager's Apply.
const DorsanDialogHost& DorsanOwnDialogHost();
// Points the connection manager's dialogs and the library's message boxes at
// the table that dialogs() answers at each use. Without a table nothing is
// shown: the settings dialog ends as cancelled, a message box as dismissed.
void ConnectDorsanDialogs(std::function<const DorsanDialogTable*()> dialogs);
// The dialogs' module from the module folder, opened on the first call and
// kept while the library is loaded. Null, with the reason on stderr, when it
// does not load; the next call tries again.
const DorsanDialogTable* DorsanDialogModule();
