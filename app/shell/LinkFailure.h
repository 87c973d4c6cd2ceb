#pragma once
// The messages after an exchange with the phone or a file operation failed:
// the program's text, then what went wrong.
#include <string>

#include "platform/core/Text.h"

// "No connection".
inline constexpr int kTextLinkDown = 65072;
// "The phone was not disconnected".
inline constexpr int kTextNotDisconnected = 65466;

// A message box with the text of id; a port that would not open, or where
// the phone could not be brought up, is named with the reason; else the
// phone's answer to the last exchange that failed (PhoneAnswerNote.h).
void TellLinkFailure(int id);
// Forgets both, before an exchange whose failure will be told.
void ClearLinkFailure();

// The box after settings a dialog took could not be written to the
// settings store (they hold for this run).
void TellSettingNotKept();

// A message box with the text of id, then the file and the system's reason
// of the device-file operation that just failed on this thread.
void TellFileFailure(int id, platform::WStringView devicePath);
// The same with the reason given (one noted earlier).
void TellFileFailure(int id, platform::WStringView devicePath, const std::string& reason);
