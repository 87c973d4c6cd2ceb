#pragma once
// The phone's own reading and building of GSM 03.40 PDUs: enough to check
// and store what a client sends, to show stored messages in text mode and
// to build the messages and status reports that arrive from the network.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace phonesim {

enum class PduKind { Deliver, Submit, StatusReport };

struct PduInfo {
  size_t scaOctets = 0;     // service-centre part, its length octet included
  std::string serviceCentre;
  uint8_t firstOctet = 0;
  PduKind kind = PduKind::Deliver;
  int reference = 0;        // TP-MR (submit, status report)
  std::string address;      // originator, destination or recipient ("+" when international)
  int addressType = 129;
  uint8_t pid = 0;
  uint8_t dcs = 0;
  std::string timestamp;    // service-centre time stamp, 7 octets as sent
  std::string dischargeTime;
  int status = 0;           // TP-ST of a status report
  int userDataLength = 0;   // TP-UDL
  int alphabet = 0;         // 0 default alphabet, 1 8-bit data, 2 UCS2
  std::u16string text;      // user data as text (8-bit data as Latin-1), header left out
  std::string userData;     // raw user data octets, header included
};

// Reads a PDU of the kind a phone stores: service-centre address, then an
// SMS-DELIVER, SMS-SUBMIT or SMS-STATUS-REPORT. withSca = false for a TPDU
// alone. nullopt with *error when it is short, overlong or not one of those.
std::optional<PduInfo> ParsePdu(std::string_view bytes, bool withSca = true, std::string* error = nullptr);

// Address field (length in digits, type, BCD digits; alphanumeric senders
// as packed septets with type 0xD0).
std::string EncodeAddress(const std::string& number, int type);
// The service-centre part (length in octets; "00" when empty).
std::string EncodeServiceCentre(const std::string& number);

struct MessageTime {
  int year, month, day, hour, minute, second;  // year with century
  int quarterHours = 0;                        // time zone
};
MessageTime CurrentMessageTime();
std::string EncodeTimestamp(const MessageTime& t);
// "yy/MM/dd,hh:mm:ss+zz" as text mode shows it; empty when malformed.
std::string TimestampText(std::string_view octets);

// Builds PDUs (service-centre part first). Text goes in the default
// alphabet when it can, else in UCS2.
std::string BuildDeliver(const std::string& serviceCentre, const std::string& sender, std::u16string_view text,
                         const MessageTime& time);
std::string BuildSubmit(const std::string& serviceCentre, const std::string& destination, int type,
                        std::u16string_view text, int reference);
std::string BuildStatusReport(const std::string& serviceCentre, int reference, const std::string& recipient,
                              int recipientType, const MessageTime& sent, const MessageTime& done, int status);

}  // namespace phonesim
