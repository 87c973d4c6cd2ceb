#pragma once
// VObj holds one vObject tree (or the list a parse returned) and reads and
// adds property values as UTF-16 text, converted through the process's
// code-page converter: values read in the page their CHARSET names, values
// added in the card's own page.
#include "vcard/VCardExport.h"

struct VObject;
class MLang;

class VCARD_EXPORT VObj {
 public:
  // A copy holds a tree of its own, so each tree has exactly one owner.
  VObj(const VObj& other);
  VObj& operator=(const VObj& other);
  virtual ~VObj();

  // 1 when the text parsed (the first object becomes the tree, further ones
  // stay linked behind it); 0 leaves the old tree.
  int Parse_MIME(const char* text, unsigned long length);
  // A new empty tree named VCARD.
  void clear();
  // The tree's text (runtime heap, NUL-terminated; the length excludes the
  // NUL), or null when writing failed.
  char* getBuffer(int* length = nullptr);
  void useQuotedPrintable(int on);
  // The code page of the values added from now on (1252 at first).
  void useCodePage(int page);
  static MLang* GetMLangPtr();

  // Texts read are at most this many units, the terminator included.
  static constexpr int kTextUnits = 256;

 protected:
  VObj();
  explicit VObj(VObject* tree);  // wraps without owning

  VObject* getPropObject(VObject* node, const char* name);
  VObject* getPropObjectByValue(VObject* node, const char* name, const char* name2, const char* name3);
  VObject* getNextPropObject(VObject* node, VObject* previous, const char* name, char* name1, char* name2,
                             char* name3);
  void getString(VObject* prop, char16_t* out, VObject* parent);
  void getPropertyString(VObject* node, char16_t* out, const char* name);
  int getSingleString(VObject* node, char16_t* out, const char* name, const char* name2, const char* name3);
  int BufferToWCHAR(const char* charset, const char* bytes, int length, char16_t* out);
  VObject* addPropValueW(VObject* node, const char* name, const char16_t* value, VObject* target);
  // The fields of a structured property in one coding; empty texts add no
  // field. Returns the property.
  VObject* addPropValuesW(VObject* prop, const char* const* names, const char16_t* const* values, int count);
  // Whether one of the property's first maxChildren children gives it the
  // type: a bare parameter (2.1: TEL;CELL) or a value of a TYPE parameter
  // (TEL;TYPE=cell,voice; the parameter may repeat). Without regard to case.
  static bool hasType(VObject* prop, const char* type, int maxChildren = 1 << 30);

  VObject* root = nullptr;
  int quotedPrintable = 1;
  int ownsRoot = 1;
  int codePage = 1252;

 private:
  void releaseTree();
};
