#pragma once
// The texts of the ring-tone page, its editor and its dialogs.

enum RingtoneText {
  kTextRecordCountLeft = 65041,
  kTextRecordCountRight = 65042,
  kTextDeleteSelected = 65048,
  kTextCopy = 65054,
  kTextNoRecipients = 65079,
  kTextPhoneReady = 65124,
  kTextSendingFailed = 65127,
  kTextUploadFailed = 65129,
  kTextEdit = 65130,
  kTextSend = 65131,
  kTextUpload = 65132,
  kTextRingtone = 65133,
  kTextFileColumn = 65134,
  kTextDateColumn = 65135,
  kTextTitle = 65136,
  kTextNotes = 65137,
  kTextTempo = 65138,
  kTextNokia = 65146,
  kTextMotorola = 65147,
  kTextDeleteFailed = 65148,
  kTextNew = 65150,
  kTextDelete = 65151,
  kTextDataError = 65152,
  kTextPaste = 65175,
  kTextCut = 65176,
  kTextRename = 65177,
  kTextRingtoneFilter = 65182,
  kTextDownloading = 65266,
  kTextDownloadFailed = 65267,
  kTextRingtones = 65271,
  // Our own: a ring tone that could not be written is told, not lost quietly.
  kTextRingtoneSaveFailed = 65311,
  // A play with no sound device is told, not left silent.
  kTextNoSoundDevice = 65442,
};

// Adds the texts, and the pictures, at first use.
void AddRingtoneStrings();
