#pragma once
// The texts of the logo editor's dialogs (Edit Logo, Send logo) and the
// kind labels of their type lists.

enum LogoDialogText : int {
  kTextLogoNoRecipients = 65079,
  kTextLogoPhoneReady = 65124,
  kTextLogoSendingFailed = 65127,
  kTextLogoUploadFailed = 65129,
  kTextGroupFamily = 65139,
  kTextGroupVip = 65140,
  kTextGroupFriends = 65141,
  kTextGroupColleagues = 65142,
  kTextGroupOther = 65143,
  kTextLogoFilter = 65275,
};

// Adds the texts once, before the first lookup.
void AddLogoDialogStrings();
