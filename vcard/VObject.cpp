/*
 * Builds, searches, copies and frees trees of nodes whose names are shared through a
 * reference-counted table. A name enters through internName, and the node holds that reference
 * until freeObject gives it back; canonicalPropertyName first maps aliases through the static
 * table of known names. Children form a ring while separate objects form a null-terminated list,
 * both through the same next field, so a node can be in just one of them at a time. The name table
 * is the shared mutable state and has a mutex. The trees have no lock, so callers must keep other
 * threads off a tree while it changes.
 */
#include "vcard/VObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Independent of the locale: bytes above 127 pass through unchanged, so UTF-8 or Latin-1 letters
// match only themselves.
inline unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Returns a negative, zero or positive difference like strcmp. A shorter name sorts first, because
// its NUL meets a letter: "NOTE" against "notes" gives 0 - 's'. Neither pointer may be null.
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = FoldAscii(static_cast<unsigned char>(*a));
    unsigned char y = FoldAscii(static_cast<unsigned char>(*b));
    if (x != y || x == 0) return x - y;
  }
}

// Copies n + 1 bytes so that the NUL comes along. The result belongs to the caller and is released
// with free; it is null when memory runs out.
char* CopyText(const char* text) {
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// ---- the table of known names ----

const char* const kAAlarmFields[] = {"RUNTIME", "SNOOZETIME", "REPEATCOUNT", "AUDIOCONTENT", nullptr};
// The order of a field list is the order on the written line, where position alone tells the
// fields apart. An ADR with just a STREET becomes ";;" followed by the street, so inserting or
// swapping entries changes what a line means.
const char* const kAdrFields[] = {"BOX", "EXT ADD", "STREET", "L", "R", "PC", "C", nullptr};
const char* const kDAlarmFields[] = {"RUNTIME", "SNOOZETIME", "REPEATCOUNT", "DISPLAYSTRING", nullptr};
const char* const kMAlarmFields[] = {"RUNTIME", "SNOOZETIME", "REPEATCOUNT", "EMAIL", "NOTE", nullptr};
const char* const kNameFields[] = {"F", "G", "ADDN", "NPRE", "NSUF", nullptr};
const char* const kOrgFields[] = {"ORGNAME", "OUN", "OUN2", "OUN3", "OUN4", nullptr};
const char* const kPAlarmFields[] = {"RUNTIME", "SNOOZETIME", "REPEATCOUNT", "PROCEDURENAME", nullptr};

constexpr unsigned kObj = KnownPropertyBeginsObject;

// Rows need no particular order, since lookups go through KnownIndex. Names may repeat (NOTE, ROLE
// and GEO do), and then the first row answers, so flags or fields put on a later duplicate have no
// effect. An alias must point straight at its final name, because canonicalPropertyName follows
// one step only.
const KnownProperty kKnownProperties[] = {
    {"7BIT", nullptr, nullptr, 0}, {"8BIT", nullptr, nullptr, 0},
    {"AALARM", nullptr, kAAlarmFields, 0}, {"ADDN", nullptr, nullptr, 0},
    {"ADR", nullptr, kAdrFields, 0}, {"AGENT", nullptr, nullptr, 0},
    {"AIFF", nullptr, nullptr, 0}, {"AOL", nullptr, nullptr, 0},
    {"APPLELINK", nullptr, nullptr, 0}, {"ATTACH", nullptr, nullptr, 0},
    {"ATTENDEE", nullptr, nullptr, 0}, {"ATTMAIL", nullptr, nullptr, 0},
    {"AUDIOCONTENT", nullptr, nullptr, 0}, {"AVI", nullptr, nullptr, 0},
    {"BASE64", nullptr, nullptr, 0}, {"BBS", nullptr, nullptr, 0},
    {"BDAY", nullptr, nullptr, 0}, {"BMP", nullptr, nullptr, 0},
    {"BODY", nullptr, nullptr, 0}, {"ROLE", nullptr, nullptr, 0},
    {"VCALENDAR", nullptr, nullptr, kObj}, {"CAP", nullptr, nullptr, 0},
    {"VCARD", nullptr, nullptr, kObj}, {"CAR", nullptr, nullptr, 0},
    {"CATEGORIES", nullptr, nullptr, 0}, {"CELL", nullptr, nullptr, 0},
    {"CGM", nullptr, nullptr, 0}, {"CS", nullptr, nullptr, 0},
    {"CID", "CONTENT-ID", nullptr, 0}, {"CIS", nullptr, nullptr, 0},
    {"L", nullptr, nullptr, 0}, {"CLASS", nullptr, nullptr, 0},
    {"NOTE", nullptr, nullptr, 0}, {"COMPLETED", nullptr, nullptr, 0},
    {"CONTENT-ID", nullptr, nullptr, 0}, {"C", nullptr, nullptr, 0},
    {"DALARM", nullptr, kDAlarmFields, 0}, {"DATASIZE", nullptr, nullptr, KnownPropertyInternal},
    {"DAYLIGHT", nullptr, nullptr, 0}, {"DCREATED", nullptr, nullptr, 0},
    {"LABEL", nullptr, nullptr, 0}, {"DESCRIPTION", nullptr, nullptr, 0},
    {"DIB", nullptr, nullptr, 0}, {"DISPLAYSTRING", nullptr, nullptr, 0},
    {"DOM", nullptr, nullptr, 0}, {"DTEND", nullptr, nullptr, 0},
    {"DTSTART", nullptr, nullptr, 0}, {"DUE", nullptr, nullptr, 0},
    {"EMAIL", nullptr, nullptr, 0}, {"ENCODING", nullptr, nullptr, 0},
    {"END", nullptr, nullptr, 0}, {"VEVENT", nullptr, nullptr, kObj},
    {"EWORLD", nullptr, nullptr, 0}, {"EXNUM", nullptr, nullptr, 0},
    {"EXDATE", nullptr, nullptr, 0}, {"EXPECT", nullptr, nullptr, 0},
    {"EXT ADD", nullptr, nullptr, 0}, {"F", nullptr, nullptr, 0},
    {"FAX", nullptr, nullptr, 0}, {"FN", nullptr, nullptr, 0},
    {"GEO", nullptr, nullptr, 0}, {"GEO", nullptr, nullptr, 0},
    {"GIF", nullptr, nullptr, 0}, {"G", nullptr, nullptr, 0},
    {"Grouping", nullptr, nullptr, 0}, {"HOME", nullptr, nullptr, 0},
    {"IBMMail", nullptr, nullptr, 0}, {"INLINE", nullptr, nullptr, 0},
    {"INTL", nullptr, nullptr, 0}, {"INTERNET", nullptr, nullptr, 0},
    {"ISDN", nullptr, nullptr, 0}, {"JPEG", nullptr, nullptr, 0},
    {"LANG", nullptr, nullptr, 0}, {"LAST-MODIFIED", nullptr, nullptr, 0},
    {"REV", nullptr, nullptr, 0}, {"LOCATION", nullptr, nullptr, 0},
    {"LOGO", nullptr, nullptr, 0}, {"MAILER", nullptr, nullptr, 0},
    {"MALARM", nullptr, kMAlarmFields, 0}, {"MCIMAIL", nullptr, nullptr, 0},
    {"MSG", nullptr, nullptr, 0}, {"MET", nullptr, nullptr, 0},
    {"MODEM", nullptr, nullptr, 0}, {"MPEG2", nullptr, nullptr, 0},
    {"MPEG", nullptr, nullptr, 0}, {"MSN", nullptr, nullptr, 0},
    {"NPRE", nullptr, nullptr, 0}, {"N", nullptr, kNameFields, 0},
    {"NSUF", nullptr, nullptr, 0}, {"NOTE", nullptr, nullptr, 0},
    {"ORGNAME", nullptr, nullptr, 0}, {"ORG", nullptr, kOrgFields, 0},
    {"OUN2", nullptr, nullptr, 0}, {"OUN3", nullptr, nullptr, 0},
    {"OUN4", nullptr, nullptr, 0}, {"OUN", nullptr, nullptr, 0},
    {"PAGER", nullptr, nullptr, 0}, {"PALARM", nullptr, kPAlarmFields, 0},
    {"PARCEL", nullptr, nullptr, 0}, {"PART", nullptr, nullptr, 0},
    {"PCM", nullptr, nullptr, 0}, {"PDF", nullptr, nullptr, 0},
    {"PGP", nullptr, nullptr, 0}, {"PHOTO", nullptr, nullptr, 0},
    {"PICT", nullptr, nullptr, 0}, {"PMB", nullptr, nullptr, 0},
    {"BOX", nullptr, nullptr, 0}, {"PC", nullptr, nullptr, 0},
    {"POSTAL", nullptr, nullptr, 0}, {"POWERSHARE", nullptr, nullptr, 0},
    {"PREF", nullptr, nullptr, 0}, {"PRIORITY", nullptr, nullptr, 0},
    {"PROCEDURENAME", nullptr, nullptr, 0}, {"PRODID", nullptr, nullptr, 0},
    {"PRODIGY", nullptr, nullptr, 0}, {"SOUND", nullptr, nullptr, 0},
    {"PS", nullptr, nullptr, 0}, {"KEY", nullptr, nullptr, 0},
    {"QP", "QUOTED-PRINTABLE", nullptr, 0}, {"QTIME", nullptr, nullptr, 0},
    {"QUOTED-PRINTABLE", nullptr, nullptr, 0}, {"RDATE", nullptr, nullptr, 0},
    {"R", nullptr, nullptr, 0}, {"RELATED-TO", nullptr, nullptr, 0},
    {"REPEATCOUNT", nullptr, nullptr, 0}, {"RESOURCES", nullptr, nullptr, 0},
    {"RNUM", nullptr, nullptr, 0}, {"ROLE", nullptr, nullptr, 0},
    {"RRULE", nullptr, nullptr, 0}, {"RSVP", nullptr, nullptr, 0},
    {"RUNTIME", nullptr, nullptr, 0}, {"SEQUENCE", nullptr, nullptr, 0},
    {"SNOOZETIME", nullptr, nullptr, 0}, {"START", nullptr, nullptr, 0},
    {"STATUS", nullptr, nullptr, 0}, {"STREET", nullptr, nullptr, 0},
    {"SUBTYPE", nullptr, nullptr, 0}, {"SUMMARY", nullptr, nullptr, 0},
    {"TEL", nullptr, nullptr, 0}, {"TIFF", nullptr, nullptr, 0},
    {"TZ", nullptr, nullptr, 0}, {"TITLE", nullptr, nullptr, 0},
    {"TLX", nullptr, nullptr, 0}, {"VTODO", nullptr, nullptr, kObj},
    {"TRANSP", nullptr, nullptr, 0}, {"UID", nullptr, nullptr, 0},
    {"URL", nullptr, nullptr, 0}, {"URLVAL", nullptr, nullptr, 0},
    {"VALUE", nullptr, nullptr, 0}, {"VERSION", nullptr, nullptr, 0},
    {"VIDEO", nullptr, nullptr, 0}, {"VOICE", nullptr, nullptr, 0},
    {"WAVE", nullptr, nullptr, 0}, {"WMF", nullptr, nullptr, 0},
    {"WORK", nullptr, nullptr, 0}, {"X400", nullptr, nullptr, 0},
    {"X509", nullptr, nullptr, 0}, {"XRULE", nullptr, nullptr, 0},
};
constexpr size_t kKnownCount = sizeof kKnownProperties / sizeof kKnownProperties[0];

// Row indices ordered by folded name, ties by table order, so that a binary
// search finds the first row of a repeated name.
const std::vector<uint16_t>& KnownIndex() {
  // A function-local static is initialised once even when several threads arrive together, and is
  // read without a lock afterwards. Row numbers are held in 16 bits, which limits the table to
  // 65536 rows.
  static const std::vector<uint16_t> index = [] {
    std::vector<uint16_t> v(kKnownCount);
    for (size_t i = 0; i < kKnownCount; ++i) v[i] = static_cast<uint16_t>(i);
    // The vector starts in table order, and a stable sort keeps that order among equal names; a
    // plain sort could put a later duplicate first.
    std::stable_sort(v.begin(), v.end(), [](uint16_t a, uint16_t b) {
      return CompareNoCase(kKnownProperties[a].name, kKnownProperties[b].name) < 0;
    });
    return v;
  }();
  return index;
}

// ---- the name table ----

constexpr unsigned kBuckets = 255;

// An entry outlives its last reference: at zero it stays in its bucket, ready for reuse, until
// clearNameTable removes it. The address of text serves as the name's identity in releaseName.
struct NameEntry {
  NameEntry* next;
  char* text;
  size_t references;
};

// Guards the bucket chains and the reference counts. The text of an entry does not change once
// stored, so a holder of a reference may read it without the lock.
std::mutex g_nameMutex;
NameEntry* g_buckets[kBuckets];

// Folded before hashing so that every spelling of a name meets its stored
// copy in one bucket.
unsigned BucketOf(const char* text) {
  unsigned sum = 0;
  for (size_t i = 0; text[i]; ++i) {
    unsigned c = FoldAscii(static_cast<unsigned char>(text[i]));
    // Each byte is weighted by its position, starting at 0: "AB" and "ab" both give 97 * 0 + 98 *
    // 1 = 98. Reducing at each step keeps the sum below 255 and far from overflow for names of any
    // length.
    sum = (sum + c * static_cast<unsigned>(i % kBuckets)) % kBuckets;
  }
  return sum;
}

// Strings, byte records and raw data all go to free, so whatever a setter stores must come from
// malloc. Numbers own nothing and need no release.
void FreeValue(VObject* node) {
  switch (node->valueKind) {
    case VObjectStringValue: std::free(node->value.string); break;
    case VObjectBytesValue:
      if (node->value.bytes) std::free(node->value.bytes->data);
      std::free(node->value.bytes);
      break;
    case VObjectRawValue: std::free(node->value.raw); break;
    case VObjectNestedValue: freeObjectList(node->value.object); break;
    default: break;
  }
  // Resetting the kind makes a second call harmless and leaves the node validly empty if a setter
  // then fails to store its new value.
  node->valueKind = VObjectNoValue;
  node->value.raw = nullptr;
}

// Deeper chains than this come only from hostile input; they would make the
// recursive walks of a tree run out of stack.
constexpr int kMaxGroups = 64;

}  // namespace

