#pragma once
// Whether a name can go to the phone in a phonebook write command. The AT
// driver writes a name inside quotes on the command line: NUL, CR, LF, the
// backspace (the GSM "ò"), Ctrl-Z or ESC there would end, cancel or edit
// the command line and a quotation mark would close the name, so it refuses
// such a name unless it can write it in another set. The entry dialog asks the same question before the
// name is stored, so the refusal does not come at the next synchronisation.
#include "platform/core/Text.h"

struct PhoneProfile;

// How the driver writes a name the GSM alphabet cannot carry safely: not at
// all, as UCS2 hex digits, or as UTF-8 bytes (when the model uses UCS2 with
// a character set of the plain form ="NAME"); with the phone in GSM, as
// UCS2 hex digits for that entry when the phone has UCS2.
enum class NameWriting { GsmOnly, Ucs2Hex, Utf8, GsmElseUcs2Hex };
NameWriting NameWritingOf(const PhoneProfile* profile);

// False for a control character (CR, LF, Ctrl-Z, ESC, ...) anywhere; in
// GSM only for a character whose code the command line gives a meaning
// (IsCommandLineSafe; the extension characters begin with ESC); in UTF-8
// for a quotation mark.
bool IsNameSendable(platform::WStringView name, NameWriting writing);
