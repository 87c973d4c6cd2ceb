#include "platform/core/Text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform {

WString Utf8ToUtf16(std::string_view s) {
  WString out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { out.push_back(0xFFFD); ++i; continue; }
    if (i + len > n) { out.push_back(0xFFFD); ++i; continue; }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

bool IsValidUtf8(std::string_view s, size_t* tail) {
  if (tail) *tail = 0;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (len == 0) return false;
    for (size_t k = 1; k < len; ++k) {
      if (i + k == s.size()) {
        if (!tail) return false;
        *tail = k;
        return true;
      }
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // The second byte rules out overlong forms, surrogates and code points
      // above U+10FFFF.
      if (k == 1 && ((c == 0xE0 && cc < 0xA0) || (c == 0xED && cc > 0x9F) || (c == 0xF0 && cc < 0x90) ||
                     (c == 0xF4 && cc > 0x8F)))
        return false;
    }
    i += len;
  }
  return true;
}

std::string Utf16ToUtf8(WStringView t) {
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    uint32_t cp = t[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

size_t TextLength(const char16_t* text, size_t max) {
  if (!text) return 0;
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return n;
}

bool CopyText(char16_t* field, size_t capacity, WStringView text) {
  if (!field || capacity == 0) return text.empty();
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  for (size_t i = 0; i < n; ++i) field[i] = text[i];
  field[n] = 0;
  return n == text.size();
}

bool CopyText(char* field, size_t capacity, std::string_view text) {
  if (!field || capacity == 0) return text.empty();
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
  return n == text.size();
}

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper/lower on even/odd, except the 0x139..0x148
    // and 0x179..0x17E runs, which pair odd/even.
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    return (c & 1) ? c : static_cast<char16_t>(c + 1);
  }
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);  // Greek
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  return c;
}

static char16_t UpperOf(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (FoldCase(c) != c) return c;
    if (c > 0x100 && FoldCase(static_cast<char16_t>(c - 1)) == c) return static_cast<char16_t>(c - 1);
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

WString ToLower(WStringView t) {
  WString s(t);
  for (auto& c : s) c = FoldCase(c);
  return s;
}

WString ToUpper(WStringView t) {
  WString s(t);
  for (auto& c : s) c = UpperOf(c);
  return s;
}

// FoldCase with ASCII, the common case of the lists' filters and sorts,
// folded in line.
static inline char16_t FoldCaseFast(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
  return FoldCase(c);
}

int CompareNoCase(WStringView a, WStringView b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    char16_t x = FoldCaseFast(a[i]), y = FoldCaseFast(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(WStringView a, WStringView b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

long ParseInt(WStringView t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  long v = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    if (v < 100000000000000000L) v = v * 10 + (t[i] - '0');
    ++i;
  }
  return neg ? -v : v;
}

WString FormatText(const char16_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  WString s = FormatTextV(format, ap);
  va_end(ap);
  return s;
}

WString FormatTextV(const char16_t* f, va_list ap) {
  WString out;
  if (!f) return out;
  while (*f) {
    if (*f != '%') { out.push_back(*f++); continue; }
    ++f;
    if (*f == '%') { out.push_back('%'); ++f; continue; }
    // Collect the conversion spec in 8-bit for the numeric cases.
    std::string spec = "%";
    while (*f && std::strchr("-+ #0", static_cast<char>(*f))) spec.push_back(static_cast<char>(*f++));
    int width = -1;
    if (*f == '*') { width = va_arg(ap, int); spec += std::to_string(width); ++f; }
    while (*f >= '0' && *f <= '9') spec.push_back(static_cast<char>(*f++));
    int precision = -1;
    if (*f == '.') {
      spec.push_back('.');
      ++f;
      if (*f == '*') { precision = va_arg(ap, int); spec += std::to_string(precision); ++f; }
      else {
        precision = 0;
        while (*f >= '0' && *f <= '9') { precision = precision * 10 + (*f - '0'); spec.push_back(static_cast<char>(*f++)); }
      }
    }
    int lng = 0;  // 1 l, 2 ll, -1 h, 3 z
    if (*f == 'h') { lng = -1; ++f; }
    else if (*f == 'l') { lng = 1; ++f; if (*f == 'l') { lng = 2; ++f; } }
    else if (*f == 'z') { lng = 3; ++f; }
    char conv = static_cast<char>(*f);
    if (!*f) break;
    ++f;
    char buf[512];
    switch (conv) {
      case 'd': case 'i': {
        long long v = lng == 2 ? va_arg(ap, long long) : lng == 1 ? va_arg(ap, long) : lng == 3 ? static_cast<long long>(va_arg(ap, size_t)) : va_arg(ap, int);
        std::snprintf(buf, sizeof buf, (spec + "lld").c_str(), v);
        for (char* p = buf; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
        break;
      }
      case 'u': case 'x': case 'X': case 'o': {
        unsigned long long v = lng == 2 ? va_arg(ap, unsigned long long) : lng == 1 ? va_arg(ap, unsigned long) : lng == 3 ? va_arg(ap, size_t) : va_arg(ap, unsigned int);
        std::snprintf(buf, sizeof buf, (spec + "ll" + conv).c_str(), v);
        for (char* p = buf; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
        break;
      }
      case 'f': case 'g': case 'e': case 'F': case 'G': case 'E': {
        double v = va_arg(ap, double);
        std::snprintf(buf, sizeof buf, (spec + conv).c_str(), v);
        for (char* p = buf; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
        break;
      }
      case 'p': {
        std::snprintf(buf, sizeof buf, "%p", va_arg(ap, void*));
        for (char* p = buf; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
        break;
      }
      case 'c': {
        char16_t c = static_cast<char16_t>(va_arg(ap, int));
        out.push_back(c);
        break;
      }
      case 's': case 'S': {
        WString piece;
        if (lng == -1) {
          const char* s = va_arg(ap, const char*);
          if (!s) s = "(null)";
          for (; *s && (precision < 0 || static_cast<int>(piece.size()) < precision); ++s)
            piece.push_back(static_cast<unsigned char>(*s));
        } else {
          const char16_t* s = va_arg(ap, const char16_t*);
          if (!s) s = u"(null)";
          for (; *s && (precision < 0 || static_cast<int>(piece.size()) < precision); ++s) piece.push_back(*s);
        }
        int w = 0;
        bool left = spec.find('-') != std::string::npos;
        for (char ch : spec) if (ch >= '1' && ch <= '9') { w = std::atoi(spec.c_str() + spec.find(ch)); break; }
        if (static_cast<int>(piece.size()) < w && !left) out.append(w - piece.size(), ' ');
        out += piece;
        if (static_cast<int>(piece.size()) < w && left) out.append(w - piece.size(), ' ');
        break;
      }
      default:
        out.push_back('%');
        out.push_back(static_cast<char16_t>(conv));
    }
  }
  return out;
}

}  // namespace platform