// Two nulls count as equal, one null as different. The pointer test also settles names that share
// one interned copy without reading them.
bool NamesEqual(const char* a, const char* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return CompareNoCase(a, b) == 0;
}

// ---- nodes ----

VObject* allocNode(const char* internedName) {
  // Zeroed memory gives a node without children, without a next link and with VObjectNoValue,
  // whose number is 0.
  VObject* node = static_cast<VObject*>(std::calloc(1, sizeof(VObject)));
  if (!node) {
    // The reference was handed over with the call, so it must be given back here or the entry
    // could never be cleared.
    releaseName(internedName);
    return nullptr;
  }
  node->name = internedName;
  return node;
}

VObject* createNode(const char* name) { return allocNode(internName(name)); }

// The child's next is overwritten, so it must not already be in a ring or list. With A and B
// present, properties is B and B.next is A; adding C sets C.next to A, B.next to C and properties
// to C. Without a parent the child comes back detached and still belongs to the caller.
VObject* appendProperty(VObject* parent, VObject* child) {
  if (!parent || !child) return child;
  if (parent->properties) {
    child->next = parent->properties->next;
    parent->properties->next = child;
  } else {
    // An only child points at itself, which keeps the rule that last->next is the first child.
    child->next = child;
  }
  parent->properties = child;
  return child;
}

