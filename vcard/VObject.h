#pragma once
// The vObject model: every vCard or vCalendar is a tree of nodes. An object
// (VCARD, VCALENDAR, VEVENT, VTODO) is a node whose properties are its
// children; a property's parameters and structured fields are in turn its
// children. Children form a ring through next, and the parent points at the
// last one, so appending and visiting in order are both cheap.
//
// Nodes, records and copies live on the runtime heap (malloc/free), so that
// any module of the process can release what this library handed out.
#include <cstddef>
#include <cstdint>
#include <string_view>

enum VObjectValueKind : uint16_t {
  VObjectNoValue = 0,
  VObjectStringValue = 1,  // NUL-terminated 8-bit copy
  VObjectBytesValue = 2,   // VObjectBytes record
  VObjectUIntValue = 3,
  VObjectULongValue = 4,
  VObjectRawValue = 5,     // data whose size is in a DATASIZE child
  VObjectNestedValue = 6,  // an owned VObject
};

// A value with its length. data always has one NUL byte after length bytes
// so that it can be read as text, but the NUL is never part of the value.
struct VObjectBytes {
  uint8_t* data;
  size_t length;
};

struct VObject {
  VObject* next;
  const char* name;  // interned
  VObject* properties;  // the last child
  uint16_t valueKind;
  union {
    char* string;
    VObjectBytes* bytes;
    uint32_t uintValue;
    unsigned long ulongValue;
    void* raw;
    VObject* object;
  } value;
};

struct PropertyIterator {
  VObject* last;
  VObject* current;
};

// A row of the table of known property names.
struct KnownProperty {
  const char* name;
  const char* canonicalName;   // aliases only
  const char* const* fields;   // structured properties only, null-terminated
  unsigned flags;
};
enum : unsigned {
  KnownPropertyBeginsObject = 1,  // written between BEGIN and END
  KnownPropertyInternal = 2,      // never written as a parameter
};

// ASCII-only case folding: names are compared with A-Z folded to a-z.
bool NamesEqual(const char* a, const char* b);

// Nodes and lists.
VObject* createNode(const char* name);
VObject* allocNode(const char* internedName);  // takes over the name's reference
VObject* appendProperty(VObject* parent, VObject* child);
VObject* addNamedProperty(VObject* parent, const char* name);
VObject* addInternedProperty(VObject* parent, const char* internedName);
VObject* addPropertyWithBytes(VObject* parent, const char* name, VObjectBytes* bytes);
void appendToList(VObject** head, VObject* object);
VObject* nextInList(VObject* object);

// A new record holding a copy of length bytes (null on allocation failure).
VObjectBytes* newBytes(const void* data, size_t length);

// Value setters; each releases the value the node held before.
void setStringValue(VObject* node, const char* text);
void setBytesValue(VObject* node, VObjectBytes* bytes);
void setULongValue(VObject* node, unsigned long value);
void setRawValue(VObject* node, void* data);
void setRawValueWithSize(VObject* node, void* data, unsigned long size);
// The size of a raw value, from its DATASIZE child (0 without one).
unsigned long rawValueSize(VObject* node);

void beginPropertyIteration(PropertyIterator* it, VObject* node);
bool hasMoreProperties(const PropertyIterator* it);
VObject* nextProperty(PropertyIterator* it);

VObject* findProperty(VObject* node, const char* name);
VObject* addGroupedProperty(VObject* parent, const char* dottedName);
// Unlinks the last child of parent and frees it (a half-read property line).
void removeLastProperty(VObject* parent);

void freeObject(VObject* node);
void freeObjectList(VObject* list);
// A deep copy of one node (and, for the list form, of every object after it).
VObject* cloneObject(const VObject* node);
VObject* cloneObjectList(const VObject* list);

// The process-wide name table. internName hands out one reference to the
// shared copy; every node releases its name's reference when it is freed.
const char* internName(const char* text);
void releaseName(const char* internedName);
// Frees the entries that no node uses any more.
void clearNameTable();
// Number of entries held (tests).
size_t nameTableSize();

// The known row for a name (first matching row), or null.
const KnownProperty* findKnownProperty(const char* name);
size_t knownPropertyCount();
// Interned canonical form of a name (one reference for the caller). The
// second form also gives the row's field list (null when there is none).
const char* canonicalPropertyName(const char* name);
const char* canonicalPropertyName(const char* name, const char* const** fields);

// The text of a string or bytes value (false for other kinds).
bool valueText(const VObject* node, std::string_view* text);
// The value of the parameter name of node: a child of that name with a text
// value, or a child named "name=VALUE" as the card class adds them.
bool parameterValue(VObject* node, const char* name, std::string_view* value);
