#pragma once
// The texts of the logo page, its picture lists and the icon dialogs.

enum LogoPageText : int {
  kLogoTextRecordCountLeft = 65041,
  kLogoTextRecordCountRight = 65042,
  kLogoTextDeleteSelected = 65048,
  kLogoTextCopy = 65054,
  kLogoTextPhoneReady = 65124,
  kLogoTextTitle = 65126,
  kLogoTextUploadFailed = 65129,
  kLogoTextEdit = 65130,
  kLogoTextSend = 65131,
  kLogoTextUpload = 65132,
  kLogoTextDeleteFailed = 65148,
  kLogoTextNew = 65150,
  kLogoTextDelete = 65151,
  kLogoTextPaste = 65175,
  kLogoTextCut = 65176,
  kLogoTextRename = 65177,
  kLogoTextFileFilter = 65181,
  kLogoTextOperationFailed = 65187,
  kLogoTextDownloading = 65266,
  kLogoTextDownloadFailed = 65267,
  kLogoTextPictures = 65270,
  kLogoTextTooLargeToEdit = 65434,
};

// Adds the texts, with the kind labels, once.
void AddLogoPageStrings();