VObject* addNamedProperty(VObject* parent, const char* name) { return appendProperty(parent, createNode(name)); }

// Consumes the name's reference whether or not the node can be allocated, so callers must not
// release it themselves.
VObject* addInternedProperty(VObject* parent, const char* internedName) {
  return appendProperty(parent, allocNode(internedName));
}

// The node takes over the record. On a null return nothing was attached and the record still
// belongs to the caller.
VObject* addPropertyWithBytes(VObject* parent, const char* name, VObjectBytes* bytes) {
  VObject* p = addNamedProperty(parent, name);
  if (p) setBytesValue(p, bytes);
  return p;
}

// Lists end in null, unlike the rings of children. The walk starts at the head each time, so the
// cost of an append grows with the list.
void appendToList(VObject** head, VObject* object) {
  if (!head || !object) return;
  object->next = nullptr;
  VObject** at = head;
  while (*at) at = &(*at)->next;
  *at = object;
}

// Meant for lists: on a child of a node, next runs round the ring and does not end in null.
VObject* nextInList(VObject* object) { return object ? object->next : nullptr; }

VObjectBytes* newBytes(const void* data, size_t length) {
  VObjectBytes* b = static_cast<VObjectBytes*>(std::malloc(sizeof(VObjectBytes)));
  if (!b) return nullptr;
  // The extra byte holds the closing NUL and also keeps the request above zero, where malloc may
  // return null without having failed.
  b->data = static_cast<uint8_t*>(std::malloc(length + 1));
  if (!b->data) {
    std::free(b);
    return nullptr;
  }
  // The test lets data be null for an empty value, since memcpy must not be given a null pointer
  // even for zero bytes.
  if (length) std::memcpy(b->data, data, length);
  b->data[length] = 0;
  b->length = length;
  return b;
}

