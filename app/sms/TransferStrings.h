#pragma once
// The texts of message import and export: ids and the built-in English
// table.
enum TransferText : int {
  kTextOperationFailed = 65187,
  kTextCsvFilter = 65220,
  // Export into a code page that lacks some of the characters.
  kTextUnmappedQuestion = 65350,
  // The progress of an import: the messages filed so far follow.
  kTextImportingSms = 65355,
  // The import's progress title, and what a stopped import kept.
  kTextImportTitle = 65470,
  kTextImportKeptInFolder = 65471,
  kTextImportKeptOneInFolder = 65472,
  kTextImportKeptByFile = 65473,
  kTextImportKeptOneByFile = 65474,
  kTextImportKeptNone = 65475,
};

// Adds the table once (with the message page's texts).
void AddTransferStrings();
