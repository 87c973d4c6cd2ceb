#pragma once
// The dialer's texts: ids and the built-in English table.
enum DialerText : int {
  kTextSendSms = 65043,
  kTextDeleteQuestion = 65048,
  kTextOnlyDialChars = 65125,
  kTextName = 65238,
  kTextNumber = 65239,
  kTextSpeedDialFull = 65240,
  kTextNameEmpty = 65241,
  kTextNumberEmpty = 65242,
  kTextHeadset = 65243,
  kTextTalking = 65245,
  kTextDialerQuestion = 65247,
  kTextCall = 65248,
  kTextAllCategories = 65250,
  kTextAlignBeforeDial = 65251,
  kTextDialled = 65253,
  kTextReceived = 65254,
  kTextMissed = 65255,
  kTextDelete = 65257,
  kTextUseNumber = 65258,
  kTextCurrentNetwork = 65260,
  kTextAvailable = 65261,
  kTextNotAvailable = 65262,
  kTextDeleteAll = 65274,
  kTextAlignPorts = 65276,
  kTextCallLogNotSaved = 65420,
  // Why a dial did not become a call (the box's id is the first).
  kTextCallNotMade = 65281,
  kTextCallBusy = 65282,
  kTextCallNoAnswer = 65283,
  kTextCallNoCarrier = 65284,
  kTextCallNoDialtone = 65285,
  kTextCallRefused = 65286,
  kTextCallPhoneError = 65287,
};

// Adds the table once; every dialer object calls it before its first text.
void AddDialerStrings();