// The old value is freed before the new text is copied, so text must not point into this node's
// current value. Null text, or a failed copy, leaves the node without a value.
void setStringValue(VObject* node, const char* text) {
  if (!node) return;
  FreeValue(node);
  if (!text) return;
  node->value.string = CopyText(text);
  if (node->value.string) node->valueKind = VObjectStringValue;
}

// Takes ownership of the record instead of copying it. Passing the record that the node already
// holds would store a freed pointer.
void setBytesValue(VObject* node, VObjectBytes* bytes) {
  if (!node) return;
  FreeValue(node);
  if (!bytes) return;
  node->value.bytes = bytes;
  node->valueKind = VObjectBytesValue;
}

void setULongValue(VObject* node, unsigned long value) {
  if (!node) return;
  FreeValue(node);
  node->value.ulongValue = value;
  node->valueKind = VObjectULongValue;
}

// Takes ownership of data, which must come from malloc. An existing DATASIZE child is left as it
// is; cloneObject relies on that.
void setRawValue(VObject* node, void* data) {
  if (!node) return;
  FreeValue(node);
  node->value.raw = data;
  node->valueKind = VObjectRawValue;
}

void setRawValueWithSize(VObject* node, void* data, unsigned long size) {
  if (!node) return;
  setRawValue(node, data);
  // One DATASIZE per node: a second raw value must not leave a stale size
  // that the writer would trust.
  VObject* sizeNode = findProperty(node, "DATASIZE");
  if (!sizeNode) sizeNode = addNamedProperty(node, "DATASIZE");
  // If the child could not be allocated, sizeNode is null and this call does nothing; rawValueSize
  // then reports 0.
  setULongValue(sizeNode, size);
}

