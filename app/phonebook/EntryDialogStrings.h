#pragma once
// The texts of the entry dialogs, added to the program's table at first use.
enum EntryDialogText : int {
  kTextDuplicatedId = 65074,
  kTextOnlyDialChars = 65125,
  kTextEmptyNumber = 65128,
  kTextEmail = 65189,
  kTextAddress = 65190,
  kTextNote = 65191,
  kTextGroupExists = 65197,
  kTextPreferredEmpty = 65227,
  kTextCompany = 65234,
  kTextTitle = 65235,
  kTextPhone = 65011,
  kTextSimCard = 65012,
  kTextContacts = 65236,
  kTextNameNotSendable = 65371,
  kTextIdOutOfRange = 65372,
};

void AddEntryDialogStrings();
