#pragma once
// The message settings object of the message page: the settings record
// through which the service-centre number is read from and written to the
// phone, and the validity choices of the settings sheet.
#include <cstdint>

#include "app/shell/CPhoneClient.h"
#include "driverapi/DriverTypes.h"
#include "platform/core/Text.h"

class CSmsSettings : public CPhoneClient {
 public:
  static constexpr int kValidityChoices = 6;
  // Characters of the service-centre field without its terminator.
  static constexpr size_t kServiceCentreChars = kSmscNumberBytes - 1;

  CSmsSettings();
  ~CSmsSettings() override;
  void OnProfileChanged() override;

  // The record's relative validity code by the choice; other choices leave it.
  void SetValidity(int choice);
  // The relative validity code and the minutes of a choice (0 for a choice
  // outside the table: each message keeps its own validity).
  static int ValidityCode(int choice);
  static int ValidityMinutes(int choice);
  static int ValidityTextId(int choice);

  // The field holds the number as UTF-8 (what +CSCA carries of a dial
  // string is ASCII in every character set the driver selects), at most 40
  // bytes, cut on a character boundary, and a terminating zero.
  void SetServiceCentre(platform::WStringView number);
  platform::WString GetServiceCentre() const;
  // The number as the phone takes it in +CSCA: an optional "+" and 1 to 20
  // digits (an address of 10 octets).
  static bool IsServiceCentreNumber(platform::WStringView number);

  // Inside the message session; false when no session opens or the phone
  // does not answer.
  bool ReadServiceCentre();
  bool WriteServiceCentre();

  const SmsSettingsRecord& Record() const { return m_record; }

 private:
  bool RunInSession(bool write);

  SmsSettingsRecord m_record{};
};