unsigned long rawValueSize(VObject* node) {
  VObject* size = findProperty(node, "DATASIZE");
  return size && size->valueKind == VObjectULongValue ? size->value.ulongValue : 0;
}

// ---- iteration and lookup ----

void beginPropertyIteration(PropertyIterator* it, VObject* node) {
  // The last child is remembered at the start, so children appended during the walk are not
  // visited. A null current means that nothing has been visited yet.
  it->last = node ? node->properties : nullptr;
  it->current = nullptr;
}

// A ring has no null end, so the walk is over once current reaches last. With a single child,
// current goes from null to last in one step.
bool hasMoreProperties(const PropertyIterator* it) { return it->last && it->current != it->last; }

VObject* nextProperty(PropertyIterator* it) {
  if (!hasMoreProperties(it)) return nullptr;
  it->current = it->current ? it->current->next : it->last->next;
  return it->current;
}

// Looks at direct children only and returns the first match in the order they were added.
VObject* findProperty(VObject* node, const char* name) {
  PropertyIterator it;
  beginPropertyIteration(&it, node);
  while (hasMoreProperties(&it)) {
    VObject* p = nextProperty(&it);
    if (NamesEqual(p->name, name)) return p;
  }
  return nullptr;
}

VObject* addGroupedProperty(VObject* parent, const char* dottedName) {
  const char* dot = std::strrchr(dottedName, '.');
  if (!dot) return addInternedProperty(parent, canonicalPropertyName(dottedName));

  VObject* prop = addInternedProperty(parent, canonicalPropertyName(dot + 1));
  if (!prop) return nullptr;
  // a.b.NAME: NAME -> Grouping b -> Grouping a, innermost group first.
  std::string_view groups(dottedName, static_cast<size_t>(dot - dottedName));
  VObject* link = prop;
  // Past the limit the outer groups are dropped, but the property itself is kept. A failed
  // allocation makes link null and ends the chain in the same way.
  for (int depth = 0; depth < kMaxGroups && link; ++depth) {
    size_t cut = groups.rfind('.');
    // The lookup needs NUL-terminated text, which a view into the middle of dottedName is not. For
    // "a.b" the first pass takes "b" and shortens groups to "a"; the second finds no dot, takes
    // "a" and stops.
    std::string group(cut == std::string_view::npos ? groups : groups.substr(cut + 1));
    link = addNamedProperty(link, "Grouping");
    const char* canonical = canonicalPropertyName(group.c_str());
    setStringValue(link, canonical);
    // The node keeps its own copy of the text, so the interned reference goes back at once.
    releaseName(canonical);
    if (cut == std::string_view::npos) break;
    groups = groups.substr(0, cut);
  }
  return prop;
}

