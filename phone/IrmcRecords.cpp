#include "phone/IrmcRecords.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> Lines(const char* text, size_t size) {
  std::vector<std::string_view> lines;
  std::string_view all(text ? text : "", text ? size : 0);
  size_t zero = all.find('\0');
  if (zero != std::string_view::npos) all = all.substr(0, zero);
  while (!all.empty()) {
    size_t end = all.find('\n');
    std::string_view line = all.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
  return lines;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Leading decimal digits (after blanks); nullopt-like false without any.
bool Decimal(std::string_view s, int32_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  long long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  out = static_cast<int32_t>(value);
  return true;
}

// A change counter: leading decimal digits that fit an unsigned 32-bit
// number; a longer number is no counter (clamping it would name another).
bool Counter(std::string_view s, uint32_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  uint64_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(s[i] - '0');
    if (value > UINT32_MAX) return false;
  }
  out = static_cast<uint32_t>(value);
  return true;
}

void CopyBounded(char* field, size_t fieldSize, std::string_view text) {
  size_t n = text.size() < fieldSize - 1 ? text.size() : fieldSize - 1;
  if (n) std::memcpy(field, text.data(), n);
  field[n] = 0;
}

// The value of "key" at the start of a line, when there is one.
bool Value(const std::vector<std::string_view>& lines, std::string_view key, std::string_view& out) {
  for (std::string_view line : lines)
    if (StartsWith(line, key)) {
      out = line.substr(key.size());
      return true;
    }
  return false;
}

// IEL is written in hex with "0x" ("IEL:0x8"); a bare number is taken as decimal.
uint8_t Level(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  unsigned value = 0;
  bool any = false;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    for (size_t i = 2; i < s.size(); ++i) {
      char c = s[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) break;
      value = value * 16 + static_cast<unsigned>(d);
      any = true;
      if (value > 0xFF) return 0;
    }
  } else {
    int32_t n;
    if (Decimal(s, n) && n <= 0xFF) {
      value = static_cast<unsigned>(n);
      any = true;
    }
  }
  return any ? static_cast<uint8_t>(value) : 0;
}

}  // namespace

void ParseIrmcInfo(const char* text, size_t size, IrmcInfo& info, bool withDid) {
  auto lines = Lines(text, size);
  std::string_view v;
  info.TotalRecords = 500;
  info.MaximumRecords = 500;
  info.IEL = 4;
  if (Value(lines, "Total-Records:", v)) Decimal(v, info.TotalRecords);
  if (Value(lines, "Maximum-Records:", v)) Decimal(v, info.MaximumRecords);
  if (Value(lines, "IEL:", v)) info.IEL = Level(v);
  if (withDid) CopyBounded(info.DID, sizeof info.DID, Value(lines, "DID:", v) ? v : std::string_view());
}

bool ParseIrmcChangeLog(const char* text, size_t size, IrmcChangeLog& log) {
  auto lines = Lines(text, size);
  std::string_view v;
  log.TotalRecords = 500;
  log.MaximumRecords = 500;
  log.count = 0;
  CopyBounded(log.SN, sizeof log.SN, Value(lines, "SN:", v) ? v : std::string_view());
  CopyBounded(log.DID, sizeof log.DID, Value(lines, "DID:", v) ? v : std::string_view());
  if (Value(lines, "Total-Records:", v)) Decimal(v, log.TotalRecords);
  size_t first = 0;
  bool found = false;
  for (size_t i = 0; i < lines.size() && !found; ++i)
    if (StartsWith(lines[i], "Maximum-Records:")) {
      Decimal(lines[i].substr(16), log.MaximumRecords);
      first = i + 1;
      found = true;
    }
  if (!found) return false;
  bool overflow = false;
  for (size_t i = first; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.empty()) continue;
    if (StartsWith(line, "*")) {
      overflow = true;
      continue;
    }
    size_t c1 = line.find(':');
    size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
    size_t c3 = c2 == std::string_view::npos ? c2 : line.find(':', c2 + 1);
    uint32_t counter;
    if (c3 == std::string_view::npos || c1 == 0 || !Counter(line.substr(c1 + 1, c2 - c1 - 1), counter)) return false;
    std::string_view luid = line.substr(c3 + 1);
    // More changes than the record holds, or a LUID it cannot carry whole:
    // the caller must read it all.
    if (log.count == kIrmcChangeLogEntries || luid.size() > kIrmcMaxLuid) {
      overflow = true;
      continue;
    }
    IrmcChangeLogEntry& e = log.entries[log.count++];
    e.deleted = line.substr(0, c1) == "D" ? 1 : 0;
    e.changeCounter = counter;
    CopyBounded(e.luid, sizeof e.luid, luid);
  }
  if (overflow) log.count = kIrmcChangeLogOverflow;
  return true;
}

bool ParseIrmcChangeCounter(const char* text, size_t size, uint32_t& counter) {
  auto lines = Lines(text, size);
  return !lines.empty() && Counter(lines[0], counter);
}

bool ParseIrmcDeviceInfo(const char* text, size_t size, IrmcDeviceInfo& info) {
  auto lines = Lines(text, size);
  std::string_view manu, mod, sn;
  bool any = false;
  any |= Value(lines, "MANU:", manu);
  any |= Value(lines, "MOD:", mod);
  any |= Value(lines, "SN:", sn);
  CopyBounded(info.MANU, sizeof info.MANU, manu);
  CopyBounded(info.MOD, sizeof info.MOD, mod);
  CopyBounded(info.SN, sizeof info.SN, sn);
  return any;
}

bool IrmcLuidObjectName(const char16_t* luid, char* name, size_t nameSize) {
  std::string out = "telecom/pb/luid/";
  if (luid && luid[0] != u'?') {
    if (!IrmcLuidIsNameable(luid)) return false;
    for (size_t n = 0; luid[n]; ++n) out += static_cast<char>(luid[n]);
  }
  out += ".vcf";
  if (out.size() + 1 > nameSize) return false;
  std::memcpy(name, out.c_str(), out.size() + 1);
  return true;
}
