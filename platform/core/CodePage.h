#pragma once
// Code-page conversion over iconv. Code pages are the Windows numbers:
// 65000 UTF-7, 65001 UTF-8, 1200 UTF-16LE, 1201 UTF-16BE, 125x, 437, 850,
// 874, 932, 50220 (ISO-2022-JP), 936, 949, 950, 20127, 20866, 21866, 2859x ...
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Text.h"

namespace platform {

struct CodePageInfo {
  int codePage;
  const char16_t* description;  // shown in the code-page menu and list
  const char* iconvName;
};

// The fixed table of code pages offered to the user, in menu order.
const std::vector<CodePageInfo>& CodePageTable();
bool IsKnownCodePage(int codePage);
int AnsiCodePage();  // 1252
int OemCodePage();   // 437

// Units that cannot be represented become '?' (to) or U+FFFD (from); false
// only for an unknown code page or a failure of iconv itself. unmapped
// (when given) counts the characters that became '?'.
bool FromUnicode(int codePage, WStringView text, std::string& out, size_t* unmapped = nullptr);
bool ToUnicode(int codePage, std::string_view bytes, WString& out);

}  // namespace platform
