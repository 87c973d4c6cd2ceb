#pragma once
// Who the phone and its SIM are, as they tell it: the phone's serial number
// (AT+CGSN) and the SIM's subscriber identity (AT+CIMI). Either may be
// unknown: a phone that answers neither is known by what it does answer,
// and never refused for it.
#include <cstdint>
#include <string>

#include "platform/core/Text.h"

struct PhoneIdentity {
  std::string serial;      // the phone's IMEI
  std::string subscriber;  // the SIM's IMSI

  bool Known() const { return !serial.empty() || !subscriber.empty(); }
  bool operator==(const PhoneIdentity&) const = default;
  // As the data file keeps it, with the count of the memory's last sync:
  // "serial/subscriber/count" (no count: 0).
  platform::WString ToText(uint32_t syncCount = 0) const;
  static PhoneIdentity FromText(platform::WStringView text, uint32_t* syncCount = nullptr);
  // The name the last sync of a memory with this phone or SIM is kept under
  // outside the data file; empty when neither is known.
  platform::WString SyncKey(int32_t memory) const;
  // The identity a +CGSN or +CIMI answer names: the first line that is
  // neither the command's echo nor a result, without the answer's name and
  // quotes; empty when the phone named none (or sent anything but printable
  // characters).
  static std::string ParseAnswer(const char* reply);
  // Whether a memory last synchronised with `last` now meets another phone
  // (the phone memory) or SIM (the SIM's): told by the part both know, the
  // memory's own first. Unknown on either side is no difference.
  static bool IsOther(const PhoneIdentity& last, const PhoneIdentity& now, int32_t memory);
  // For the user: "phone 3500... / SIM 2620..." as far as known.
  platform::WString Describe(int32_t memory) const;
};
