#include "platform/pim/ContactProperties.h"

namespace pim {

const std::vector<ContactProperty>& ContactProperties() {
  static const std::vector<ContactProperty> table = {
      {prop::FirstName, u"FirstName", false},
      {prop::LastName, u"LastName", false},
      {prop::MiddleName, u"MiddleName", false},
      {prop::Suffix, u"Suffix", false},
      {prop::Title, u"Title", false},
      {prop::CompanyName, u"CompanyName", false},
      {prop::JobTitle, u"JobTitle", false},
      {prop::Department, u"Department", false},
      {prop::OfficeLocation, u"OfficeLocation", false},
      {prop::BusinessTelephoneNumber, u"BusinessTelephoneNumber", true},
      {prop::HomeTelephoneNumber, u"HomeTelephoneNumber", true},
      {prop::MobileTelephoneNumber, u"MobileTelephoneNumber", true},
      {prop::PagerNumber, u"PagerNumber", true},
      {prop::CarTelephoneNumber, u"CarTelephoneNumber", true},
      {prop::BusinessFaxNumber, u"BusinessFaxNumber", true},
      {prop::HomeFaxNumber, u"HomeFaxNumber", true},
      {prop::Home2TelephoneNumber, u"Home2TelephoneNumber", true},
      {prop::Business2TelephoneNumber, u"Business2TelephoneNumber", true},
      {prop::RadioTelephoneNumber, u"RadioTelephoneNumber", true},
      {prop::Body, u"Body", false},
      {prop::HomeAddressStreet, u"HomeAddressStreet", false},
      {prop::HomeAddressCity, u"HomeAddressCity", false},
      {prop::HomeAddressState, u"HomeAddressState", false},
      {prop::HomeAddressPostalCode, u"HomeAddressPostalCode", false},
      {prop::HomeAddressCountry, u"HomeAddressCountry", false},
      {prop::BusinessAddressStreet, u"BusinessAddressStreet", false},
      {prop::BusinessAddressCity, u"BusinessAddressCity", false},
      {prop::BusinessAddressState, u"BusinessAddressState", false},
      {prop::BusinessAddressPostalCode, u"BusinessAddressPostalCode", false},
      {prop::BusinessAddressCountry, u"BusinessAddressCountry", false},
      {prop::WebPage, u"WebPage", false},
      {prop::Email1Address, u"Email1Address", false},
      {prop::Email2Address, u"Email2Address", false},
      {prop::Email3Address, u"Email3Address", false},
  };
  return table;
}

const ContactProperty* FindPropertyByName(platform::WStringView name) {
  for (const auto& p : ContactProperties())
    if (platform::EqualsNoCase(name, p.name)) return &p;
  return nullptr;
}

const ContactProperty* FindPropertyById(uint32_t id) {
  for (const auto& p : ContactProperties())
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace pim
