#include "vcard/VObj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/CodePage.h"
#include "platform/core/MLang.h"
#include "platform/core/Text.h"
#include "vcard/VObject.h"
#include "vcard/VObjectWriter.h"
#include "vcard/VersitParser.h"

namespace {

constexpr int kUtf16le = 1200;
constexpr int kUtf16be = 1201;
constexpr int kUtf7 = 65000;
constexpr int kUtf8 = 65001;
constexpr int kWestern = 1252;
constexpr int kLatin1 = 28591;

// Names other programs use for the pages of the table, beyond the table's
// own iconv names.
const struct {
  const char* name;
  int codePage;
} kCharsetAliases[] = {
    {"US-ASCII", 20127}, {"LATIN1", kLatin1}, {"ISO8859-1", kLatin1}, {"CP1252", kWestern},
    {"SHIFT_JIS", 932}, {"GBK", 936}, {"GB2312", 936}, {"BIG5", 950}, {"EUC-KR", 949},
    {"IBM437", 437}, {"IBM850", 850}, {"IBM852", 852}, {"IBM866", 866}, {"UTF8", kUtf8},
};

// The code page a CHARSET parameter names; 0 for a name nobody knows.
int CodePageOfCharset(const char* charset) {
  if (NamesEqual(charset, "UTF-8")) return kUtf8;
  if (NamesEqual(charset, "UTF-7")) return kUtf7;
  for (const auto& page : platform::CodePageTable())
    if (page.codePage != kUtf16le && page.codePage != kUtf16be && NamesEqual(charset, page.iconvName))
      return page.codePage;
  for (const auto& alias : kCharsetAliases)
    if (NamesEqual(charset, alias.name)) return alias.codePage;
  return 0;
}

// The IANA name a page is labelled with.
std::string CharsetOfCodePage(int codePage) {
  for (const auto& alias : kCharsetAliases)
    if (alias.codePage == codePage && codePage != kLatin1 && codePage != kWestern && codePage != kUtf8)
      return alias.name;
  for (const auto& page : platform::CodePageTable()) {
    if (page.codePage != codePage) continue;
    std::string name = page.iconvName;
    if (name.rfind("WINDOWS-", 0) == 0) name.replace(0, 8, "windows-");
    else if (name.rfind("CP", 0) == 0) name = "windows-" + name.substr(2);
    return name;
  }
  return "UTF-8";
}

// The byte order of UTF-16 text: a byte-order mark decides (and is
// dropped), else the label's default.
bool TakeByteOrderMark(const char*& bytes, int& length, bool bigEndian) {
  if (length >= 2) {
    auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE)) {
      bytes += 2;
      length -= 2;
      return b0 == 0xFE;
    }
  }
  return bigEndian;
}

bool Ascii(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

bool AllPrintableWithoutEquals(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c < '!' || c > '~' || c == '=') return false;
  return true;
}

void AddParameterOnce(VObject* target, const char* name) {
  if (!findProperty(target, name)) addNamedProperty(target, name);
}

// One coding for every value of a property: a reader takes one CHARSET and
// one ENCODING for the whole line.
struct Coding {
  int codePage = kWestern;  // kUtf16be: UCS-2 pairs
  std::string charset;      // empty: no label
  bool quotedPrintable = false;
};

std::string EncodeText(const Coding& coding, platform::WStringView text) {
  std::string bytes;
  if (coding.codePage == kUtf16be) {
    bytes.resize(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) platform::PutBE16(reinterpret_cast<uint8_t*>(&bytes[2 * i]), text[i]);
  } else if (coding.codePage == kLatin1) {
    for (char16_t c : text) bytes.push_back(static_cast<char>(c));
  } else {
    platform::FromUnicode(coding.codePage, text, bytes);
  }
  return bytes;
}

bool Latin1(platform::WStringView text, bool withControls) {
  for (char16_t c : text)
    if (c >= 0x100 || (!withControls && c >= 0x80 && c < 0xA0)) return false;
  return true;
}