void removeLastProperty(VObject* parent) {
  VObject* last = parent ? parent->properties : nullptr;
  if (!last) return;
  if (last->next == last) {
    parent->properties = nullptr;
  } else {
    // Links run forwards only, so the new last child is found by walking from the first. With A, B
    // and C, the walk stops at B, B.next becomes A and properties becomes B.
    VObject* before = last->next;
    while (before->next != last) before = before->next;
    before->next = last->next;
    parent->properties = before;
  }
  last->next = nullptr;
  freeObject(last);
}

// ---- release and copy ----

void freeObject(VObject* node) {
  if (!node) return;
  if (VObject* last = node->properties) {
    VObject* p = last->next;
    for (;;) {
      // Both the next link and the comparison with last are taken before the child is freed, since
      // its memory must not be read afterwards. The node itself is not unlinked, so it must
      // already be out of its parent's ring or list.
      VObject* following = p->next;
      bool wasLast = p == last;
      freeObject(p);
      if (wasLast) break;
      p = following;
    }
  }
  FreeValue(node);
  releaseName(node->name);
  std::free(node);
}

void freeObjectList(VObject* list) {
  while (list) {
    VObject* following = list->next;
    freeObject(list);
    list = following;
  }
}

VObject* cloneObject(const VObject* node) {
  if (!node) return nullptr;
  // Interning the same name again adds a reference to the shared entry, so either tree can be
  // freed first.
  VObject* copy = createNode(node->name);
  if (!copy) return nullptr;
  PropertyIterator it;
  // Children are copied before the value because the raw case below needs the copy's DATASIZE
  // child. A child that cannot be copied is left out.
  beginPropertyIteration(&it, const_cast<VObject*>(node));
  while (hasMoreProperties(&it)) appendProperty(copy, cloneObject(nextProperty(&it)));
  switch (node->valueKind) {
    case VObjectStringValue: setStringValue(copy, node->value.string); break;
    case VObjectBytesValue: setBytesValue(copy, newBytes(node->value.bytes->data, node->value.bytes->length)); break;
    case VObjectUIntValue:
      // Written directly, as a fresh copy holds no earlier value to release.
      copy->valueKind = VObjectUIntValue;
      copy->value.uintValue = node->value.uintValue;
      break;
    case VObjectULongValue: setULongValue(copy, node->value.ulongValue); break;
    case VObjectRawValue: {
      // Reading the size from the copy keeps size and data in step: if DATASIZE was not copied, n
      // is 0 and no bytes are taken over.
      unsigned long n = rawValueSize(copy);
      if (void* data = std::malloc(n ? n : 1)) {
        if (n) std::memcpy(data, node->value.raw, n);
        setRawValue(copy, data);
      }
      break;
    }
    case VObjectNestedValue:
      copy->value.object = cloneObjectList(node->value.object);
      if (copy->value.object) copy->valueKind = VObjectNestedValue;
      break;
    default: break;
  }
  return copy;
}

