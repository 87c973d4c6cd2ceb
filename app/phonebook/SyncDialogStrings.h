#pragma once
// The texts of the synchronisation, data-file and options dialogs, added
// to the program's table at first use.
enum SyncDialogText : int {
  kTextNoMediaChosen = 65075,
  kTextPasswordsDiffer = 65158,
  kTextUpdateKalumoInfo = 65159,
  kTextUpdateOutlookInfo = 65160,
  kTextReplaceOnPhone = 65222,
  kTextReplaceOnKalumo = 65223,
  kTextAskUser = 65224,
  kTextFirstThenLast = 65228,
  kTextLastThenFirst = 65229,
  kTextPasswordEmpty = 65380,
};

void AddSyncDialogStrings();
