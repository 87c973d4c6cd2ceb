#include "tools/phonesim/SmsPdu.h"

#include <cstdio>

#include "platform/core/Clock.h"
#include "tools/phonesim/GsmText.h"

namespace phonesim {
namespace {

constexpr int kTypeInternational = 145;
constexpr int kTypeAlphanumeric = 0xD0;

// Reads octets from a PDU without ever passing its end.
class PduReader {
 public:
  explicit PduReader(std::string_view bytes) : bytes_(bytes) {}
  bool Take(size_t n, std::string_view& out) {
    if (bytes_.size() - pos_ < n) return false;
    out = bytes_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool Octet(uint8_t& out) {
    std::string_view v;
    if (!Take(1, v)) return false;
    out = static_cast<uint8_t>(v[0]);
    return true;
  }
  size_t Position() const { return pos_; }
  size_t Left() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

std::string BcdDigits(std::string_view octets, size_t digits) {
  static const char* kDigits = "0123456789*#abc";
  std::string out;
  for (size_t i = 0; i < digits && i / 2 < octets.size(); ++i) {
    uint8_t o = static_cast<uint8_t>(octets[i / 2]);
    int nibble = (i % 2) ? (o >> 4) : (o & 15);
    if (nibble == 15) break;
    out += kDigits[nibble];
  }
  return out;
}

std::string EncodeBcd(const std::string& digits) {
  auto value = [](char c) -> int {
    switch (c) {
      case '*': return 10;
      case '#': return 11;
      case 'a': case 'A': return 12;
      case 'b': case 'B': return 13;
      case 'c': case 'C': return 14;
      default: return (c >= '0' && c <= '9') ? c - '0' : -1;
    }
  };
  std::string out;
  for (size_t i = 0; i < digits.size(); i += 2) {
    int lo = value(digits[i]);
    int hi = i + 1 < digits.size() ? value(digits[i + 1]) : 15;
    out += static_cast<char>((hi << 4) | lo);
  }
  return out;
}

bool ReadAddress(PduReader& r, std::string& address, int& type) {
  uint8_t digits, t;
  std::string_view octets;
  if (!r.Octet(digits) || !r.Octet(t) || !r.Take((digits + 1u) / 2u, octets)) return false;
  type = t;
  if ((t & 0x70) == 0x50) {
    std::string codes = UnpackSeptets(octets, digits * 4u / 7u);
    address = TextToUtf8(GsmToUnicode(codes));
  } else {
    address = BcdDigits(octets, digits);
    if (t == kTypeInternational && !address.empty()) address.insert(address.begin(), '+');
  }
  return true;
}

bool IsBcdNumber(const std::string& s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+' && i == 0) continue;
    if (!((c >= '0' && c <= '9') || c == '*' || c == '#')) return false;
  }
  return true;
}

int Bcd(int v) { return ((v % 10) << 4) | ((v / 10) % 10); }
int FromBcd(uint8_t o) { return (o & 15) * 10 + (o >> 4); }

// Alphabet of a data coding scheme: 0 default, 1 8-bit, 2 UCS2.
int Alphabet(uint8_t dcs) {
  switch (dcs >> 4) {
    case 0x0: case 0x1: case 0x2: case 0x3:
    case 0x4: case 0x5: case 0x6: case 0x7:
      if (dcs & 0x20) return 1;  // compressed: we keep it as octets
      return ((dcs >> 2) & 3) == 3 ? 1 : (dcs >> 2) & 3;
    case 0xC: case 0xD: return 0;
    case 0xE: return 2;
    case 0xF: return (dcs & 0x04) ? 1 : 0;
    default: return 1;
  }
}

bool ReadUserData(PduReader& r, PduInfo& info, std::string* error) {
  uint8_t udl;
  if (!r.Octet(udl)) return Fail(error, "user data length missing");
  info.userDataLength = udl;
  int alphabet = info.alphabet = Alphabet(info.dcs);
  size_t octets = alphabet == 0 ? (udl * 7u + 7u) / 8u : udl;
  if (alphabet == 0 && udl > 160) return Fail(error, "user data longer than 160 septets");
  if (alphabet != 0 && udl > 140) return Fail(error, "user data longer than 140 octets");
  std::string_view ud;
  if (!r.Take(octets, ud)) return Fail(error, "user data shorter than its length");
  if (r.Left()) return Fail(error, "bytes after the user data");
  info.userData = std::string(ud);
  size_t headerOctets = 0;
  if ((info.firstOctet & 0x40) && !ud.empty()) {
    headerOctets = static_cast<uint8_t>(ud[0]) + 1u;
    if (headerOctets > ud.size()) return Fail(error, "user data header longer than the user data");
  }
  if (alphabet == 0) {
    size_t headerSeptets = (headerOctets * 8 + 6) / 7;
    int fill = static_cast<int>(headerSeptets * 7 - headerOctets * 8);
    if (headerSeptets > udl) return Fail(error, "user data header longer than the user data");
    std::string codes = UnpackSeptets(ud.substr(headerOctets), udl - headerSeptets, fill);
    info.text = GsmToUnicode(codes);
  } else if (alphabet == 2) {
    std::string_view body = ud.substr(headerOctets);
    for (size_t i = 0; i + 1 < body.size(); i += 2)
      info.text += static_cast<char16_t>((static_cast<uint8_t>(body[i]) << 8) | static_cast<uint8_t>(body[i + 1]));
  } else {
    for (char c : ud.substr(headerOctets)) info.text += static_cast<char16_t>(static_cast<uint8_t>(c));
  }
  return true;
}

std::string UserData(std::u16string_view text, uint8_t& dcs, int& udl) {
  std::string codes;
  if (UnicodeToGsm(text, codes)) {
    if (codes.size() > 160) codes.resize(160);
    if (!codes.empty() && codes.back() == '\x1B') codes.pop_back();  // never cut an escape pair
    dcs = 0x00;
    udl = static_cast<int>(codes.size());
    return PackSeptets(codes);
  }
  dcs = 0x08;
  std::string be;
  for (char16_t c : text.substr(0, 70)) {
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 0xFF);
  }
  udl = static_cast<int>(be.size());
  return be;
}

}  // namespace

std::optional<PduInfo> ParsePdu(std::string_view bytes, bool withSca, std::string* error) {
  PduInfo info;
  PduReader r(bytes);
  if (withSca) {
    uint8_t len;
    std::string_view sca;
    if (!r.Octet(len)) return Fail(error, "empty PDU"), std::nullopt;
    if (len > 11) return Fail(error, "service-centre address too long"), std::nullopt;
    if (!r.Take(len, sca)) return Fail(error, "PDU ends in the service-centre address"), std::nullopt;
    if (len > 0) {
      info.serviceCentre = BcdDigits(sca.substr(1), (len - 1u) * 2u);
      if (static_cast<uint8_t>(sca[0]) == kTypeInternational && !info.serviceCentre.empty())
        info.serviceCentre.insert(info.serviceCentre.begin(), '+');
    }
    info.scaOctets = 1u + len;
  }
  if (!r.Octet(info.firstOctet)) return Fail(error, "PDU ends before the first octet"), std::nullopt;
  std::string_view v;
  uint8_t b;
  switch (info.firstOctet & 3) {
    case 0:
      info.kind = PduKind::Deliver;
      if (!ReadAddress(r, info.address, info.addressType) || !r.Octet(info.pid) || !r.Octet(info.dcs) ||
          !r.Take(7, v))
        return Fail(error, "SMS-DELIVER header cut short"), std::nullopt;
      info.timestamp = std::string(v);
      break;
    case 1: {
      info.kind = PduKind::Submit;
      if (!r.Octet(b)) return Fail(error, "SMS-SUBMIT header cut short"), std::nullopt;
      info.reference = b;
      if (!ReadAddress(r, info.address, info.addressType) || !r.Octet(info.pid) || !r.Octet(info.dcs))
        return Fail(error, "SMS-SUBMIT header cut short"), std::nullopt;
      int vpf = (info.firstOctet >> 3) & 3;
      size_t vp = vpf == 2 ? 1 : vpf == 0 ? 0 : 7;
      if (!r.Take(vp, v)) return Fail(error, "SMS-SUBMIT validity period cut short"), std::nullopt;
      break;
    }
    case 2:
      info.kind = PduKind::StatusReport;
      if (!r.Octet(b)) return Fail(error, "status report cut short"), std::nullopt;
      info.reference = b;
      if (!ReadAddress(r, info.address, info.addressType) || !r.Take(7, v))
        return Fail(error, "status report cut short"), std::nullopt;
      info.timestamp = std::string(v);
      if (!r.Take(7, v) || !r.Octet(b)) return Fail(error, "status report cut short"), std::nullopt;
      info.dischargeTime = std::string(v);
      info.status = b;
      // The parameter indicator and what it announces are optional.
      return info;
    default:
      return Fail(error, "reserved message type"), std::nullopt;
  }
  if (!ReadUserData(r, info, error)) return std::nullopt;
  return info;
}

std::string EncodeAddress(const std::string& number, int type) {
  std::string out;
  if (number.empty() || IsBcdNumber(number)) {
    bool international = !number.empty() && number[0] == '+';
    std::string digits = international ? number.substr(1) : number;
    if (type == 0) type = international ? kTypeInternational : 129;
    out += static_cast<char>(digits.size());
    out += static_cast<char>(type);
    out += EncodeBcd(digits);
    return out;
  }
  std::string codes;
  UnicodeToGsm(Utf8ToText(number), codes);
  if (codes.size() > 11) codes.resize(11);
  std::string packed = PackSeptets(codes);
  out += static_cast<char>((codes.size() * 7 + 3) / 4);
  out += static_cast<char>(kTypeAlphanumeric);
  out += packed;
  return out;
}

std::string EncodeServiceCentre(const std::string& number) {
  if (number.empty()) return std::string(1, '\0');
  std::string digits = number[0] == '+' ? number.substr(1) : number;
  std::string bcd = EncodeBcd(digits);
  std::string out;
  out += static_cast<char>(bcd.size() + 1);
  out += static_cast<char>(number[0] == '+' ? kTypeInternational : 129);
  out += bcd;
  return out;
}

MessageTime CurrentMessageTime() {
  platform::LocalTime t = platform::Clock::Now();
  return {t.year, t.month, t.day, t.hour, t.minute, t.second, 0};
}

std::string EncodeTimestamp(const MessageTime& t) {
  std::string out;
  out += static_cast<char>(Bcd(t.year % 100));
  out += static_cast<char>(Bcd(t.month));
  out += static_cast<char>(Bcd(t.day));
  out += static_cast<char>(Bcd(t.hour));
  out += static_cast<char>(Bcd(t.minute));
  out += static_cast<char>(Bcd(t.second));
  int q = t.quarterHours < 0 ? -t.quarterHours : t.quarterHours;
  out += static_cast<char>(Bcd(q % 80) | (t.quarterHours < 0 ? 0x08 : 0));
  return out;
}

std::string TimestampText(std::string_view o) {
  if (o.size() != 7) return {};
  uint8_t tz = static_cast<uint8_t>(o[6]);
  int quarters = FromBcd(static_cast<uint8_t>(tz & 0xF7));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d,%02d:%02d:%02d%c%02d", FromBcd(static_cast<uint8_t>(o[0])) % 100,
                FromBcd(static_cast<uint8_t>(o[1])) % 100, FromBcd(static_cast<uint8_t>(o[2])) % 100,
                FromBcd(static_cast<uint8_t>(o[3])) % 100, FromBcd(static_cast<uint8_t>(o[4])) % 100,
                FromBcd(static_cast<uint8_t>(o[5])) % 100, (tz & 0x08) ? '-' : '+', quarters % 100);
  return buf;
}

