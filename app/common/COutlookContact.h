#pragma once
// The record of one Pocket Outlook contact: its object id and the twenty
// text properties the program reads and writes back.
#include <array>
#include <cstdint>

#include "app/common/SaveToKind.h"
#include "platform/core/Text.h"

namespace pim {
class ContactItem;
}
class CPoomApp;

class COutlookContact {
 public:
  static constexpr int kTexts = 20;
  // Positions of the texts with a role; the others are carried unchanged.
  enum Text : int {
    LAST_NAME = 0,
    FIRST_NAME = 1,
    COMPANY = 4,
    MOBILE = 6,
    HOME = 7,
    BUSINESS = 8,
    BUSINESS_FAX = 9,
    PAGER = 10,
    EMAIL = 11,
    NOTE = 13,
    ADDRESS = 15,
    JOB_TITLE = 17,
  };
  // The contact property behind each position.
  static uint32_t PropertyOf(int position);

  // Creates the contact in Pocket Outlook; its new OID, 0 on failure
  // (after the message "Failure to commit the Contact").
  int32_t Create(CPoomApp* app);
  void Assign(const COutlookContact& other);

  // From and to the contact store's object model.
  void ReadFrom(const pim::ContactItem& item);
  // The same, taking the item's texts over.
  void ReadFrom(pim::ContactItem&& item);
  void WriteTo(pim::ContactItem& item) const&;
  // The same, giving the texts over.
  void WriteTo(pim::ContactItem& item) &&;
  // Display name (last name and first name without blank) and kind.
  void FillDerived();

  const platform::WString& Get(int position) const { return m_texts[position]; }
  void Set(int position, const char16_t* text) { m_texts[position] = text ? text : u""; }

  int32_t m_nOid = 0;
  std::array<platform::WString, kTexts> m_texts;
  platform::WString m_displayName;
  int32_t m_nKind = SAVE_TO_PAGER;  // SaveToKind of the first number
  int32_t m_bCached = 0;
};