Coding ChooseCoding(int page, const platform::WStringView* values, int count) {
  Coding coding;
  auto any = [&](auto test) {
    for (int i = 0; i < count; ++i)
      if (test(values[i])) return true;
    return false;
  };
  auto nonAscii = [](platform::WStringView v) {
    for (char16_t c : v)
      if (c >= 0x80) return true;
    return false;
  };
  if (page == kUtf7) {
    coding.codePage = kUtf7;
    coding.charset = "UTF-7";
    return coding;
  }
  if (page == kUtf16le || page == kUtf16be) {
    // The UCS-2 profile: big-endian pairs, as phones take CHARSET=UCS2, in
    // quoted-printable so that no pair can end the line or split a field.
    if (any([](platform::WStringView v) { return !Latin1(v, true); })) {
      coding.codePage = kUtf16be;
      coding.charset = "UCS2";
      coding.quotedPrintable = true;
      return coding;
    }
    page = kLatin1;
  }
  if (page == kUtf8) {
    coding.codePage = kUtf8;
    if (any([&](platform::WStringView v) { return !AllPrintableWithoutEquals(EncodeText(coding, v)); })) {
      coding.charset = "UTF-8";
      coding.quotedPrintable = true;
    }
    return coding;
  }
  if (!any(nonAscii)) {
    coding.codePage = page;
    return coding;
  }
  // 8-bit text carries its label. Latin-1 text under the Western page is
  // labelled by the narrower name that more readers know; text the page
  // cannot carry goes as UTF-8 rather than as "?".
  if (page == kWestern && !any([](platform::WStringView v) { return !Latin1(v, false); })) page = kLatin1;
  bool fits = page == kLatin1 || !any([&](platform::WStringView v) {
    std::string bytes;
    size_t unmapped = 0;
    return !platform::FromUnicode(page, v, bytes, &unmapped) || unmapped > 0;
  });
  coding.codePage = fits ? page : kUtf8;
  coding.charset = CharsetOfCodePage(coding.codePage);
  coding.quotedPrintable = true;
  return coding;
}

VObject* AddCodedValue(VObject* node, const char* name, platform::WStringView value, VObject* target,
                      const Coding& coding) {
  std::string bytes = EncodeText(coding, value);
  VObject* prop = addPropertyWithBytes(node, name, newBytes(bytes.data(), bytes.size()));
  if (!prop) return nullptr;
  VObject* paramTarget = target ? target : prop;
  // Whole texts as names without values, as the phones' cards carry them.
  if (!coding.charset.empty()) AddParameterOnce(paramTarget, ("CHARSET=" + coding.charset).c_str());
  if (coding.quotedPrintable) AddParameterOnce(paramTarget, "ENCODING=QUOTED-PRINTABLE");
  return prop;
}

}  // namespace

VObj::VObj() = default;

VObj::VObj(VObject* tree) : root(tree), quotedPrintable(1), ownsRoot(0) {}

VObj::VObj(const VObj& other)
    : root(cloneObjectList(other.root)), quotedPrintable(other.quotedPrintable), ownsRoot(1), codePage(other.codePage) {}

VObj& VObj::operator=(const VObj& other) {
  if (this == &other) return *this;
  VObject* copy = cloneObjectList(other.root);
  releaseTree();
  root = copy;
  ownsRoot = 1;
  quotedPrintable = other.quotedPrintable;
  codePage = other.codePage;
  return *this;
}

VObj::~VObj() {
  releaseTree();
  clearNameTable();
}

void VObj::releaseTree() {
  if (ownsRoot) freeObjectList(root);
  root = nullptr;
}

int VObj::Parse_MIME(const char* text, unsigned long length) {
  VObject* list = ::Parse_MIME(text, length);
  if (!list) return 0;
  releaseTree();
  root = list;
  quotedPrintable = 1;
  ownsRoot = 1;
  return 1;
}

void VObj::clear() {
  releaseTree();
  clearNameTable();
  registerMimeErrorHandler(nullptr);
  root = createNode("VCARD");
  ownsRoot = 1;
}

char* VObj::getBuffer(int* length) {
  int n = 0;
  char* text = writeObjectToMemory(nullptr, &n, root);
  if (length) *length = n;
  return text;
}

void VObj::useQuotedPrintable(int on) { quotedPrintable = on; }

void VObj::useCodePage(int page) { codePage = page; }

MLang* VObj::GetMLangPtr() { return MLang::GetInstance(); }

namespace {

// Calls each(type) for every type a child gives, until it answers true.
template <class Each>
bool ForEachType(VObject* child, Each each) {
  if (!NamesEqual(child->name, "TYPE")) return each(std::string_view(child->name));
  std::string_view list;
  if (!valueText(child, &list)) return false;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view one = list.substr(0, comma);
    while (!one.empty() && (one.front() == '"' || one.front() == ' ')) one.remove_prefix(1);
    while (!one.empty() && (one.back() == '"' || one.back() == ' ')) one.remove_suffix(1);
    if (each(one)) return true;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return false;
}

bool SameType(std::string_view a, const char* b) { return NamesEqual(std::string(a).c_str(), b); }

}  // namespace

bool VObj::hasType(VObject* prop, const char* type, int maxChildren) {
  PropertyIterator children;
  beginPropertyIteration(&children, prop);
  for (int i = 0; i < maxChildren && hasMoreProperties(&children); ++i)
    if (ForEachType(nextProperty(&children), [&](std::string_view t) { return SameType(t, type); })) return true;
  return false;
}

VObject* VObj::getPropObject(VObject* node, const char* name) { return findProperty(node, name); }

