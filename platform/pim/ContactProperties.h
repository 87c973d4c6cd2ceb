#pragma once
// The properties a contact can carry. Each has a property id (the
// property-record view, as the handheld's contacts database numbered them)
// and a name (the object-model view, as Pocket Outlook's contact item named
// them); both views read and write the same values.
#include <cstdint>
#include <vector>

#include "platform/core/Text.h"

namespace pim {

namespace prop {
constexpr uint32_t FirstName = 0x3A06;
constexpr uint32_t LastName = 0x3A11;
constexpr uint32_t MiddleName = 0x3A44;
constexpr uint32_t Suffix = 0x3A05;
constexpr uint32_t Title = 0x3A45;
constexpr uint32_t CompanyName = 0x3A16;
constexpr uint32_t JobTitle = 0x3A17;
constexpr uint32_t Department = 0x3A18;
constexpr uint32_t OfficeLocation = 0x3A19;
constexpr uint32_t BusinessTelephoneNumber = 0x3A08;
constexpr uint32_t HomeTelephoneNumber = 0x3A09;
constexpr uint32_t MobileTelephoneNumber = 0x3A1C;
constexpr uint32_t PagerNumber = 0x3A1D;
constexpr uint32_t CarTelephoneNumber = 0x3A1E;
constexpr uint32_t BusinessFaxNumber = 0x3A24;
constexpr uint32_t HomeFaxNumber = 0x3A25;
constexpr uint32_t Home2TelephoneNumber = 0x3A2F;
constexpr uint32_t Business2TelephoneNumber = 0x4007;
constexpr uint32_t RadioTelephoneNumber = 0x4009;
constexpr uint32_t Body = 0x4013;
constexpr uint32_t HomeAddressStreet = 0x4040;
constexpr uint32_t HomeAddressCity = 0x4041;
constexpr uint32_t HomeAddressState = 0x4042;
constexpr uint32_t HomeAddressPostalCode = 0x4043;
constexpr uint32_t HomeAddressCountry = 0x4044;
constexpr uint32_t BusinessAddressStreet = 0x4045;
constexpr uint32_t BusinessAddressCity = 0x4046;
constexpr uint32_t BusinessAddressState = 0x4047;
constexpr uint32_t BusinessAddressPostalCode = 0x4048;
constexpr uint32_t BusinessAddressCountry = 0x4049;
constexpr uint32_t WebPage = 0x4050;
constexpr uint32_t Email1Address = 0x4083;
constexpr uint32_t Email2Address = 0x4093;
constexpr uint32_t Email3Address = 0x40A3;
}  // namespace prop

struct ContactProperty {
  uint32_t id;
  const char16_t* name;
  bool phoneNumber;
};

// Every property, in a fixed order.
const std::vector<ContactProperty>& ContactProperties();
// By object-model name, compared without case; null when unknown.
const ContactProperty* FindPropertyByName(platform::WStringView name);
const ContactProperty* FindPropertyById(uint32_t id);

}  // namespace pim
