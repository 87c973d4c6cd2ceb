#pragma once
// The clean-up rules for typed phone numbers, without the registry switches
// that turn them on (CUiHelper and the Pocket Outlook bridge read those).
#include "platform/core/Text.h"

// Digits, "*", "#" and "+".
bool IsNumberChar(char16_t c);
// The characters of number that are digits, "*", "#" or "+".
platform::WString KeepNumberChars(platform::WStringView number);
// "Remove0": a number of more than four characters that begins with one
// "0" (the second character is not "0") loses it; then only "+" and digits
// remain.
platform::WString DropTrunkZero(platform::WStringView number, bool remove0);
// "RemoveX": parentheses are dropped; outside them only digits, "*", "#"
// and "+" remain; inside them every character remains, except that a "0"
// right after the number's first "(" is dropped.
platform::WString DropBracketedZero(platform::WStringView number);
// Every character a digit or one of "#", "*", "+", "W", "p", "w".
bool IsDialString(platform::WStringView number);