std::string BuildDeliver(const std::string& serviceCentre, const std::string& sender, std::u16string_view text,
                         const MessageTime& time) {
  uint8_t dcs;
  int udl;
  std::string ud = UserData(text, dcs, udl);
  std::string pdu = EncodeServiceCentre(serviceCentre);
  pdu += '\x04';  // SMS-DELIVER, no more messages to send
  pdu += EncodeAddress(sender, 0);
  pdu += '\0';
  pdu += static_cast<char>(dcs);
  pdu += EncodeTimestamp(time);
  pdu += static_cast<char>(udl);
  pdu += ud;
  return pdu;
}

std::string BuildSubmit(const std::string& serviceCentre, const std::string& destination, int type,
                        std::u16string_view text, int reference) {
  uint8_t dcs;
  int udl;
  std::string ud = UserData(text, dcs, udl);
  std::string pdu = EncodeServiceCentre(serviceCentre);
  pdu += '\x11';  // SMS-SUBMIT, relative validity period
  pdu += static_cast<char>(reference & 0xFF);
  pdu += EncodeAddress(destination, type);
  pdu += '\0';
  pdu += static_cast<char>(dcs);
  pdu += '\xA7';  // one day
  pdu += static_cast<char>(udl);
  pdu += ud;
  return pdu;
}

std::string BuildStatusReport(const std::string& serviceCentre, int reference, const std::string& recipient,
                              int recipientType, const MessageTime& sent, const MessageTime& done, int status) {
  std::string pdu = EncodeServiceCentre(serviceCentre);
  pdu += '\x06';  // SMS-STATUS-REPORT, status report qualifier: submit
  pdu += static_cast<char>(reference & 0xFF);
  pdu += EncodeAddress(recipient, recipientType);
  pdu += EncodeTimestamp(sent);
  pdu += EncodeTimestamp(done);
  pdu += static_cast<char>(status & 0xFF);
  return pdu;
}

}  // namespace phonesim
