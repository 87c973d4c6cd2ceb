#include "platform/melody/MelodyFiles.h"

#include <cstring>

#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

bool ReadMelodyFile(platform::WStringView devicePath, size_t maxSize, std::vector<uint8_t>& out) {
  out.clear();
  auto host = platform::ResolveDevicePath(devicePath);
  return host && platform::ReadWholeFile(*host, out, maxSize);
}

bool WriteMelodyFile(platform::WStringView devicePath, std::string_view bytes) {
  auto host = platform::ResolveDevicePath(devicePath);
  return host && platform::WriteFileAtomically(*host, bytes.data(), bytes.size());
}

namespace {

// A key counts only at the start of a line, so that a name or composer
// holding "MELODY:" cannot stand in for the melody.
size_t FindAtLineStart(std::string_view text, std::string_view key) {
  for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1))
    if (at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n') return at;
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string> ReadMelodyText(platform::WStringView devicePath) {
  std::vector<uint8_t> bytes;
  if (!ReadMelodyFile(devicePath, kMaxMelodyTextFile, bytes)) return std::nullopt;
  std::string text(bytes.begin(), bytes.end());
  text.resize(std::strlen(text.c_str()));
  return text;
}

int WriteMelodyText(platform::WStringView devicePath, const std::string& text) {
  if (text.size() > kMaxMelodyTextFile) return 0;
  return WriteMelodyFile(devicePath, text) ? 1 : 0;
}

std::optional<std::string_view> FindMelodyKey(std::string_view text, std::string_view key) {
  size_t at = FindAtLineStart(text, key);
  if (at == std::string_view::npos) {
    std::string swapped(key);
    for (char& c : swapped) {
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    at = FindAtLineStart(text, swapped);
    if (at == std::string_view::npos) return std::nullopt;
  }
  std::string_view value = text.substr(at + key.size());
  // A CR ends the line; a bare LF as well, for files written with Unix line
  // ends.
  size_t end = value.find_first_of("\r\n");
  return end == std::string_view::npos ? value : value.substr(0, end);
}

bool IsMelodyText(std::string_view text, std::string_view beginLine) {
  return FindMelodyKey(text, beginLine) || FindMelodyKey(text, "MELODY:");
}

uint32_t ParseMelodyNumber(std::string_view text, uint32_t limit, size_t* used) {
  uint64_t value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > limit) value = limit;
    ++i;
  }
  if (used) *used = i;
  return static_cast<uint32_t>(value);
}

std::string MelodyHeaderName(const char* name, size_t capacity) {
  std::string out;
  for (size_t i = 0; i < capacity && name[i]; ++i) out += (name[i] == '\r' || name[i] == '\n') ? ' ' : name[i];
  return out;
}
