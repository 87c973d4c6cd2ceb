#include "platform/core/CodePage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace platform {

const std::vector<CodePageInfo>& CodePageTable() {
  static const std::vector<CodePageInfo> table = {
      {1252, u"Western European (Windows)", "WINDOWS-1252"},
      {1250, u"Central European (Windows)", "WINDOWS-1250"},
      {1251, u"Cyrillic (Windows)", "WINDOWS-1251"},
      {1253, u"Greek (Windows)", "WINDOWS-1253"},
      {1254, u"Turkish (Windows)", "WINDOWS-1254"},
      {1255, u"Hebrew (Windows)", "WINDOWS-1255"},
      {1256, u"Arabic (Windows)", "WINDOWS-1256"},
      {1257, u"Baltic (Windows)", "WINDOWS-1257"},
      {1258, u"Vietnamese (Windows)", "WINDOWS-1258"},
      {874, u"Thai (Windows)", "CP874"},
      {932, u"Japanese (Shift-JIS)", "CP932"},
      {50220, u"Japanese (JIS)", "ISO-2022-JP"},
      {936, u"Chinese Simplified (GBK)", "CP936"},
      {949, u"Korean", "CP949"},
      {950, u"Chinese Traditional (Big5)", "CP950"},
      {437, u"OEM United States", "CP437"},
      {850, u"Western European (DOS)", "CP850"},
      {852, u"Central European (DOS)", "CP852"},
      {866, u"Cyrillic (DOS)", "CP866"},
      {20127, u"US-ASCII", "ASCII"},
      {20866, u"Cyrillic (KOI8-R)", "KOI8-R"},
      {21866, u"Cyrillic (KOI8-U)", "KOI8-U"},
      {28591, u"Western European (ISO)", "ISO-8859-1"},
      {28592, u"Central European (ISO)", "ISO-8859-2"},
      {28595, u"Cyrillic (ISO)", "ISO-8859-5"},
      {28597, u"Greek (ISO)", "ISO-8859-7"},
      {28605, u"Latin 9 (ISO)", "ISO-8859-15"},
      {1200, u"Unicode", "UTF-16LE"},
      {1201, u"Unicode (Big-Endian)", "UTF-16BE"},
      {65000, u"Unicode (UTF-7)", "UTF-7"},
      {65001, u"Unicode (UTF-8)", "UTF-8"},
  };
  return table;
}

namespace {

const char* IconvName(int codePage) {
  for (const auto& e : CodePageTable())
    if (e.codePage == codePage) return e.iconvName;
  return nullptr;
}

// The descriptors a thread has opened, by their pair of names, kept for its
// later conversions: an open costs more than most conversions it serves,
// and a record read or written converts each of its fields. A descriptor is
// never shared between threads.
class Converters {
 public:
  ~Converters() {
    for (Entry& e : entries_) iconv_close(e.cd);
  }
  iconv_t Get(const char* to, const char* from) {
    for (Entry& e : entries_)
      if (std::strcmp(e.to, to) == 0 && std::strcmp(e.from, from) == 0) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // a cut run leaves no shift state behind
        return e.cd;
      }
    iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({to, from, cd});
    return cd;
  }

 private:
  // The names are the code-page table's own strings or literals, which
  // live as long as the process.
  struct Entry {
    const char* to;
    const char* from;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

// Converts as far as the input is valid; returns the number of input bytes
// consumed (all of them on success).
size_t Run(const char* to, const char* from, const char* in, size_t inBytes, std::string& out, bool* opened) {
  out.clear();
  thread_local Converters converters;
  iconv_t cd = converters.Get(to, from);
  *opened = cd != reinterpret_cast<iconv_t>(-1);
  if (!*opened) return 0;
  char buf[4096];
  char* inp = const_cast<char*>(in);
  size_t left = inBytes;
  while (left > 0) {
    char* outp = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &inp, &left, &outp, &room);
    out.append(buf, static_cast<size_t>(outp - buf));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) break;
  }
  char* outp = buf;
  size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &outp, &room);  // back to the initial shift state (UTF-7)
  out.append(buf, static_cast<size_t>(outp - buf));
  return inBytes - left;
}

void AppendUtf16(const std::string& raw, WString& out) {
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8)));
}

}  // namespace

bool IsKnownCodePage(int codePage) { return IconvName(codePage) != nullptr; }
int AnsiCodePage() { return 1252; }
int OemCodePage() { return 437; }

bool FromUnicode(int codePage, WStringView text, std::string& out, size_t* unmapped) {
  const char* name = IconvName(codePage);
  out.clear();
  if (unmapped) *unmapped = 0;
  if (!name) return false;
  std::string question;
  bool opened = false;
  Run(name, "UTF-16LE", reinterpret_cast<const char*>(u"?"), 2, question, &opened);
  if (!opened) return false;
  size_t pos = 0;  // in units
  while (pos < text.size()) {
    std::string piece;
    size_t used = Run(name, "UTF-16LE", reinterpret_cast<const char*>(text.data() + pos), (text.size() - pos) * 2, piece, &opened);
    out += piece;
    pos += used / 2;
    if (pos >= text.size()) break;
    // A unit this code page cannot hold (or a lone surrogate).
    out += question;
    if (unmapped) ++*unmapped;
    bool pair = text[pos] >= 0xD800 && text[pos] <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 && text[pos + 1] <= 0xDFFF;
    pos += pair ? 2 : 1;
  }
  return true;
}

bool ToUnicode(int codePage, std::string_view bytes, WString& out) {
  const char* name = IconvName(codePage);
  out.clear();
  if (!name) return false;
  size_t pos = 0;
  bool opened = false;
  do {
    std::string raw;
    size_t used = Run("UTF-16LE", name, bytes.data() + pos, bytes.size() - pos, raw, &opened);
    if (!opened) return false;
    AppendUtf16(raw, out);
    pos += used;
    if (pos >= bytes.size()) break;
    out.push_back(0xFFFD);
    ++pos;
  } while (pos < bytes.size());
  return true;
}

}  // namespace platform
