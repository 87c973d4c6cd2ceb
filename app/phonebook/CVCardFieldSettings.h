#pragma once
// Which properties a card sent to the phone carries and how long they may
// be, adapted to the phone model, and the code page for texts that are not
// simple text. One record, owned by the phonebook document and reachable
// program-wide.
#include <cstdint>

struct VCardFieldPair {
  int32_t flag = 0;
  int32_t maxLength = 0;
};

struct VCardFieldGroup {
  char propertyName[32] = {};  // empty: the standard property (only the address group's is used)
  int32_t include = 0;         // exported when above 0
  // Pair 0's length is the group's maximum length. In the address group pair
  // k selects and limits address component k+1 (box, extended, street, city,
  // region, postal code, country).
  VCardFieldPair pairs[7];
};

class CVCardFieldSettings {
 public:
  enum Group : int32_t {
    GROUP_NAME = 0,
    GROUP_ADDRESS = 1,
    GROUP_ORGANISATION = 2,
    GROUP_TITLE = 3,
    GROUP_SPARE = 4,
    GROUP_EMAIL = 5,
    GROUP_NOTE = 6,
    kGroupCount = 7,
  };

  CVCardFieldSettings() { Reset(); }
  // The start values: every group included, 40 characters, the address into
  // its first component.
  void Reset();
  // On every profile change: the model's own layout (a few models), else
  // the address group's property name cleared.
  void AdaptToModel(int32_t model);
  // The profile's vCard character set: 1 UTF-8, 2 UTF-7, 3 UCS-2, else 1252.
  void SetCharset(int32_t vcardCharset);
  int32_t CodePage() const { return m_nCodePage; }

  bool Included(Group g) const { return m_groups[g].include > 0; }
  int32_t MaxLength(Group g) const { return m_groups[g].pairs[0].maxLength; }

  VCardFieldGroup m_groups[kGroupCount];

 private:
  int32_t m_nCodePage = 1252;
};

// The program's one record.
CVCardFieldSettings& VCardFieldSettings();
