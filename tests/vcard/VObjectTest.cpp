#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/vcard/TreeDump.h"
#include "vcard/VObject.h"

namespace {

// Frees the tree and the names no tree uses, so each test starts from a
// name table that holds only what other live trees need.
struct Tree {
  VObject* node;
  explicit Tree(const char* name) : node(createNode(name)) {}
  ~Tree() {
    freeObject(node);
    clearNameTable();
  }
};

TEST(VObjectModel, PropertiesAreVisitedInOrderAndTheNodeKeepsTheLast) {
  Tree card("VCARD");
  VObject* a = addNamedProperty(card.node, "N");
  VObject* b = addNamedProperty(card.node, "TEL");
  VObject* c = addNamedProperty(card.node, "EMAIL");
  EXPECT_EQ(card.node->properties, c);

  PropertyIterator it;
  beginPropertyIteration(&it, card.node);
  std::vector<VObject*> seen;
  while (hasMoreProperties(&it)) seen.push_back(nextProperty(&it));
  EXPECT_EQ(seen, (std::vector<VObject*>{a, b, c}));

  Tree empty("VCARD");
  beginPropertyIteration(&it, empty.node);
  EXPECT_FALSE(hasMoreProperties(&it));
}

TEST(VObjectModel, NamesAreFoundAndSharedWithoutRegardToCase) {
  Tree card("VCARD");
  VObject* tel = addNamedProperty(card.node, "TEL");
  EXPECT_EQ(findProperty(card.node, "tel"), tel);
  EXPECT_EQ(findProperty(card.node, "EMAIL"), nullptr);

  // Every spelling meets the stored copy: one entry, counted once per use.
  const char* lower = internName("tel");
  EXPECT_EQ(lower, tel->name);
  EXPECT_STREQ(lower, "TEL");
  size_t entries = nameTableSize();
  const char* mixed = internName("tEl");
  EXPECT_EQ(mixed, tel->name);
  EXPECT_EQ(nameTableSize(), entries);
  releaseName(lower);
  releaseName(mixed);

  const char* note = internName("NOTE");
  const char* again = internName("note");
  EXPECT_EQ(again, note);
  releaseName(note);
  releaseName(again);
}

TEST(VObjectModel, ClearingTheNameTableKeepsTheNamesOfLiveTrees) {
  VObject* alive = createNode("VCARD");
  addNamedProperty(alive, "X-KEEP-ME");
  {
    Tree other("VCARD");
    addNamedProperty(other.node, "X-GOES-AWAY");
  }  // frees its tree and clears the table
  clearNameTable();
  EXPECT_STREQ(alive->properties->name, "X-KEEP-ME");
  EXPECT_STREQ(alive->name, "VCARD");
  size_t withTree = nameTableSize();
  freeObject(alive);
  clearNameTable();
  EXPECT_LT(nameTableSize(), withTree);
}

TEST(VObjectModel, GroupedNamesBecomeAChainOfGroupingChildren) {
  Tree card("VCARD");
  VObject* tel = addGroupedProperty(card.node, "A.B.TEL");
  EXPECT_EQ(DumpTree(tel), "TEL{Grouping='B'{Grouping='A'}}");
  VObject* plain = addGroupedProperty(card.node, "qp");
  EXPECT_STREQ(plain->name, "QUOTED-PRINTABLE");
}

TEST(VObjectModel, CanonicalNamesAndFieldLists) {
  struct Case {
    const char* name;
    const char* canonical;
    const char* firstField;
  } cases[] = {
      {"qp", "QUOTED-PRINTABLE", nullptr},
      {"CID", "CONTENT-ID", nullptr},
      {"X-IRMC-LUID", "X-IRMC-LUID", nullptr},
      {"n", "N", "F"},
      {"ADR", "ADR", "BOX"},
      {"org", "ORG", "ORGNAME"},
      {"DALARM", "DALARM", "RUNTIME"},
  };
  for (const auto& c : cases) {
    const char* const* fields = nullptr;
    const char* canonical = canonicalPropertyName(c.name, &fields);
    EXPECT_STREQ(canonical, c.canonical) << c.name;
    if (c.firstField) {
      ASSERT_NE(fields, nullptr) << c.name;
      EXPECT_STREQ(fields[0], c.firstField) << c.name;
    } else {
      EXPECT_EQ(fields, nullptr) << c.name;
    }
    releaseName(canonical);
  }
  EXPECT_EQ(knownPropertyCount(), 158u);
  const KnownProperty* adr = findKnownProperty("adr");
  const char* const expected[] = {"BOX", "EXT ADD", "STREET", "L", "R", "PC", "C"};
  for (size_t i = 0; i < 7; ++i) EXPECT_STREQ(adr->fields[i], expected[i]);
  EXPECT_EQ(adr->fields[7], nullptr);
  EXPECT_EQ(findKnownProperty("VTODO")->flags, unsigned{KnownPropertyBeginsObject});
  EXPECT_EQ(findKnownProperty("datasize")->flags, unsigned{KnownPropertyInternal});
}

TEST(VObjectModel, ValuesReplaceEachOtherAndRawDataKeepsOneSize) {
  Tree photo("PHOTO");
  setStringValue(photo.node, "first");
  setBytesValue(photo.node, newBytes("second", 6));
  EXPECT_EQ(DumpTree(photo.node), "PHOTO='second'");

  unsigned char* data = static_cast<unsigned char*>(std::malloc(3));
  std::memcpy(data, "\x01\x02\x03", 3);
  setRawValueWithSize(photo.node, data, 3);
  unsigned char* shorter = static_cast<unsigned char*>(std::malloc(1));
  shorter[0] = 0xFF;
  setRawValueWithSize(photo.node, shorter, 1);
  EXPECT_EQ(DumpTree(photo.node), "PHOTO=raw:FF{DATASIZE=1}");
}

TEST(VObjectModel, ACloneOwnsEverythingItHolds) {
  VObject* card = createNode("VCARD");
  VObject* n = addNamedProperty(card, "N");
  setBytesValue(addNamedProperty(n, "F"), newBytes("Doe", 3));
  unsigned char* data = static_cast<unsigned char*>(std::malloc(2));
  data[0] = 0xAB;
  data[1] = 0xCD;
  setRawValueWithSize(addNamedProperty(card, "PHOTO"), data, 2);
  card->next = createNode("VCALENDAR");

  VObject* copy = cloneObjectList(card);
  std::string before = DumpList(card);
  freeObjectList(card);
  clearNameTable();
  EXPECT_EQ(DumpList(copy), before);
  EXPECT_EQ(before, "VCARD{N{F='Doe'} PHOTO=raw:ABCD{DATASIZE=2}} | VCALENDAR");
  freeObjectList(copy);
  clearNameTable();
}

TEST(VObjectModel, RemovingTheLastPropertyKeepsTheRing) {
  Tree card("VCARD");
  addNamedProperty(card.node, "N");
  addNamedProperty(card.node, "TEL");
  addNamedProperty(card.node, "BROKEN");
  removeLastProperty(card.node);
  EXPECT_EQ(DumpTree(card.node), "VCARD{N TEL}");
  removeLastProperty(card.node);
  removeLastProperty(card.node);
  EXPECT_EQ(card.node->properties, nullptr);
}

TEST(VObjectModel, ListsAppendAtTheEnd) {
  VObject* list = nullptr;
  VObject* a = createNode("VCARD");
  VObject* b = createNode("VCALENDAR");
  appendToList(&list, a);
  appendToList(&list, b);
  EXPECT_EQ(list, a);
  EXPECT_EQ(nextInList(a), b);
  EXPECT_EQ(nextInList(b), nullptr);
  freeObjectList(list);
  clearNameTable();
}

}  // namespace
