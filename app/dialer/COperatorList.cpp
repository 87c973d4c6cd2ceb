#include "app/dialer/COperatorList.h"

#include "app/dialer/DialerStrings.h"
#include "app/dialer/NetworkCodes.h"
#include "app/shell/CGsmOperatorTable.h"
#include "app/shell/CUiHelper.h"

using platform::WString;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The fields of one parenthesised group, split at commas outside quotes.
std::vector<std::string_view> SplitFields(std::string_view group) {
  std::vector<std::string_view> fields;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < group.size(); ++i) {
    if (group[i] == '"') quoted = !quoted;
    if (group[i] == ',' && !quoted) {
      fields.push_back(group.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(group.substr(start));
  return fields;
}

// Blanks, quotes and "(" skipped in front; cut at a quote or ")".
std::string_view CleanField(std::string_view f) {
  size_t i = 0;
  while (i < f.size() && (IsBlank(f[i]) || f[i] == '"' || f[i] == '(')) ++i;
  f.remove_prefix(i);
  size_t end = f.find_first_of("\")");
  if (end != std::string_view::npos) f = f.substr(0, end);
  while (!f.empty() && IsBlank(f.back())) f.remove_suffix(1);
  return f;
}

// The phone's 8-bit text; UTF-8 when it is valid, else one unit a byte.
WString Widen(std::string_view text) {
  WString utf = platform::Utf8ToUtf16(text);
  if (!utf.empty() || text.empty()) {
    bool replaced = utf.find(u'\uFFFD') != WString::npos;
    if (!replaced) return utf;
  }
  WString out;
  for (unsigned char c : text) out.push_back(c);
  return out;
}

}  // namespace

void COperatorList::Parse(std::string_view reply, int model, const CGsmOperatorTable* table) {
  m_entries.clear();
  m_nCount = 0;
  m_nChosen = -1;
  // Anything before the answer (an echo, blank lines) is skipped.
  size_t pos = reply.find("+COPS:");
  if (pos == std::string_view::npos) return;
  pos += 6;
  for (;;) {
    while (pos < reply.size() && IsBlank(reply[pos])) ++pos;
    if (pos >= reply.size() || reply[pos] != '(') break;
    // The group ends at the first ")" outside quotes.
    bool quoted = false;
    size_t end = pos + 1;
    for (; end < reply.size(); ++end) {
      if (reply[end] == '"') quoted = !quoted;
      if (reply[end] == ')' && !quoted) break;
    }
    if (end >= reply.size()) break;
    std::string_view group = reply.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    // The lists of supported modes and formats follow two commas; they are
    // groups of numbers, not operators.
    if (SplitFields(group).size() < 4) break;
    if (group.size() <= static_cast<size_t>(kMaxEntryChars)) ParseEntry(group, model, table);
    while (pos < reply.size() && IsBlank(reply[pos])) ++pos;
    if (pos >= reply.size() || reply[pos] != ',') break;
    ++pos;
    while (pos < reply.size() && IsBlank(reply[pos])) ++pos;
    if (pos >= reply.size() || reply[pos] == ',') break;
  }
}

void COperatorList::ParseEntry(std::string_view entry, int model, const CGsmOperatorTable* table) {
  auto fields = SplitFields(entry);
  if (fields.size() < 4) return;
  OperatorEntry e;
  std::string_view status = CleanField(fields[0]);
  e.status = 0;
  for (char c : status) {
    if (c < '0' || c > '9') break;
    e.status = e.status * 10 + (c - '0');
    if (e.status > 1000) break;
  }
  e.longName = Widen(CleanField(fields[1]));
  e.shortName = Widen(CleanField(fields[2]));
  std::string_view code = CleanField(fields[3]);
  e.numericCode = Widen(code);
  if (table) LookupNetworkName(*table, NumericCodeKey(code, model), e.networkName);
  AddDialerStrings();
  // A network the table does not know is shown by the name the phone gave.
  const WString& shown = !e.networkName.empty() ? e.networkName : e.longName;
  e.displayText = shown + u" (" +
                  LoadText(e.status <= 2 ? kTextAvailable : kTextNotAvailable) + u")";
  m_entries.push_back(std::move(e));
  ++m_nCount;
}

const OperatorEntry* COperatorList::GetChosenEntry() const {
  return m_nChosen >= 0 && m_nChosen < m_nCount ? &m_entries[m_nChosen] : nullptr;
}
