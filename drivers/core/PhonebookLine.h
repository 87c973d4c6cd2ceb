#pragma once
// The reading of one +CPBR entry line (GSM 07.07): a pure function from the
// answer's text and the character set it comes in to a record, so every
// phone's form is tested by tables without a connection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/core/PhonebookText.h"

struct PhonebookRecord;

// How the phone sends +CPBR answers: the set it was told (PCS_*), whether it
// may send names as hex GSM codes (PhonebookBinary), and whether a number
// may come as UCS2 hex digits too.
struct CpbrCoding {
  uint32_t charset = PCS_GSM;
  bool hexGsmNames = false;
};

enum class CpbrLine {
  Entry,       // location, number, type and name (decoded, or kept unread)
  Unreadable,  // names its location, but its fields cannot be told apart
  NotEntry,    // no location: not an entry at all
};

// One "+CPBR:" answer line (the text after the colon) into a zero-filled
// record: location, number ("+" first for type 145), name. A name that does
// not decode in the set sets nameUnread and keeps its bytes in rawName; one
// with a "?" read in a set that lacks letters sets nameReplaced; an
// unreadable line sets unreadable and keeps the rest of the line there.
CpbrLine ParseCpbrLine(const char* text, size_t length, const CpbrCoding& coding, PhonebookRecord* record);

// "+" in front of a number the phone reports as international (type 145),
// after its supplementary-service code when it begins with one ("*31#",
// "**21*"), where 27.007 puts it; none added to a number that has it.
void MakeInternational(char* number, size_t size);
// The length of the supplementary-service code a number begins with: one
// or two of "*" "#", the service's digits, then "*" or "#"; 0 when none.
size_t ServicePrefixLength(const char* number);
// Whether the number is international: "+" first, or right after its
// service code.
bool IsInternationalNumber(const char* number);

// A +CPBW write of an entry: the set to select before it, the argument
// after "AT+CPBW" and the name the phone keeps.
struct PhonebookCommand {
  uint32_t charset = 0;  // 0: no offered set carries the name; nothing to send
  std::string argument;
  std::u16string kept;
};
// The number must be a dial string already; the type follows its "+"
// (145), else the type the phone gave it (type, 128..255 but 145), else 129.
PhonebookCommand BuildCpbwCommand(int location, const char* number, int type, std::u16string_view name,
                                  uint32_t offered, int nameLimit);
