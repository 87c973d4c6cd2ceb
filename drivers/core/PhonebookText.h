#pragma once
// Phonebook names and entries on the AT command line (GSM 07.07 +CSCS,
// +CPBR, +CPBW): which character set carries a name, what the phone keeps of
// it, and the reading of one +CPBR entry line. Pure functions, so every
// phone's form is tested by tables without a connection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct PhonebookRecord;

// Character sets a phone may offer for +CSCS, as bits.
enum PhonebookCharset : uint32_t {
  PCS_GSM = 0x1,
  PCS_IRA = 0x2,
  PCS_8859_1 = 0x4,
  PCS_HEX = 0x8,  // GSM codes as hex digits
  PCS_UCS2 = 0x10,
  PCS_UTF8 = 0x20,
  // Not a set: names come back in 8859-1, so a name keeps to its letters.
  PCS_READ_8859_1 = 0x100,
};

// The sets named in the answer of "AT+CSCS=?" (the text after "+CSCS:"),
// for example ("GSM","IRA","UCS2") or, as some phones answer (none named),
// without the parentheses; unknown names are left out.
uint32_t ParseCharsetList(const char* text, size_t length);
// Whether a +CSCS answer is such a list (in parentheses, or names separated
// by commas) rather than the one set the read command names.
bool IsCharsetList(const char* text, size_t length);
// The set of one +CSCS name ("8859-1", "UCS2", ...); 0 when unknown.
uint32_t CharsetOfName(std::string_view name);
// The "+CSCS" argument that selects a set: ="GSM", ="UCS2", ...
const char* CharsetArgument(uint32_t charset);

// False for the bytes that the command line gives a meaning (V.250): NUL,
// CR (S3), LF (S4), backspace (S5), Ctrl-Z, ESC and the quote that would
// close the text. Every other byte goes raw inside a quoted text.
bool IsCommandLineSafe(uint8_t byte);

// A name as it goes out: the set that carries it, the text between the
// quotes of the command, and the name the phone keeps of it.
struct PhonebookNameText {
  uint32_t charset = 0;  // 0: no offered set carries anything of the name
  std::string text;
  std::u16string kept;
};

// The set of the offered ones that holds the name whole within the phone's
// text length (nameLimit; 0 or less: no limit), in the order GSM (printable
// codes), IRA, 8859-1, HEX, UCS2, UTF-8, GSM with codes below 0x20 that the
// command line gives no meaning; when none does, the one that keeps the most
// of it, leaving out the characters it cannot carry. A UCS2 or UTF-8 cut
// falls between whole characters.
PhonebookNameText EncodePhonebookName(std::u16string_view name, uint32_t offered, int nameLimit);
