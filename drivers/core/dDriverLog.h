#pragma once
// The driver library's log: off unless switched on (CTL_LOGGING), a file in
// the device root written with mode 0600, the previous one kept as
// "\dS_LgBak.txt". Every byte string written to a serial port goes in as
// "Write: " and the bytes, every response line as received; in both the
// arguments of PIN and password commands are masked (the phone's echo
// repeats them), and so are the names, numbers and texts of phonebook
// entries, messages and calls unless the debug switch asks for full traces
// (KALUMO_DEBUG=2 or more). Process-wide, as the transports and the engine of one
// library share it.
#include <cstddef>
#include <string>

// Copies the current log to the backup and starts a new one at devicePath.
// False when the file could not be created (logging stays off).
bool dDriverLogOpen(const char16_t* devicePath);
// False when no log was open.
bool dDriverLogClose();
bool dDriverLogIsOpen();
// Appends bytes read or noted by the engine, secrets masked.
void dDriverLogAppend(const char* bytes, size_t length);
// The text of a command line with the secrets of +CPIN, +CPIN2, +CPWD,
// +CLCK and ^SPWD replaced by "*".
std::string dMaskSecrets(const char* bytes, size_t length);
// The text with the quoted names and numbers of phonebook, message and call
// commands and answers, dialled and keyed numbers (ATD, *EVD, +CKPD, +VTS),
// service centre, USSD and forwarding parameters, subscriber and phone
// numbers, the registration's location area and cell, and PDUs replaced by "*".
// *messageFollows carries over from one piece of the log to the next: set
// after a command or answer whose next lines are a message's text, which
// are masked whole up to a final result.
std::string dMaskContents(const std::string& text, bool* messageFollows);
