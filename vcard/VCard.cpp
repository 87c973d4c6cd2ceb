#include "vcard/VCard.h"

#include <cstring>

#include "vcard/VObject.h"

namespace {

const char* const kNameFields[] = {"F", "G", "ADDN", "NPRE", "NSUF"};
const char* const kOrgFields[] = {"ORGNAME", "OUN"};
const char* const kAdrFields[] = {"BOX", "EXT ADD", "STREET", "L", "R", "PC", "C"};

bool IsEmpty(const char16_t* text) { return !text || !text[0]; }

// A 4.0 card gives a number as a "tel:" URI (TEL;VALUE=uri:tel:+1-418-262-6501):
// the number is what follows the scheme, up to the URI's parameters.
int TelNumber(int found, char16_t* number) {
  if (found != 1 || !number) return found;
  static const char16_t kScheme[] = u"tel:";
  for (int i = 0; i < 4; ++i)
    if ((number[i] | 0x20) != kScheme[i]) return found;
  int n = 0;
  for (const char16_t* p = number + 4; *p && *p != u';'; ++p) number[n++] = *p;
  number[n] = 0;
  return found;
}

}  // namespace

VCard::VCard() { root = createNode("VCARD"); }

VCard::VCard(VObject* tree) : VObj(tree) {}

VCard::VCard(const VCard& other) : VObj(other) {}

VCard& VCard::operator=(const VCard& other) {
  VObj::operator=(other);
  telCursor = nullptr;  // it pointed into the tree just replaced
  return *this;
}

VCard::~VCard() = default;

void VCard::addStructured(const char* name, const char* const* fields, const char16_t* const* values, int count) {
  addPropValuesW(addNamedProperty(root, name), fields, values, count);
}

int VCard::getStructured(const char* name, const char* const* fields, char16_t* const* values, int count) {
  VObject* prop = getPropObject(root, name);
  if (!prop) return -1;
  for (int i = 0; i < count; ++i)
    if (values[i]) getPropertyString(prop, values[i], fields[i]);
  return 1;
}

void VCard::addName(const char16_t* family, const char16_t* given, const char16_t* additional,
                    const char16_t* prefix, const char16_t* suffix) {
  const char16_t* values[] = {family, given, additional, prefix, suffix};
  addStructured("N", kNameFields, values, 5);
}

int VCard::getName(char16_t* family, char16_t* given, char16_t* additional, char16_t* prefix, char16_t* suffix) {
  char16_t* values[] = {family, given, additional, prefix, suffix};
  return getStructured("N", kNameFields, values, 5);
}

void VCard::addOrganization(const char16_t* name, const char16_t* unit) {
  if (IsEmpty(name) && IsEmpty(unit)) return;
  const char16_t* values[] = {name, unit};
  addStructured("ORG", kOrgFields, values, 2);
}

int VCard::getOrganization(char16_t* name, char16_t* unit) {
  char16_t* values[] = {name, unit};
  return getStructured("ORG", kOrgFields, values, 2);
}

void VCard::addAddress(const char16_t* box, const char16_t* extended, const char16_t* street,
                       const char16_t* locality, const char16_t* region, const char16_t* postalCode,
                       const char16_t* country) {
  const char16_t* values[] = {box, extended, street, locality, region, postalCode, country};
  addStructured("ADR", kAdrFields, values, 7);
}

int VCard::getAddress(char16_t* box, char16_t* extended, char16_t* street, char16_t* locality, char16_t* region,
                      char16_t* postalCode, char16_t* country) {
  char16_t* values[] = {box, extended, street, locality, region, postalCode, country};
  return getStructured("ADR", kAdrFields, values, 7);
}

void VCard::addTypedTelephone(const char16_t* number, const char* type) {
  if (VObject* tel = addPropValueW(root, "TEL", number, nullptr)) addNamedProperty(tel, type);
}

