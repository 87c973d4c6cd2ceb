/*
 * Walks a vObject tree depth first and appends each node's name, value and properties to a string.
 * DumpTree calls itself for properties and DumpList for a nested value, and DumpList calls
 * DumpTree for each object it meets. The two kinds of list end differently: properties form a
 * ring, while the lists given to DumpList end in null.
 */
#include "tests/vcard/TreeDump.h"

#include <cstdio>

#include "vcard/VObject.h"

namespace {

void AppendText(std::string& out, const unsigned char* data, size_t size) {
  out += '\'';
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = data[i];
    // The quote and backslash are escaped too, so a quote in the text can't pass for its end: it's
    // becomes 'it\x27s'.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  out += '\'';
}

}  // namespace

std::string DumpTree(const VObject* node) {
  if (!node) return "(null)";
  std::string out = node->name ? node->name : "(unnamed)";
  char number[32];
  switch (node->valueKind) {
    case VObjectStringValue:
      out += '=';
      AppendText(out, reinterpret_cast<const unsigned char*>(node->value.string),
                 std::char_traits<char>::length(node->value.string));
      break;
    case VObjectBytesValue:
      out += '=';
      AppendText(out, node->value.bytes->data, node->value.bytes->length);
      break;
    case VObjectUIntValue:
      std::snprintf(number, sizeof number, "=%u", node->value.uintValue);
      out += number;
      break;
    case VObjectULongValue:
      std::snprintf(number, sizeof number, "=%lu", node->value.ulongValue);
      out += number;
      break;
    case VObjectRawValue: {
      unsigned long n = rawValueSize(const_cast<VObject*>(node));
      out += "=raw:";
      for (unsigned long i = 0; i < n; ++i) {
        std::snprintf(number, sizeof number, "%02X", static_cast<const unsigned char*>(node->value.raw)[i]);
        out += number;
      }
      break;
    }
    case VObjectNestedValue: out += "=(" + DumpList(node->value.object) + ")"; break;
    default: break;
  }
  if (node->properties) {
    out += '{';
    // properties points at the last property, whose next is the first, so the walk starts one past
    // it and stops after dumping it; a lone property points to itself.
    const VObject* first = node->properties->next;
    for (const VObject* p = first;; p = p->next) {
      if (p != first) out += ' ';
      out += DumpTree(p);
      if (p == node->properties) break;
    }
    out += '}';
  }
  return out;
}

std::string DumpList(const VObject* list) {
  std::string out;
  for (; list; list = list->next) {
    if (!out.empty()) out += " | ";
    out += DumpTree(list);
  }
  return out.empty() ? "(null)" : out;
}
