#pragma once
// Helpers shared by the ring-tone file formats.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Text.h"

// Largest ring-tone text file read or written (RTTTL, iMelody, eMelody).
constexpr size_t kMaxMelodyTextFile = 64 * 1024;

// Reads the file at a device path whole; false when it is missing, cannot be
// read or is longer than maxSize.
bool ReadMelodyFile(platform::WStringView devicePath, size_t maxSize, std::vector<uint8_t>& out);
// Creates the file at a device path anew (atomically); false on failure.
bool WriteMelodyFile(platform::WStringView devicePath, std::string_view bytes);
// A ring-tone text file, up to its first NUL; nullopt when it cannot be read
// or is longer than kMaxMelodyTextFile.
std::optional<std::string> ReadMelodyText(platform::WStringView devicePath);
// Writes a ring-tone text file whole; a text longer than kMaxMelodyTextFile
// is refused (0), as it would not read back. 1 when written.
int WriteMelodyText(platform::WStringView devicePath, const std::string& text);

// The value of a header key such as "BEAT:" in iMelody or eMelody text: the
// text after the key up to the line end. The key is looked for at the start
// of a line, as written, then with the case of its letters swapped.
std::optional<std::string_view> FindMelodyKey(std::string_view text, std::string_view key);
// Text of the format whose begin line is beginLine ("BEGIN:IMELODY"): it
// has that line or a "MELODY:" line. Either may be missing, not both.
bool IsMelodyText(std::string_view text, std::string_view beginLine);

// Leading decimal digits of text, saturating at limit; 0 when there are none.
uint32_t ParseMelodyNumber(std::string_view text, uint32_t limit, size_t* used = nullptr);

// A name for a header line: line ends become blanks, so that a name cannot
// start a line of its own.
std::string MelodyHeaderName(const char* name, size_t capacity);
