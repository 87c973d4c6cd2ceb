#pragma once
// What the AT engine's own source files share (dATCmd.cpp and the files of
// its commands); nothing else includes it.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "drivers/core/dFieldScanner.h"

namespace atcmd {

inline constexpr const char* kGsmCharset = "=\"GSM\"";
inline constexpr const char* kUcs2Charset = "=\"UCS2\"";
// The highest location or message index a command takes.
inline constexpr int kMaxLocation = 99999;

// A zeroed record of a list; the caller frees the list.
template <class T>
T* NewRecord() {
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// The rest of an answer line from the scanner's place, for the pure readers.
inline std::string_view Rest(const dFieldScanner& s) { return {s.text() + s.position(), s.length() - s.position()}; }

// A read text into a record's fixed field, cut to fit and terminated.
inline void CopyCut(char* field, size_t size, const std::string& text) {
  size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace atcmd