// A number that is a fax is a fax, whatever else it is (Outlook writes
// TEL;WORK;FAX beside TEL;WORK;VOICE).
int VCard::getTypedTelephone(char16_t* number, const char* type, const char* also) {
  PropertyIterator it;
  beginPropertyIteration(&it, root);
  while (hasMoreProperties(&it)) {
    VObject* tel = nextProperty(&it);
    if (!NamesEqual(tel->name, "TEL") || !hasType(tel, type) || (also && !hasType(tel, also)) || hasType(tel, "FAX"))
      continue;
    getString(tel, number, root);
    return TelNumber(1, number);
  }
  return -1;
}

void VCard::addHomeTelephone(const char16_t* number) { addTypedTelephone(number, "HOME"); }
int VCard::getHomeTelephone(char16_t* number) { return getTypedTelephone(number, "HOME", nullptr); }

void VCard::addWorkTelephone(const char16_t* number) { addTypedTelephone(number, "WORK"); }
int VCard::getWorkTelephone(char16_t* number) {
  if (getTypedTelephone(number, "WORK", "VOICE") == 1) return 1;
  return getTypedTelephone(number, "WORK", nullptr);
}

void VCard::addMobilTelephone(const char16_t* number) { addTypedTelephone(number, "CELL"); }
int VCard::getMobilTelephone(char16_t* number) { return getTypedTelephone(number, "CELL", nullptr); }

void VCard::addFaxTelephone(const char16_t* number) { addTypedTelephone(number, "FAX"); }
int VCard::getFaxTelephone(char16_t* number) {
  return TelNumber(getSingleString(root, number, "TEL", "FAX", nullptr), number);
}

void VCard::addPagerNumber(const char16_t* number) { addTypedTelephone(number, "PAGER"); }
int VCard::getPagerNumber(char16_t* number) {
  return TelNumber(getSingleString(root, number, "TEL", "PAGER", nullptr), number);
}

void VCard::addTelephone(const char16_t* number) { addPropValueW(root, "TEL", number, nullptr); }
int VCard::getTelephone(char16_t* number) {
  return TelNumber(getSingleString(root, number, "TEL", nullptr, "NOSUB"), number);
}

int VCard::getTelephoneEx(int next, char16_t* number, int* type) {
  VObject* tel = getNextPropObject(root, next ? telCursor : nullptr, "TEL", nullptr, nullptr, nullptr);
  // Continuing past the end stays at the end.
  if (next && !telCursor) tel = nullptr;
  telCursor = tel;
  if (!tel) return 0;
  getString(tel, number, tel);
  TelNumber(1, number);
  // The kind comes from the first three parameters, as bare names or TYPE values.
  int kind = 0;
  static const struct {
    const char* name;
    int kind;
  } kKinds[] = {{"FAX", 4}, {"WORK", 1}, {"HOME", 2}, {"CELL", 3}};
  for (const auto& k : kKinds)
    if (!kind && hasType(tel, k.name, 3)) kind = k.kind;
  if (type) *type = kind | (hasType(tel, "PREF", 3) ? 0x10 : 0);
  return 1;
}

void VCard::addEmail(const char16_t* address) {
  if (VObject* email = addPropValueW(root, "EMAIL", address, nullptr)) addNamedProperty(email, "INTERNET");
}
int VCard::getEmail(char16_t* address) { return getSingleString(root, address, "EMAIL", nullptr, nullptr); }

void VCard::addTitle(const char16_t* title) { addPropValueW(root, "TITLE", title, nullptr); }
int VCard::getTitle(char16_t* title) { return getSingleString(root, title, "TITLE", nullptr, nullptr); }

void VCard::addNote(const char16_t* note) { addPropValueW(root, "NOTE", note, nullptr); }
int VCard::getNote(char16_t* note) { return getSingleString(root, note, "NOTE", nullptr, nullptr); }

void VCard::addIrMCLUID(const char16_t* luid) { addPropValueW(root, "X-IRMC-LUID", luid, nullptr); }
int VCard::getIrMCLUID(char16_t* luid) { return getSingleString(root, luid, "X-IRMC-LUID", nullptr, nullptr); }

void VCard::addProperty(const char* name, const char16_t* value) {
  if (name) addPropValueW(root, name, value, nullptr);
}
int VCard::getProperty(const char* name, char16_t* value) {
  if (!name) return -1;
  return getSingleString(root, value, name, nullptr, nullptr);
}
