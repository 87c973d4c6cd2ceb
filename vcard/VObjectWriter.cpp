#include "vcard/VObjectWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "vcard/VObject.h"

// ---- sink ----

VObjectSink::VObjectSink(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity), owned_(false) {
  if (!buffer_ || capacity_ == 0) failed_ = true;
}

VObjectSink::~VObjectSink() {
  if (owned_) std::free(buffer_);
}

bool VObjectSink::reserve(size_t more) {
  if (failed_) return false;
  if (length_ + more + 1 <= capacity_) return true;
  if (owned_) {
    // Whole steps of 256 bytes, at least half again as much as held, so a
    // long phonebook is not copied once per step.
    size_t wanted = length_ + more + 1;
    wanted = std::max(wanted, capacity_ + capacity_ / 2);
    wanted = (wanted + 255) / 256 * 256;
    if (char* grown = static_cast<char*>(std::realloc(buffer_, wanted))) {
      buffer_ = grown;
      capacity_ = wanted;
      return true;
    }
    std::free(buffer_);
    buffer_ = nullptr;
  }
  failed_ = true;
  return false;
}

void VObjectSink::put(char c) {
  if (c == '\n') {
    putRaw("\r\n", 2);
    return;
  }
  putRaw(&c, 1);
}

void VObjectSink::put(const char* text) {
  for (; *text; ++text) put(*text);
}

void VObjectSink::putRaw(const void* data, size_t size) {
  if (!reserve(size)) return;
  std::memcpy(buffer_ + length_, data, size);
  for (size_t i = size; i > 0; --i)
    if (static_cast<const char*>(data)[i - 1] == '\n') {
      lineStart_ = length_ + i;
      break;
    }
  length_ += size;
}

char* VObjectSink::take() {
  if (failed_ || !reserve(0)) return nullptr;
  buffer_[length_] = 0;
  char* text = buffer_;
  if (owned_) {
    buffer_ = nullptr;
    capacity_ = 0;
  }
  return text;
}

// ---- writer ----

