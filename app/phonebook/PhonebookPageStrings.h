#pragma once
// The texts of the phonebook page and its lists.
#include "platform/core/Text.h"

enum PhonebookPageText {
  kTextPhonebook = 65009,
  kTextPhone = 65011,
  kTextSimCard = 65012,
  kTextNameColumn = 65017,
  kTextNumberColumn = 65018,
  kTextIdColumn = 65019,
  kTextDeleteItem = 65022,
  kTextAddItem = 65039,
  kTextDeleteQuestion = 65048,
  kTextWriteSmsItem = 65052,
  kTextNoConnection = 65072,
  kTextSaveQuestion = 65077,
  kTextTipSyncPhone = 65081,
  kTextTipSyncOutlook = 65082,
  kTextTipWriteSms = 65083,
  kTextCopyMoveItem = 65086,
  kTextSaveToMobile = 65092,
  kTextSaveToPager = 65093,
  kTextSaveToBusiness = 65094,
  kTextSaveToHome = 65095,
  kTextSaveToFax = 65096,
  kTextConnecting = 65104,
  kTextChecking = 65105,
  kTextReading = 65106,
  kTextDisconnecting = 65107,
  kTextPrepareRead = 65108,
  kTextPrepareWrite = 65109,
  kTextSynchronizing = 65110,
  kTextSaving = 65112,
  kTextSavingPhone = 65113,
  kTextSavingSim = 65114,
  kTextPreparing = 65118,
  kTextQuotaExceeded = 65155,
  kTextDialItem = 65186,
  kTextAll = 65204,
  kTextContacts = 65236,
  kTextSaveToColumn = 65249,
  kTextSaveToDefault = 65252,
  // Our own: failures the user must hear of.
  kTextImportFailed = 65320,
  kTextSkippedFull = 65321,
  kTextSyncSaveFailed = 65322,
  kTextSyncReport = 65323,
  kTextUnlistedConflicts = 65324,
  kTextRefusedEntries = 65325,
  kTextSkippedCards = 65326,
  kTextPhonebookNotWhole = 65327,
  kTextPartlyReadCards = 65328,
  kTextStoreBusy = 65340,
  kTextStoreFailed = 65341,
  kTextContactsGone = 65342,
  kTextUnreadableLocations = 65360,
  kTextUnreadNames = 65361,
  kTextShortenedNames = 65362,
  kTextUnreadNameShown = 65363,
  kTextPhoneFull = 65370,
  kTextOutsideRange = 65373,
  kTextWrongPassword = 65406,
  kTextNotSentEntries = 65411,
  kTextDataFileDamaged = 65414,
  kTextWeakerKey = 65436,
  kTextDownloadDiscards = 65430,
  // The same reports for one entry.
  kTextSyncReportOne = 65431,
  kTextUnlistedConflictsOne = 65432,
  kTextRefusedEntriesOne = 65433,
  kTextNotSentEntriesOne = 65444,
  kTextSkippedCardsOne = 65445,
  kTextPartlyReadCardsOne = 65443,
  kTextPhoneFullOne = 65446,
  kTextShortenedNamesOne = 65447,
  kTextSkippedFullOne = 65448,
  kTextLettersNotHeld = 65440,
  kTextLettersNotHeldOne = 65441,
};

// Adds the texts and the pictures at first use.
void AddPhonebookPageStrings();

// How a report shows a name the phone sent but the driver could not read:
// the phone's bytes, those that are no printable ASCII as "?". The lists
// show kTextUnreadNameShown.
platform::WString UnreadNameText(platform::WStringView raw);

// A name as a report lists it: control characters by their names ("<TAB>",
// "<ESC>", ...), so none of them acts on the box.
platform::WString VisibleText(platform::WStringView text);
