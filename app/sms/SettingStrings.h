#pragma once
// The texts of the message settings sheet: ids and the built-in English
// table.
enum SettingText : int {
  kTextSettingsTitle = 65088,
  kTextReadCentreFailed = 65098,
  kTextWriteCentreFailed = 65099,
  kTextWriteCentreDone = 65100,
  kTextOnlyDialChars = 65125,
  kTextValidFileName = 65179,
  kTextDataFileFilter = 65183,
  kTextOptionText = 65208,
  kTextOptionFax = 65209,
  kTextOptionPaging = 65210,
  kTextOptionEmail = 65211,
  kTextSaveSettings = 65214,
  kTextRestartNow = 65216,
  kTextTabGeneral = 65217,
  kTextTabReceive = 65218,
  kTextTabData = 65219,
  kTextTabSend = 65233,
};

// Adds the table once (with the message page's texts).
void AddSettingStrings();
