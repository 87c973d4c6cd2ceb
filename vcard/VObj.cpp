#include "vcard/VObj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "drivers/core/MLang.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/CodePage.h"
#include "platform/core/Text.h"
#include "vcard/VObject.h"
#include "vcard/VObjectWriter.h"
#include "vcard/VersitParser.h"

namespace {

constexpr int kUcs2 = 1200;
constexpr int kUtf7 = 65000;
constexpr int kUtf8 = 65001;
constexpr int kWestern = 1252;

// The code page a CHARSET parameter names. Unknown names fall back to the
// default, so one card's charset never leaks into the next value.
int CodePageOfCharset(const char* charset) {
  if (!charset) return kWestern;
  if (NamesEqual(charset, "UTF-8")) return kUtf8;
  if (NamesEqual(charset, "UTF-7")) return kUtf7;
  for (const auto& page : platform::CodePageTable())
    if (page.codePage != kUcs2 && NamesEqual(charset, page.iconvName)) return page.codePage;
  return kWestern;
}

bool AllPrintableWithoutEquals(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c < '!' || c > '~' || c == '=') return false;
  return true;
}

void AddParameterOnce(VObject* target, const char* name) {
  if (!findProperty(target, name)) addNamedProperty(target, name);
}

}  // namespace

VObj::VObj() = default;

VObj::VObj(VObject* tree) : root(tree), quotedPrintable(1), ownsRoot(0) {}

VObj::VObj(const VObj& other)
    : root(cloneObjectList(other.root)), quotedPrintable(other.quotedPrintable), ownsRoot(1) {}

VObj& VObj::operator=(const VObj& other) {
  if (this == &other) return *this;
  VObject* copy = cloneObjectList(other.root);
  releaseTree();
  root = copy;
  ownsRoot = 1;
  quotedPrintable = other.quotedPrintable;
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

bool VObj::isVersion3() const {
  std::string_view version;
  VObject* v = root ? findProperty(root, "VERSION") : nullptr;
  return v && valueText(v, &version) && !version.empty() && version[0] >= '3' && version[0] <= '9';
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
  else if (isVersion3())
    name = "UTF-8";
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
  MLang* lang = GetMLangPtr();
  if (charset && NamesEqual(charset, "UCS2")) {
    int count = std::min(length / 2, kTextUnits - 1);
    for (int i = 0; i < count; ++i) out[i] = platform::GetBE16(reinterpret_cast<const uint8_t*>(bytes) + 2 * i);
    out[count] = 0;
    lang->SetCodePage(kUcs2);
    return count;
  }
  lang->SetCodePage(CodePageOfCharset(charset));
  // The output's last unit stays the terminator whatever the converter does.
  std::memset(out, 0, kTextUnits * sizeof(char16_t));
  lang->ToUnicode(bytes, length, out, kTextUnits - 1);
  out[kTextUnits - 1] = 0;
  return 0;
}

VObject* VObj::addPropValueW(VObject* node, const char* name, const char16_t* value, VObject* target) {
  if (!node || !value || !value[0]) return nullptr;
  MLang* lang = GetMLangPtr();
  size_t units = platform::TextLength(value);
  std::string bytes;
  const char* dueCharset = nullptr;
  bool dueQuotedPrintable = false;
  int page = lang->GetCodePage();

  if (page == kUcs2) {
    bool latin1 = true;
    for (size_t i = 0; i < units && latin1; ++i) latin1 = value[i] < 256;
    if (latin1) {
      for (size_t i = 0; i < units; ++i) bytes.push_back(static_cast<char>(value[i]));
    } else {
      bytes.resize(units * 2);
      for (size_t i = 0; i < units; ++i) platform::PutBE16(reinterpret_cast<uint8_t*>(&bytes[2 * i]), value[i]);
      dueCharset = "CHARSET=UCS2";
    }
  } else {
    // UTF-7 may spend five bytes on one unit.
    bytes.resize(units * 5 + 8);
    int n = lang->FromUnicode(value, 0, bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (page == kUtf7) {
      dueCharset = "CHARSET=UTF-7";
    } else if (page == kUtf8 && !AllPrintableWithoutEquals(bytes)) {
      // The tree keeps the bytes themselves; the writer encodes the line in
      // quoted-printable because of this parameter.
      dueCharset = "CHARSET=UTF-8";
      dueQuotedPrintable = true;
    }
  }

  VObject* prop = addPropertyWithBytes(node, name, newBytes(bytes.data(), bytes.size()));
  if (!prop) return nullptr;
  VObject* paramTarget = target ? target : prop;
  if (dueCharset) AddParameterOnce(paramTarget, dueCharset);
  if (dueQuotedPrintable) AddParameterOnce(paramTarget, "ENCODING=QUOTED-PRINTABLE");
  return prop;
}