VObject* VObj::getPropObjectByValue(VObject* node, const char* name, const char* name2, const char* name3) {
  PropertyIterator it;
  beginPropertyIteration(&it, node);
  while (hasMoreProperties(&it)) {
    VObject* p = nextProperty(&it);
    if (!NamesEqual(p->name, name)) continue;
    if (name2 && name3) {
      if (hasType(p, name2) && hasType(p, name3)) return p;
    } else if (name2) {
      if (hasType(p, name2)) return p;
    } else if (name3) {
      // "NOSUB": a property without a type of its own.
      bool typed = false;
      PropertyIterator children;
      beginPropertyIteration(&children, p);
      while (!typed && hasMoreProperties(&children))
        typed = ForEachType(nextProperty(&children),
                            [](std::string_view t) { return !SameType(t, "PREF") && !SameType(t, "VOICE"); });
      if (!typed) return p;
    } else {
      return p;
    }
  }
  return nullptr;
}

VObject* VObj::getNextPropObject(VObject* node, VObject* previous, const char* name, char* name1, char* name2,
                                 char* name3) {
  PropertyIterator it;
  beginPropertyIteration(&it, node);
  bool started = previous == nullptr;
  while (hasMoreProperties(&it)) {
    VObject* p = nextProperty(&it);
    if (!started) {
      started = p == previous;
      continue;
    }
    if (!NamesEqual(p->name, name)) continue;
    char* names[3] = {name1, name2, name3};
    PropertyIterator children;
    beginPropertyIteration(&children, p);
    for (char* out : names) {
      VObject* child = hasMoreProperties(&children) ? nextProperty(&children) : nullptr;
      if (out) platform::CopyText(out, 16, child ? child->name : "");
    }
    return p;
  }
  return nullptr;
}

void VObj::getString(VObject* prop, char16_t* out, VObject* parent) {
  if (!out) return;
  out[0] = 0;
  std::string_view text;
  if (!valueText(prop, &text) || text.empty()) return;
  std::string_view charset;
  std::string name;
  if (parameterValue(prop, "CHARSET", &charset) || (parent && parameterValue(parent, "CHARSET", &charset)))
    name.assign(charset);
  BufferToWCHAR(name.empty() ? nullptr : name.c_str(), text.data(), static_cast<int>(text.size()), out);
}

void VObj::getPropertyString(VObject* node, char16_t* out, const char* name) {
  if (!out) return;
  out[0] = 0;
  if (VObject* p = findProperty(node, name)) getString(p, out, node);
}

int VObj::getSingleString(VObject* node, char16_t* out, const char* name, const char* name2, const char* name3) {
  VObject* p = name2 || name3 ? getPropObjectByValue(node, name, name2, name3) : getPropObject(node, name);
  if (!p) return -1;
  getString(p, out, node);
  return 1;
}

int VObj::BufferToWCHAR(const char* charset, const char* bytes, int length, char16_t* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!bytes || length <= 0) return 0;
  bool utf16le = charset && NamesEqual(charset, "UTF-16LE");
  if (charset && (NamesEqual(charset, "UCS2") || NamesEqual(charset, "UCS-2") || NamesEqual(charset, "UTF-16") ||
                  NamesEqual(charset, "UTF-16BE") || NamesEqual(charset, "ISO-10646-UCS-2") || utf16le)) {
    bool bigEndian = TakeByteOrderMark(bytes, length, !utf16le);
    int count = std::min(length / 2, kTextUnits - 1);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes);
    for (int i = 0; i < count; ++i) out[i] = bigEndian ? platform::GetBE16(p + 2 * i) : platform::GetLE16(p + 2 * i);
    out[count] = 0;
    return count;
  }
  std::string_view view(bytes, static_cast<size_t>(length));
  int page = charset ? CodePageOfCharset(charset) : 0;
  if (page == kUtf8 && view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
  // Unlabelled (or unknown) 8-bit text: phones send UTF-8 as often as their
  // Western page, and text in that page is hardly ever valid UTF-8 too.
  if (page == 0) page = !Ascii(view) && platform::IsValidUtf8(view) ? kUtf8 : kWestern;
  // The output's last unit stays the terminator whatever the converter does.
  std::memset(out, 0, kTextUnits * sizeof(char16_t));
  GetMLangPtr()->ToUnicode(page, view.data(), static_cast<int>(view.size()), out, kTextUnits - 1);
  out[kTextUnits - 1] = 0;
  return 0;
}

VObject* VObj::addPropValueW(VObject* node, const char* name, const char16_t* value, VObject* target) {
  if (!node || !value || !value[0]) return nullptr;
  platform::WStringView view(value, platform::TextLength(value));
  Coding coding = ChooseCoding(codePage, &view, 1);
  return AddCodedValue(node, name, view, target, coding);
}

VObject* VObj::addPropValuesW(VObject* prop, const char* const* names, const char16_t* const* values, int count) {
  if (!prop) return nullptr;
  std::vector<platform::WStringView> views;
  for (int i = 0; i < count; ++i)
    views.emplace_back(values[i] ? values[i] : u"", values[i] ? platform::TextLength(values[i]) : 0);
  Coding coding = ChooseCoding(codePage, views.data(), count);
  for (int i = 0; i < count; ++i)
    if (!views[i].empty()) AddCodedValue(prop, names[i], views[i], prop, coding);
  return prop;
}

