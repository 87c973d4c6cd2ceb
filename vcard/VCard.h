#pragma once
// VCard: typed access to the fields the phonebook exchanges. Every getter
// fills buffers of VObj::kTextUnits UTF-16 units and answers 1, or -1 when
// the card has no such property (the buffers are then left as they were; a
// missing field of a present structured property reads as empty text).
// Adders skip empty or null texts.
#include "vcard/VObj.h"
#include "vcard/VersitParser.h"

class VCARD_EXPORT VCard : public VObj {
 public:
  VCard();                          // an empty card that it owns
  explicit VCard(VObject* tree);    // wraps a tree without owning it
  VCard(const VCard& other);
  VCard& operator=(const VCard& other);
  ~VCard() override;

  void addName(const char16_t* family, const char16_t* given, const char16_t* additional, const char16_t* prefix,
               const char16_t* suffix);
  int getName(char16_t* family, char16_t* given, char16_t* additional, char16_t* prefix, char16_t* suffix);
  void addOrganization(const char16_t* name, const char16_t* unit);
  int getOrganization(char16_t* name, char16_t* unit);
  void addAddress(const char16_t* box, const char16_t* extended, const char16_t* street, const char16_t* locality,
                  const char16_t* region, const char16_t* postalCode, const char16_t* country);
  int getAddress(char16_t* box, char16_t* extended, char16_t* street, char16_t* locality, char16_t* region,
                 char16_t* postalCode, char16_t* country);

  void addHomeTelephone(const char16_t* number);
  int getHomeTelephone(char16_t* number);
  void addWorkTelephone(const char16_t* number);
  int getWorkTelephone(char16_t* number);
  void addMobilTelephone(const char16_t* number);
  int getMobilTelephone(char16_t* number);
  void addFaxTelephone(const char16_t* number);
  int getFaxTelephone(char16_t* number);
  void addPagerNumber(const char16_t* number);
  int getPagerNumber(char16_t* number);
  void addTelephone(const char16_t* number);
  int getTelephone(char16_t* number);
  // Every TEL in turn: next 0 starts at the first. type: 1 work, 2 home,
  // 3 cell, 4 fax, 0 other, plus 0x10 when preferred. 0 at the end.
  int getTelephoneEx(int next, char16_t* number, int* type);

  void addEmail(const char16_t* address);
  int getEmail(char16_t* address);
  void addTitle(const char16_t* title);
  int getTitle(char16_t* title);
  void addNote(const char16_t* note);
  int getNote(char16_t* note);
  void addIrMCLUID(const char16_t* luid);
  int getIrMCLUID(char16_t* luid);
  void addProperty(const char* name, const char16_t* value);
  int getProperty(const char* name, char16_t* value);

 protected:
  VObject* telCursor = nullptr;

 private:
  void addTypedTelephone(const char16_t* number, const char* type);
  int getTypedTelephone(char16_t* number, const char* type, const char* also);
  void addStructured(const char* name, const char* const* fields, const char16_t* const* values, int count);
  int getStructured(const char* name, const char* const* fields, char16_t* const* values, int count);
};