namespace {

enum class TextEncoding { Plain, QuotedPrintable };

bool IsKnownObject(const char* name) {
  const KnownProperty* row = findKnownProperty(name);
  return row && (row->flags & KnownPropertyBeginsObject);
}

// The word by which the reader picks a line's encoding from a parameter:
// its value, or its name when it has none.
std::string EncodingWord(VObject* param) {
  std::string_view word;
  if (!valueText(param, &word)) {
    const char* equals = std::strchr(param->name, '=');
    word = equals ? equals + 1 : param->name;
  }
  std::string text(word);
  const KnownProperty* row = findKnownProperty(text.c_str());
  if (row) text = row->canonicalName ? row->canonicalName : row->name;
  return text;
}

// Text that a plain value line cannot carry: a line break would end the
// property (and start a forged one), a NUL would end the caller's text, and
// leading blanks are skipped by every reader.
bool NeedsQuotedPrintable(const VObject* node) {
  std::string_view text;
  if (!node || !valueText(node, &text) || text.empty()) return false;
  if (text.front() == ' ' || text.front() == '\t') return true;
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names and parameters are words: nothing in them may end the line.
void PutWord(VObjectSink& sink, std::string_view text) {
  for (char c : text)
    if (c != '\r' && c != '\n' && c != '\0') sink.put(c);
}

// Quoted-printable lines stay within the 76 characters that vCard 2.1 and
// MIME allow, the "=" of the soft line break included.
constexpr size_t kMaxQuotedPrintableLine = 76;

void PutText(VObjectSink& sink, std::string_view text, TextEncoding encoding) {
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char piece[3];
    size_t size = 0;
    // vCard 2.1 escapes the field separator; the escape character itself is
    // escaped so that it reads back as it was.
    if (c == ';' || c == '\\') {
      piece[0] = '\\';
      piece[1] = static_cast<char>(c);
      size = 2;
    } else if (encoding == TextEncoding::Plain) {
      piece[0] = static_cast<char>(c);
      size = 1;
    } else {
      piece[0] = '=';
      piece[1] = kHex[c >> 4];
      piece[2] = kHex[c & 15];
      size = 3;
    }
    // An escape or a code is never split by a soft line break.
    if (encoding == TextEncoding::QuotedPrintable && sink.column() + size + 1 > kMaxQuotedPrintableLine)
      sink.put("=\n");
    sink.putRaw(piece, size);
    // A soft line break after each line feed keeps the text's lines apart.
    if (encoding == TextEncoding::QuotedPrintable && c == '\n' && i + 1 < text.size()) sink.put("=\n");
  }
}

void PutBase64(VObjectSink& sink, const unsigned char* data, unsigned long size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  int groups = 0;
  for (unsigned long at = 0; at < size; at += 3) {
    unsigned long left = size - at;
    uint32_t triple = static_cast<uint32_t>(data[at]) << 16;
    if (left > 1) triple |= static_cast<uint32_t>(data[at + 1]) << 8;
    if (left > 2) triple |= data[at + 2];
    char quad[4] = {kAlphabet[(triple >> 18) & 63], kAlphabet[(triple >> 12) & 63],
                    left > 1 ? kAlphabet[(triple >> 6) & 63] : '=', left > 2 ? kAlphabet[triple & 63] : '='};
    if (groups == 0) sink.put("    ");
    sink.putRaw(quad, 4);
    if (++groups == 16 || left <= 3) {
      sink.put('\n');
      groups = 0;
    }
  }
  sink.put('\n');
}

void PutValue(VObjectSink& sink, VObject* node, TextEncoding encoding) {
  char number[32];
  switch (node->valueKind) {
    case VObjectStringValue:
    case VObjectBytesValue: {
      std::string_view text;
      valueText(node, &text);
      PutText(sink, text, encoding);
      break;
    }
    case VObjectUIntValue:
      std::snprintf(number, sizeof number, "%u", node->value.uintValue);
      sink.put(number);
      break;
    case VObjectULongValue:
      std::snprintf(number, sizeof number, "%lu", node->value.ulongValue);
      sink.put(number);
      break;
    case VObjectRawValue: {
      sink.put('\n');
      PutBase64(sink, static_cast<const unsigned char*>(node->value.raw), rawValueSize(node));
      break;
    }
    case VObjectNestedValue:
      sink.put('\n');
      writeObject(sink, node->value.object);
      break;
    default: break;
  }
}

// Parameter values are written as words, numbers as numbers.
void PutParameterValue(VObjectSink& sink, VObject* node) {
  std::string_view text;
  if (valueText(node, &text)) PutWord(sink, text);
  else if (node->valueKind == VObjectUIntValue || node->valueKind == VObjectULongValue) PutValue(sink, node, TextEncoding::Plain);
}

bool IsField(const char* name, const char* const* fields) {
  for (; fields && *fields; ++fields)
    if (NamesEqual(name, *fields)) return true;
  return false;
}

// g1.g2.NAME: the Grouping chain runs from the innermost group outwards.
void PutGroups(VObjectSink& sink, VObject* prop) {
  std::string prefix;
  for (VObject* g = findProperty(prop, "Grouping"); g; g = findProperty(g, "Grouping")) {
    std::string_view group;
    if (!valueText(g, &group)) continue;
    if (prefix.size() + group.size() + 1 > 255) break;
    prefix.insert(0, std::string(group) + ".");
  }
  PutWord(sink, prefix);
}

void PutProperty(VObjectSink& sink, VObject* prop) {
  if (IsKnownObject(prop->name)) {
    writeObject(sink, prop);
    return;
  }
  const KnownProperty* row = findKnownProperty(prop->name);
  const char* const* fields = row ? row->fields : nullptr;

  PutGroups(sink, prop);
  PutWord(sink, prop->name);

  // The reader decodes a whole line one way, so the encoding is chosen for
  // the line as the reader picks it (the last of BASE64 and
  // QUOTED-PRINTABLE): a value that plain text cannot carry turns the whole
  // line into quoted-printable.
  TextEncoding encoding = TextEncoding::Plain;
  bool ucs2 = false, base64 = false;
  PropertyIterator params;
  beginPropertyIteration(&params, prop);
  while (hasMoreProperties(&params)) {
    VObject* child = nextProperty(&params);
    if (NamesEqual(child->name, "Grouping") || IsField(child->name, fields)) continue;
    std::string word = EncodingWord(child);
    if (NamesEqual(word.c_str(), "UCS2")) {
      ucs2 = true;
    } else if (NamesEqual(word.c_str(), "QUOTED-PRINTABLE")) {
      encoding = TextEncoding::QuotedPrintable;
      base64 = false;
    } else if (NamesEqual(word.c_str(), "BASE64")) {
      encoding = TextEncoding::Plain;
      base64 = true;
    }
  }
  bool addQuotedPrintable = false;
  if (encoding == TextEncoding::Plain && !base64) {
    // UCS2 pairs may hold any byte, a line end or ";" among them.
    addQuotedPrintable = ucs2 || NeedsQuotedPrintable(prop);
    for (const char* const* f = fields; f && *f && !addQuotedPrintable; ++f)
      addQuotedPrintable = NeedsQuotedPrintable(findProperty(prop, *f));
    if (addQuotedPrintable) encoding = TextEncoding::QuotedPrintable;
  }

  PropertyIterator it;
  beginPropertyIteration(&it, prop);
  while (hasMoreProperties(&it)) {
    VObject* child = nextProperty(&it);
    if (NamesEqual(child->name, "Grouping") || IsField(child->name, fields)) continue;
    const KnownProperty* childRow = findKnownProperty(child->name);
    if (childRow && (childRow->flags & KnownPropertyInternal)) continue;
    sink.put(';');
    PutWord(sink, child->name);
    if (child->valueKind != VObjectNoValue) {
      sink.put('=');
      PutParameterValue(sink, child);
    }
  }
  if (addQuotedPrintable) sink.put(";ENCODING=QUOTED-PRINTABLE");

  sink.put(':');
  bool ownValue = prop->valueKind != VObjectNoValue;
  std::string_view ownText;
  if (fields) {
    int total = 0, used = 0;
    for (const char* const* f = fields; *f; ++f) {
      ++total;
      if (findProperty(prop, *f)) used = total;
    }
    // A text of its own goes after every field, where the reader puts it.
    bool textAfterFields = valueText(prop, &ownText);
    if (textAfterFields) used = total;
    for (int i = 0; i < used; ++i) {
      if (i) sink.put(';');
      if (VObject* field = findProperty(prop, fields[i])) PutValue(sink, field, encoding);
    }
    if (textAfterFields && used) sink.put(';');
  }
  if (ownValue) PutValue(sink, prop, encoding);
  sink.put('\n');
}

}  // namespace

void writeObject(VObjectSink& sink, VObject* object) {
  if (!object || !IsKnownObject(object->name)) return;
  sink.put("BEGIN:");
  PutWord(sink, object->name);
  sink.put('\n');
  PropertyIterator it;
  beginPropertyIteration(&it, object);
  while (hasMoreProperties(&it)) PutProperty(sink, nextProperty(&it));
  sink.put("END:");
  PutWord(sink, object->name);
  sink.put("\n\n");
}

char* writeObjectToMemory(char* buffer, int* length, VObject* object) {
  size_t capacity = buffer && length && *length > 0 ? static_cast<size_t>(*length) : 0;
  VObjectSink ownSink;
  VObjectSink fixedSink(buffer, capacity);
  VObjectSink& sink = buffer ? fixedSink : ownSink;
  writeObject(sink, object);
  size_t written = sink.length();
  char* text = sink.take();
  if (length) *length = text ? static_cast<int>(written) : 0;
  return text;
}