// Stops at the first object that cannot be copied and returns those before it. Each copy arrives
// with a null next, so the list is properly ended at every step.
VObject* cloneObjectList(const VObject* list) {
  VObject* head = nullptr;
  VObject** at = &head;
  for (; list; list = list->next) {
    *at = cloneObject(list);
    if (!*at) break;
    at = &(*at)->next;
  }
  return head;
}

// ---- names ----

const char* internName(const char* text) {
  if (!text) text = "";
  unsigned bucket = BucketOf(text);
  // Search and insertion share one lock; otherwise two threads could both miss a name and add it
  // twice.
  std::lock_guard<std::mutex> lock(g_nameMutex);
  for (NameEntry* e = g_buckets[bucket]; e; e = e->next) {
    // The spelling stored first wins: after "Tel" has been interned, "TEL" yields the pointer to
    // "Tel". The text is therefore not always what the caller passed.
    if (CompareNoCase(e->text, text) == 0) {
      ++e->references;
      return e->text;
    }
  }
  NameEntry* e = static_cast<NameEntry*>(std::malloc(sizeof(NameEntry)));
  char* copy = CopyText(text);
  if (!e || !copy) {
    // One of the two allocations may have succeeded; free accepts null for the other.
    std::free(e);
    std::free(copy);
    return nullptr;
  }
  e->text = copy;
  e->references = 1;
  e->next = g_buckets[bucket];
  g_buckets[bucket] = e;
  return copy;
}

void releaseName(const char* internedName) {
  if (!internedName) return;
  unsigned bucket = BucketOf(internedName);
  std::lock_guard<std::mutex> lock(g_nameMutex);
  for (NameEntry* e = g_buckets[bucket]; e; e = e->next) {
    // Matches by address, not by spelling, so a pointer that did not come from internName changes
    // no count. The text is read for its bucket, so it must still be alive.
    if (e->text == internedName) {
      // Stops at zero, because an unsigned count would wrap round to a huge number and pin the
      // entry for good.
      if (e->references) --e->references;
      return;
    }
  }
}

