#include "app/dialer/SkinLayout.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/Text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(std::string_view s, size_t pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  return pos;
}

// Decimal with an optional sign; what follows the digits is ignored. Values
// beyond 32 bits saturate.
int32_t ParseNumber(std::string_view v) {
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  int64_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (v[i] - '0'), INT64_C(1) << 32);
  n = negative ? -n : n;
  return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The values of a list line, taken as the format says: a value ends at a
// blank, tab, comma or semicolon; then blanks are skipped and one more
// character is, unless the line ends there.
class ValueReader {
 public:
  explicit ValueReader(std::string_view rest) : s_(rest), pos_(SkipBlanks(rest, 0)) {}
  std::string_view Next() {
    pos_ = SkipBlanks(s_, pos_);
    const size_t start = pos_;
    while (pos_ < s_.size() && !IsBlank(s_[pos_]) && s_[pos_] != ',' && s_[pos_] != ';') ++pos_;
    std::string_view value = s_.substr(start, pos_ - start);
    pos_ = SkipBlanks(s_, pos_);
    if (pos_ < s_.size()) ++pos_;
    return value;
  }
  int32_t NextNumber() { return ParseNumber(Next()); }
  gdi::Rect NextRect() {
    gdi::Rect r;
    r.left = NextNumber();
    r.top = NextNumber();
    r.right = NextNumber();
    r.bottom = NextNumber();
    return r;
  }

 private:
  std::string_view s_;
  size_t pos_;
};

template <size_t N>
void StoreText(std::string_view value, char16_t (&field)[N]) {
  value = value.substr(0, SkinLayout::kMaxTextChars);
  platform::WString wide;
  platform::ToUnicode(platform::OemCodePage(), value, wide);
  const size_t n = std::min(wide.size(), N - 1);
  std::copy_n(wide.data(), n, field);
  field[n] = 0;
}

enum class LineKind { None, Marker, Notice, Version, Designer, InfoPanel, SearchBox, Contacts, Button };

struct Keyword {
  std::string_view word;
  LineKind kind;
};
constexpr Keyword kKeywords[] = {
    {"skin_start:", LineKind::Marker},      {"skin_end:", LineKind::Marker},
    {"copyright:", LineKind::Notice},       {"version:", LineKind::Version},
    {"designer:", LineKind::Designer},      {"infopanelpos:", LineKind::InfoPanel},
    {"searchboxpos:", LineKind::SearchBox}, {"contactspos:", LineKind::Contacts},
    {"button:", LineKind::Button},
};

void ParseLine(std::string_view line, SkinLayout& layout) {
  line = line.substr(SkipBlanks(line, 0));
  if (line.empty() || line[0] == ';') return;
  // The value is counted from the keyword at the line's start, so only a
  // keyword there names the line; one further on would give the value of
  // another key.
  LineKind kind = LineKind::None;
  for (const Keyword& k : kKeywords) {
    if (line.starts_with(k.word)) {
      kind = k.kind;
      line.remove_prefix(k.word.size());
      break;
    }
  }
  switch (kind) {
    case LineKind::None:
    case LineKind::Marker:
      return;
    case LineKind::Notice:
      return StoreText(line.substr(SkipBlanks(line, 0)), layout.notice);
    case LineKind::Version:
      return StoreText(line.substr(SkipBlanks(line, 0)), layout.version);
    case LineKind::Designer:
      return StoreText(line.substr(SkipBlanks(line, 0)), layout.designer);
    default:
      break;
  }
  ValueReader values(line);
  if (kind == LineKind::InfoPanel) {
    layout.infoPanel = values.NextRect();
  } else if (kind == LineKind::SearchBox) {
    layout.searchBox = values.NextRect();
  } else if (kind == LineKind::Contacts) {
    layout.contactsTop = values.NextNumber();
  } else if (kind == LineKind::Button) {
    SkinButton b{};
    std::string_view name = values.Next().substr(0, sizeof b.name - 1);
    std::memcpy(b.name, name.data(), name.size());
    b.commandId = values.NextNumber();
    const gdi::Rect r = values.NextRect();
    b.left = r.left;
    b.top = r.top;
    b.right = r.right;
    b.bottom = r.bottom;
    // A skin names buttons only: any other id (a menu command) would be run
    // by a tap.
    if (layout.buttonCount < SkinLayout::kMaxButtons && IsSkinCommandId(b.commandId))
      layout.buttons[layout.buttonCount++] = b;
  }
}

}  // namespace

bool IsSkinCommandId(int32_t id) { return (id >= 100 && id <= 111) || (id >= 120 && id <= 126) || id == 800; }

void ParseSkinLayout(std::string_view text, SkinLayout& layout) {
  layout = SkinLayout{};
  std::string piece;
  auto flush = [&] {
    // A NUL ends what the line holds, as it ends a C string.
    std::string_view line(piece);
    line = line.substr(0, std::min(line.find('\0'), line.find('\n')));
    ParseLine(line, layout);
    piece.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // Text mode: CR LF reads as LF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    piece.push_back(text[i]);
    if (text[i] == '\n' || piece.size() == SkinLayout::kMaxLine) flush();
  }
  if (!piece.empty()) flush();
}
