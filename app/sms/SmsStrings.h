#pragma once
// The message page's texts: ids and the built-in English table.
enum SmsText : int {
  kTextSms = 65010,
  kTextPhoneMemory = 65011,
  kTextInbox = 65013,
  kTextOutbox = 65014,
  kTextSent = 65015,
  kTextDeleted = 65016,
  kTextSender = 65020,
  kTextContent = 65021,
  kTextDeleteItem = 65022,
  kTextRecipients = 65040,
  kTextReply = 65044,
  kTextForward = 65045,
  kTextUseNumberItem = 65046,
  kTextOk = 65047,
  kTextDeleteSelected = 65048,
  kTextDeleteFolderQuestion = 65049,
  kTextMessages = 65056,
  kTextFixedFolder = 65059,
  kTextSelectDestination = 65060,
  kTextEnterFolderName = 65061,
  kTextFolderExists = 65062,
  kTextNoConnection = 65072,
  kTextTime = 65073,
  kTextSendFailed = 65080,
  kTextConnecting = 65104,
  kTextChecking = 65105,
  kTextDisconnecting = 65107,
  kTextDeleting = 65111,
  kTextSending = 65115,
  kTextReadingSms = 65117,
  kTextPreparing = 65118,
  kTextIrReady = 65124,
  kTextDate = 65135,
  kTextImport = 65225,
  kTextExport = 65226,
  kTextDialer = 65231,
  kTextSentPhone = 65246,
  kTextUndo = 65263,
  kTextCut = 65004,
  kTextCopy = 65005,
  kTextPaste = 65006,
  kTextClear = 65264,
  kTextSelectAll = 65265,
  // A save of the message file that failed after a change the user made.
  kTextSaveFailed = 65330,
  kTextStoreSetAside = 65336,
  kTextStoreUnreadable = 65337,
  kTextStoreIsLink = 65435,
  kTextImportUnread = 65412,
  // Before the raw data of a message the phone holds that could not be
  // decoded.
  kTextUndecodable = 65454,
  // Before the text of a long message some of whose parts have not come.
  kTextIncomplete = 65455,
  // In the header while the message file is still being read.
  kTextReadingStore = 65488,
};

// Adds the table once; every message object calls it before its first text.
void AddSmsStrings();
