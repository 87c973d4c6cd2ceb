/*
 * Moves the twenty texts of a contact between the program's record and the store's item, by one
 * table that gives the property for each position. Reading fills only the object id and the texts,
 * so FillDerived has to follow before the display name and kind are used. Writing leaves the
 * item's object id alone: a caller that updates a contact sets it or reads the item first.
 */
#include "app/common/COutlookContact.h"

#include "app/common/CPoomApp.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"

namespace {

// The record's positions in order; the further name and address positions
// are properties the program only carries.
constexpr uint32_t kProperties[COutlookContact::kTexts] = {
    pim::prop::LastName,         pim::prop::FirstName,
    pim::prop::MiddleName,       pim::prop::Suffix,
    pim::prop::CompanyName,      pim::prop::Department,
    pim::prop::MobileTelephoneNumber, pim::prop::HomeTelephoneNumber,
    pim::prop::BusinessTelephoneNumber, pim::prop::BusinessFaxNumber,
    pim::prop::PagerNumber,      pim::prop::Email1Address,
    pim::prop::HomeAddressCity,  pim::prop::Body,
    pim::prop::HomeAddressPostalCode, pim::prop::HomeAddressStreet,
    pim::prop::HomeAddressCountry, pim::prop::JobTitle,
    pim::prop::Email2Address,    pim::prop::WebPage,
};

}  // namespace

// The table's order has to match the Text positions in the header: MOBILE is 6, and entry 6 is the
// mobile number. A position outside the table gives 0.
uint32_t COutlookContact::PropertyOf(int position) {
  return position >= 0 && position < kTexts ? kProperties[position] : 0;
}

void COutlookContact::ReadFrom(const pim::ContactItem& item) {
  m_nOid = item.oid;
  for (int i = 0; i < kTexts; ++i) m_texts[i] = item.GetById(kProperties[i]);
}

void COutlookContact::ReadFrom(pim::ContactItem&& item) {
  m_nOid = item.oid;
  for (int i = 0; i < kTexts; ++i) m_texts[i] = item.TakeById(kProperties[i]);
}

void COutlookContact::WriteTo(pim::ContactItem& item) const& {
  for (int i = 0; i < kTexts; ++i) item.SetById(kProperties[i], m_texts[i]);
}

// The texts are moved out, so this record's texts should not be read afterwards.
void COutlookContact::WriteTo(pim::ContactItem& item) && {
  for (int i = 0; i < kTexts; ++i) item.PutById(kProperties[i], std::move(m_texts[i]));
}

void COutlookContact::FillDerived() {
  m_displayName = m_texts[LAST_NAME] + m_texts[FIRST_NAME];
  const std::pair<int, int32_t> order[] = {
      {MOBILE, SAVE_TO_MOBILE}, {BUSINESS, SAVE_TO_BUSINESS}, {HOME, SAVE_TO_HOME}, {BUSINESS_FAX, SAVE_TO_FAX}};
  // The first number that is not empty decides, in the order mobile, business, home, fax. A
  // contact with a home and a business number becomes SAVE_TO_BUSINESS; one with none of the four
  // stays SAVE_TO_PAGER, even without a pager number.
  m_nKind = SAVE_TO_PAGER;
  for (const auto& [position, kind] : order) {
    if (!m_texts[position].empty()) {
      m_nKind = kind;
      break;
    }
  }
}

int32_t COutlookContact::Create(CPoomApp* app) {
  pim::ContactStore* store = app ? app->Store() : nullptr;
  pim::ContactItem item;
  WriteTo(item);
  // A null app takes the same path as a failed commit: the message is shown and m_nOid keeps its
  // old value.
  int32_t oid = store ? store->CreateContact(item) : 0;
  if (!oid) {
    ShowPoomError(u"Failure to commit the Contact");
    return 0;
  }
  m_nOid = oid;
  return oid;
}

void COutlookContact::Assign(const COutlookContact& other) {
  m_nOid = other.m_nOid;
  m_texts = other.m_texts;
  m_displayName = other.m_displayName;
  m_nKind = other.m_nKind;
  m_bCached = other.m_bCached;
}