void clearNameTable() {
  std::lock_guard<std::mutex> lock(g_nameMutex);
  for (NameEntry*& head : g_buckets) {
    // Holding the address of the link lets the first entry of a bucket be removed like any other.
    // After a removal the position stays put, since the link already leads to the next entry.
    NameEntry** at = &head;
    while (NameEntry* e = *at) {
      if (e->references == 0) {
        *at = e->next;
        std::free(e->text);
        std::free(e);
      } else {
        at = &e->next;
      }
    }
  }
}

// Counts unreferenced entries too, as long as clearNameTable has not removed them.
size_t nameTableSize() {
  std::lock_guard<std::mutex> lock(g_nameMutex);
  size_t n = 0;
  for (NameEntry* head : g_buckets)
    for (NameEntry* e = head; e; e = e->next) ++n;
  return n;
}

const KnownProperty* findKnownProperty(const char* name) {
  if (!name) return nullptr;
  const auto& index = KnownIndex();
  auto it = std::lower_bound(index.begin(), index.end(), name, [](uint16_t row, const char* key) {
    return CompareNoCase(kKnownProperties[row].name, key) < 0;
  });
  // lower_bound gives the first row that does not sort before the name, which may be the end or a
  // different name, so equality has to be checked. The row returned is static and must not be
  // freed.
  if (it == index.end() || CompareNoCase(kKnownProperties[*it].name, name) != 0) return nullptr;
  return &kKnownProperties[*it];
}

size_t knownPropertyCount() { return kKnownCount; }

// "qp" finds the QP row and yields "QUOTED-PRINTABLE", while a name without a row is interned as
// given. The caller owes one releaseName for the result, unless it passes the reference on to a
// node.
const char* canonicalPropertyName(const char* name, const char* const** fields) {
  const KnownProperty* row = findKnownProperty(name);
  if (fields) *fields = row ? row->fields : nullptr;
  if (!row) return internName(name);
  return internName(row->canonicalName ? row->canonicalName : row->name);
}

const char* canonicalPropertyName(const char* name) { return canonicalPropertyName(name, nullptr); }

// The view borrows the node's memory and lasts until the value is replaced or the node freed. On
// false, text is left untouched.
bool valueText(const VObject* node, std::string_view* text) {
  if (!node) return false;
  if (node->valueKind == VObjectStringValue && node->value.string) {
    *text = node->value.string;
    return true;
  }
  // The stored length is used, so a bytes value may contain NULs, whereas a string value ends at
  // its first one.
  if (node->valueKind == VObjectBytesValue && node->value.bytes) {
    *text = std::string_view(reinterpret_cast<const char*>(node->value.bytes->data), node->value.bytes->length);
    return true;
  }
  return false;
}

bool parameterValue(VObject* node, const char* name, std::string_view* value) {
  size_t n = std::strlen(name);
  PropertyIterator it;
  beginPropertyIteration(&it, node);
  while (hasMoreProperties(&it)) {
    VObject* p = nextProperty(&it);
    if (NamesEqual(p->name, name)) {
      if (valueText(p, value)) return true;
      // A child with the right name but no text does not end the search; a later one may still
      // carry the value.
      continue;
    }
    // The card class adds its parameters as whole "NAME=VALUE" names.
    bool prefixMatches = true;
    // A name shorter than the one sought differs at its NUL, which stops the loop before it reads
    // past the end. For "encoding" and "ENCODING=BASE64", eight bytes match, index 8 is "=", and
    // the value is "BASE64", a view into the interned name.
    for (size_t i = 0; i < n && prefixMatches; ++i)
      prefixMatches = FoldAscii(static_cast<unsigned char>(p->name[i])) == FoldAscii(static_cast<unsigned char>(name[i]));
    if (prefixMatches && p->name[n] == '=') {
      *value = std::string_view(p->name + n + 1);
      return true;
    }
  }
  return false;
}
