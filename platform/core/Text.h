#pragma once
// Text helpers: the program keeps its text in UTF-16 (char16_t).
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using WString = std::u16string;
using WStringView = std::u16string_view;

// UTF-8 <-> UTF-16. Invalid input sequences become U+FFFD.
WString Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(WStringView text);
// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF). With tail given, a sequence cut off at the
// end is no fault: *tail gets its length (0 when none), so that text read
// in pieces is checked piece by piece.
bool IsValidUtf8(std::string_view bytes, size_t* tail = nullptr);

// Length of a NUL-terminated UTF-16 text, reading at most max units.
size_t TextLength(const char16_t* text, size_t max = SIZE_MAX);

// Copies text into a fixed field of capacity units, cutting it so that the
// terminator always fits. Returns false when the text had to be cut.
bool CopyText(char16_t* field, size_t capacity, WStringView text);
bool CopyText(char* field, size_t capacity, std::string_view text);

// Case-insensitive comparison of UTF-16 text (simple case folding of the
// Latin, Greek and Cyrillic letters, as the handheld's lstrcmpi did).
int CompareNoCase(WStringView a, WStringView b);
bool EqualsNoCase(WStringView a, WStringView b);
char16_t FoldCase(char16_t c);
WString ToUpper(WStringView text);
WString ToLower(WStringView text);

// printf-style formatting into UTF-16. Conversions: %d %i %u %x %X %o %c
// %s (char16_t*), %hs (char*), %ls (char16_t*), %f %g %e, %p, %%; flags
// '-', '0', '+', ' ', width, precision, length modifiers h, l, ll, z.
WString FormatText(const char16_t* format, ...);
WString FormatTextV(const char16_t* format, va_list args);

// Parses a decimal integer the way _wtoi does (leading blanks, sign, digits;
// stops at the first other unit; 0 when there is none).
long ParseInt(WStringView text);

}  // namespace platform
