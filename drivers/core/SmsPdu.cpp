#include "drivers/core/SmsPdu.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/HexText.h"

namespace {

const char kSemiOctets[] = "0123456789*#abc";

int Bcd(uint8_t octet) { return (octet & 0x0F) * 10 + (octet >> 4); }

int SemiOctetValue(char c) {
  for (int i = 0; i < 12; ++i)  // "abc" are never written
    if (kSemiOctets[i] == c) return i;
  return -1;
}

struct Cursor {
  const uint8_t* p;
  size_t len;
  size_t pos = 0;
  bool has(size_t n) const { return pos + n <= len; }
  size_t left() const { return len - pos; }
};

}  // namespace

bool IsDialString(const char* text, const char* allowed, size_t maxDigits) {
  if (!text) return false;
  if (*text == '+') ++text;
  size_t n = 0;
  for (; *text; ++text, ++n) {
    bool ok = (*text >= '0' && *text <= '9') || (*text && std::strchr(allowed, *text));
    if (!ok || n >= maxDigits) return false;
  }
  return n > 0;
}

int EncodeAddress(const char* number, uint8_t* out, size_t outSize) {
  if (!IsDialString(number, "*#", 20)) return -1;
  bool international = number[0] == '+';
  const char* digits = number + (international ? 1 : 0);
  size_t count = std::strlen(digits);
  size_t need = 1 + (count + 1) / 2;
  if (need > outSize) return -1;
  out[0] = international ? 145 : 129;
  for (size_t i = 0; i < count; i += 2) {
    int lo = SemiOctetValue(digits[i]);
    int hi = i + 1 < count ? SemiOctetValue(digits[i + 1]) : 15;
    out[1 + i / 2] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return static_cast<int>(need);
}

int DecodeAddress(const uint8_t* address, size_t avail, int digits, char* out, size_t outSize) {
  if (outSize == 0 || digits < 0) return -1;
  out[0] = 0;
  size_t octets = (static_cast<size_t>(digits) + 1) / 2;
  if (avail < 1 + octets) return -1;
  uint8_t type = address[0];
  size_t n = 0;
  if ((type & 0x70) == 0x50) {
    // Alphanumeric sender: GSM septets packed into the semi-octets, which
    // the length counts; the bits after the last septet are no character.
    // Escape pairs are characters of the extension table ("[Bank]"). The
    // field is UTF-8, as the message page reads it; a character is never cut.
    uint8_t codes[16];
    size_t septets = static_cast<size_t>(digits) * 4 / 7;
    size_t count = UnpackSeptets(0, octets, septets, address + 1, codes, sizeof codes);
    char16_t units[17];
    int chars = GsmToUcs2(codes, static_cast<int>(count), units, std::size(units));
    for (int i = 0; i < chars; ++i) {
      const unsigned u = units[i];
      const size_t size = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
      if (n + size >= outSize) break;
      if (size == 1) {
        out[n++] = static_cast<char>(u);
      } else if (size == 2) {
        out[n++] = static_cast<char>(0xC0 | u >> 6);
        out[n++] = static_cast<char>(0x80 | (u & 0x3F));
      } else {
        out[n++] = static_cast<char>(0xE0 | u >> 12);
        out[n++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out[n++] = static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    out[n] = 0;
    return static_cast<int>(1 + octets);
  }
  // International by the type of number alone, whatever the numbering plan.
  if ((type & 0x70) == 0x10 && n + 1 < outSize) out[n++] = '+';
  for (int i = 0; i < digits && n + 1 < outSize; ++i) {
    uint8_t octet = address[1 + i / 2];
    int v = (i % 2 == 0) ? (octet & 0x0F) : (octet >> 4);
    if (v == 15) break;
    out[n++] = kSemiOctets[v];
  }
  out[n] = 0;
  return static_cast<int>(1 + octets);
}

int DecodeServiceCentre(const uint8_t* pdu, size_t avail, char* out, size_t outSize) {
  if (outSize == 0) return -1;
  out[0] = 0;
  if (avail < 1) return -1;
  size_t octets = pdu[0];
  if (octets == 0) return 1;  // none given
  if (octets > 11 || avail < 1 + octets) return -1;
  // The length counts octets: every semi-octet of them, the pad ends it.
  if (DecodeAddress(pdu + 1, octets, static_cast<int>((octets - 1) * 2), out, outSize) < 0) return -1;
  return static_cast<int>(1 + octets);
}

bool DecodeTimeStamp(const uint8_t* o, SmsTimeStamp& s, int* zoneQuarters) {
  int v[6];
  bool ok = true;
  for (int i = 0; i < 6; ++i) {
    ok = ok && (o[i] & 0x0F) <= 9 && (o[i] >> 4) <= 9;
    v[i] = Bcd(o[i]);
  }
  // The zone's tens digit has only three bits, the fourth being the sign.
  int tens = o[6] & 0x07, units = o[6] >> 4;
  ok = ok && units <= 9 && v[1] >= 1 && v[1] <= 12 && v[2] >= 1 && v[2] <= 31 && v[3] <= 23 && v[4] <= 59 &&
       v[5] <= 59;
  if (!ok) {
    s = SmsTimeStamp{};
    if (zoneQuarters) *zoneQuarters = 0;
    return false;
  }
  s.year = v[0];
  s.month = v[1];
  s.day = v[2];
  s.hour = v[3];
  s.minute = v[4];
  s.second = v[5];
  int quarters = tens * 10 + units;
  if (o[6] & 0x08) quarters = -quarters;
  s.timeZone = quarters / 4;  // C++ division truncates towards zero
  if (zoneQuarters) *zoneQuarters = quarters;
  return true;
}

DataCoding ReadDataCodingScheme(uint8_t dcs) {
  switch (dcs >> 4) {
    case 0x0: case 0x1: case 0x2: case 0x3:   // general data coding
    case 0x4: case 0x5: case 0x6: case 0x7: {  // the same, marked for automatic deletion
      int cls = (dcs & 0x10) ? dcs & 0x03 : -1;
      if (dcs & 0x20) return {1, cls};  // compressed: kept as octets, there is no decompressor
      int a = (dcs >> 2) & 3;
      if (a == 3) return {0, cls, true};  // the reserved alphabet counts as the default one
      return {a, cls};
    }
    case 0xC: case 0xD: return {0, -1};  // message waiting, discard or store
    case 0xE: return {2, -1};            // message waiting, UCS-2
    case 0xF: {
      bool reserved = (dcs & 0x08) != 0;
      if (!(dcs & 0x04)) return {0, dcs & 0x03, reserved};
      return {1, (dcs & 0x03) == 0 ? 9 : dcs & 0x03, reserved};
    }
    default: return {0, -1, true};  // reserved coding groups are read as the default alphabet
  }
}

uint8_t ValidityPeriodCode(const SmsRecord& r) {
  int m = r.validity;
  if (m < 5) return 255;
  if (m <= 720) return static_cast<uint8_t>(m / 5 - 1);
  if (m <= 1440) return static_cast<uint8_t>((m - 720) / 30 + 143);
  if (m <= 43200) return static_cast<uint8_t>(m / 1440 + 166);
  if (m <= 635040) return static_cast<uint8_t>(m / 10080 + 192);
  return 255;
}

size_t PackSeptets(int fill, const uint8_t* codes, size_t count, uint8_t* out, size_t outSize) {
  size_t bits = static_cast<size_t>(fill) + count * 7;
  size_t bytes = (bits + 7) / 8;
  if (bytes > outSize) return 0;
  std::memset(out, 0, bytes);
  size_t bit = static_cast<size_t>(fill);
  for (size_t i = 0; i < count; ++i, bit += 7) {
    unsigned v = static_cast<unsigned>(codes[i] & 0x7F) << (bit % 8);
    out[bit / 8] |= static_cast<uint8_t>(v);
    if ((bit % 8) > 1) out[bit / 8 + 1] |= static_cast<uint8_t>(v >> 8);
  }
  return bytes;
}

size_t UnpackSeptets(int fill, size_t avail, size_t septets, const uint8_t* packed, uint8_t* out,
                     size_t outSize) {
  size_t n = 0;
  size_t bit = static_cast<size_t>(fill);
  while (n < septets && n < outSize && bit + 7 <= avail * 8) {
    unsigned v = packed[bit / 8] >> (bit % 8);
    if ((bit % 8) > 1) v |= static_cast<unsigned>(packed[bit / 8 + 1]) << (8 - bit % 8);
    out[n++] = static_cast<uint8_t>(v & 0x7F);
    bit += 7;
  }
  return n;
}

void StoreUcs2Body(const uint8_t* bytes, size_t count, SmsRecord& r) {
  if (count > kSmsTextMax) count = kSmsTextMax;
  count &= ~static_cast<size_t>(1);
  r.hasUdh = 0;
  r.eightBit = 0;
  std::memcpy(r.text, bytes, count);
  SwapBytes(r.text, count);
  r.text[count] = r.text[count + 1] = 0;
  r.ucs2 = 1;
}

namespace {

constexpr uint8_t kSingleShiftElement = 0x24, kLockingShiftElement = 0x25;

// The national tables the header's shift elements name (the last of each
// counts, as for any repeated element).
GsmTables ShiftTablesOf(const uint8_t* header, size_t length) {
  GsmTables tables;
  for (size_t i = 0; i + 2 <= length;) {
    const size_t len = header[i + 1];
    if (i + 2 + len > length) break;
    if (len == 1 && header[i] == kSingleShiftElement) tables.single = header[i + 2];
    if (len == 1 && header[i] == kLockingShiftElement) tables.locking = header[i + 2];
    i += 2 + len;
  }
  return tables;
}

// The header into the record's field. One longer than the field keeps the
// elements that say how the message goes together first (concatenation,
// then the shifts, then the rest in order) as far as whole elements fit.
void KeepHeader(const uint8_t* ud, size_t L, SmsRecord& r) {
  std::memset(r.udh, 0, sizeof r.udh);
  if (L + 1 <= kSmsUdhBytes) {
    std::memcpy(r.udh, ud, L + 1);
    return;
  }
  const uint8_t* header = ud + 1;
  size_t kept = 1;
  auto take = [&](auto wanted) {
    for (size_t i = 0; i + 2 <= L;) {
      const size_t size = 2 + size_t{header[i + 1]};
      if (i + size > L) break;
      if (wanted(header[i]) && kept + size <= kSmsUdhBytes) {
        std::memcpy(r.udh + kept, header + i, size);
        kept += size;
      }
      i += size;
    }
  };
  auto concatenation = [](uint8_t iei) { return iei == 0x00 || iei == 0x08; };
  auto shift = [](uint8_t iei) { return iei == kSingleShiftElement || iei == kLockingShiftElement; };
  take(concatenation);
  take(shift);
  take([&](uint8_t iei) { return !concatenation(iei) && !shift(iei); });
  r.udh[0] = static_cast<uint8_t>(kept - 1);
}

// The user data of a decoded PDU into the record.
bool DecodeUserData(Cursor& c, DataCoding coding, bool udhi, SmsRecord& r) {
  if (!c.has(1)) return false;
  const int alphabet = coding.alphabet;
  int udl = c.p[c.pos++];
  if (udl > 160) return false;
  const uint8_t* ud = c.p + c.pos;
  size_t avail = c.left();
  // The octets the user data occupies must be there; what follows them is
  // no part of the message (networks send such PDUs). A reserved coding is
  // only a guess, so there octets left over mean the guess is wrong (read
  // as 7-bit text they would make garbage).
  size_t octets = alphabet == 0 ? (static_cast<size_t>(udl) * 7 + 7) / 8 : static_cast<size_t>(udl);
  if (octets > avail || (coding.reserved && octets != avail)) return false;
  int fill = 0;
  int textLength = udl;
  size_t skip = 0;  // octets of header
  if (udhi && udl > 0) {
    size_t L = ud[0];
    if (L + 1 > octets) return false;
    KeepHeader(ud, L, r);
    r.hasUdh = 1;
    skip = L + 1;
    if (alphabet == 0) {
      size_t bits = (L + 1) * 8;
      if (bits % 7) {
        fill = static_cast<int>(7 - bits % 7);
        textLength = udl - static_cast<int>(bits / 7) - 1;
      } else {
        textLength = udl - static_cast<int>(bits / 7);
      }
    } else {
      textLength = udl - static_cast<int>(L + 1);
    }
  }
  if (textLength < 0) return false;
  if (alphabet == 2 || alphabet == 1) {
    const uint8_t* body = ud + skip;
    size_t count = static_cast<size_t>(textLength);
    if (alphabet == 2) {
      StoreUcs2Body(body, count, r);
      if (udhi) r.hasUdh = 1;  // StoreUcs2Body clears it
      textLength = static_cast<int>(count > kSmsTextMax ? kSmsTextMax : count) & ~1;
    } else {
      if (count > kSmsTextMax) count = kSmsTextMax;
      std::memcpy(r.text, body, count);
      r.eightBit = 1;
      textLength = static_cast<int>(count);
    }
  } else {
    uint8_t codes[160];
    // The text starts on the septet boundary after the header and its fill bits.
    size_t septets = UnpackSeptets(fill, octets - skip, static_cast<size_t>(textLength), ud + skip,
                                   codes, sizeof codes);
    const GsmTables tables = udhi && udl > 0 ? ShiftTablesOf(ud + 1, skip - 1) : GsmTables{};
    const bool national = tables.locking != 0 || tables.single != 0;
    char16_t units[161];
    int n = GsmToUcs2(codes, static_cast<int>(septets), units, 161, tables);
    bool latin = true;
    for (int i = 0; i < n; ++i)
      if (units[i] > 0xFF) latin = false;
    constexpr int kUtf16Units = static_cast<int>(kSmsTextMax / 2);
    if (latin) {
      for (int i = 0; i < n; ++i) r.text[i] = static_cast<uint8_t>(units[i]);
      textLength = n;
    } else if (national && n <= kUtf16Units) {
      // A national letter has no code of the default tables: the text is
      // kept as UTF-16, as a UCS-2 message is.
      for (int i = 0; i < n; ++i) {
        r.text[2 * i] = static_cast<uint8_t>(units[i]);
        r.text[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
      }
      r.ucs2 = 1;
      textLength = 2 * n;
    } else {
      // As UTF-16 only 81 characters would fit the field; its 160 septets
      // always do, marked as GSM codes (with the tables they are read with).
      std::memcpy(r.text, codes, septets);
      r.reserved448[0] = kSmsGsmCodesMark;
      if (national) {
        r.nationalLocking = tables.locking;
        r.nationalSingle = tables.single;
        r.decodedFlags |= SMSF_NATIONAL;
      }
      textLength = static_cast<int>(septets);
    }
  }
  r.text[textLength] = r.text[textLength + 1] = 0;
  r.textLength = textLength;
  return true;
}

// The address at the cursor (digit count first) into the other party's number.
bool DecodeOtherParty(Cursor& c, SmsRecord& r) {
  int digits = c.p[c.pos++];
  int used = DecodeAddress(c.p + c.pos, c.left(), digits, r.otherParty, sizeof r.otherParty);
  if (used < 0) return false;
  c.pos += static_cast<size_t>(used);
  return true;
}

// The coding scheme's class into the record.
DataCoding TakeDataCoding(uint8_t dcs, SmsRecord& r) {
  DataCoding coding = ReadDataCodingScheme(dcs);
  r.messageClass = coding.messageClass;
  return coding;
}

// The service-centre time stamp at the cursor into the record.
void TakeTimeStamp(const uint8_t* octets, SmsRecord& r) {
  int quarters = 0;
  if (DecodeTimeStamp(octets, r.timeStamp, &quarters)) {
    r.timeZoneQuarters = quarters;
    r.decodedFlags |= SMSF_ZONE;
  } else {
    r.decodedFlags |= SMSF_TIME_INVALID;
  }
}

}  // namespace

bool DecodePdu(const uint8_t* pdu, size_t length, SmsRecord& r) {
  r.hasUdh = 0;
  r.ucs2 = 0;
  r.eightBit = 0;
  std::memset(r.text, 0, sizeof r.text);
  r.textLength = 0;
  r.messageClass = -1;
  r.timeZoneQuarters = 0;
  r.reportStatus = 0;
  r.decodedFlags = 0;
  r.nationalLocking = r.nationalSingle = 0;
  if (r.reserved448[0] == kSmsGsmCodesMark) r.reserved448[0] = 0;
  if (!pdu || length < 1) return false;
  Cursor c{pdu, length};
  uint8_t first = pdu[0];
  bool udhi = first & 0x40;
  int type = first & 3;
  c.pos = 1;
  switch (type) {
    case 0: {  // SMS-DELIVER
      if (!c.has(2)) return false;
      if (!DecodeOtherParty(c, r)) return false;
      if (!c.has(2 + 7)) return false;
      ++c.pos;  // protocol identifier
      DataCoding coding = TakeDataCoding(pdu[c.pos++], r);
      TakeTimeStamp(pdu + c.pos, r);
      c.pos += 7;
      return DecodeUserData(c, coding, udhi, r);
    }
    case 1: {  // SMS-SUBMIT
      if (!c.has(3)) return false;
      ++c.pos;  // message reference
      if (!DecodeOtherParty(c, r)) return false;
      if (!c.has(2)) return false;
      ++c.pos;  // protocol identifier
      DataCoding coding = TakeDataCoding(pdu[c.pos++], r);
      static const size_t kValidityOctets[4] = {0, 7, 1, 7};  // none, enhanced, relative, absolute
      size_t vp = kValidityOctets[(first >> 3) & 3];
      if (!c.has(vp)) return false;
      c.pos += vp;
      return DecodeUserData(c, coding, udhi, r);
    }
    case 2: {  // SMS-STATUS-REPORT
      if (!c.has(3)) return false;
      ++c.pos;  // message reference
      if (!DecodeOtherParty(c, r)) return false;
      if (!c.has(7 + 7 + 1)) return false;
      TakeTimeStamp(pdu + c.pos, r);
      c.pos += 7 + 7;  // service-centre time stamp, discharge time
      r.reportStatus = pdu[c.pos++];
      r.decodedFlags |= SMSF_REPORT_STATUS;
      r.received = SMS_STATUS_REPORT;
      // The parameter indicator and what it announces are optional.
      if (!c.has(1)) return true;
      uint8_t pi = pdu[c.pos++];
      if (pi & 0x80) return true;
      if (pi & 0x01) {
        if (!c.has(1)) return false;
        ++c.pos;
      }
      DataCoding coding{0, -1};
      if (pi & 0x02) {
        if (!c.has(1)) return false;
        // The report's own coding, as for any message; its class means nothing here.
        coding = ReadDataCodingScheme(pdu[c.pos++]);
      }
      if (!(pi & 0x04)) return true;
      return DecodeUserData(c, coding, udhi, r);
    }
    default:
      return false;
  }
}

bool DecodePduWithServiceCentre(const uint8_t* pdu, size_t length, SmsRecord& r) {
  char number[kSmscNumberBytes];
  int used = pdu ? DecodeServiceCentre(pdu, length, number, sizeof number) : -1;
  if (used < 0) return false;
  std::memcpy(r.settings.serviceCentre, number, sizeof number);
  return DecodePdu(pdu + used, length - static_cast<size_t>(used), r);
}

void StoreUndecodable(const char* line, size_t length, SmsRecord& r) {
  uint8_t bytes[kSmsTextMax];
  size_t take = std::min(length, kSmsTextMax * 2) & ~static_cast<size_t>(1);
  size_t n = HexToBytes(line, take, bytes, sizeof bytes);
  std::memset(r.text, 0, sizeof r.text);
  r.hasUdh = 0;
  r.ucs2 = 0;
  if (take > 0 && n * 2 == take) {
    std::memcpy(r.text, bytes, n);
    r.eightBit = 1;
    r.textLength = static_cast<int32_t>(n);
  } else {
    size_t count = std::min(length, kSmsTextMax);
    std::memcpy(r.text, line, count);
    r.eightBit = 0;
    r.textLength = static_cast<int32_t>(count);
  }
  r.decodedFlags |= SMSF_UNDECODABLE;
}

int EncodeSubmitPdu(const SmsRecord& r, uint8_t* out, size_t outSize, int* tpduLength) {
  uint8_t buf[kMaxPduBytes];
  size_t n = 0;
  // Service-centre part.
  char smsc[kSmscNumberBytes];
  std::memcpy(smsc, r.settings.serviceCentre, sizeof smsc);
  smsc[sizeof smsc - 1] = 0;
  if (smsc[0]) {
    int len = EncodeAddress(smsc, buf + 1, 12);
    if (len < 0) return -1;
    buf[0] = static_cast<uint8_t>(len);
    n = 1 + static_cast<size_t>(len);
  } else {
    buf[n++] = 0;
  }
  size_t tpduStart = n;
  bool udh = r.hasUdh != 0;
  size_t d = 0;
  if (udh) {
    d = static_cast<size_t>(r.udh[0]) + 1;
    if (d > kSmsUdhBytes) return -1;
  }
  buf[n++] = static_cast<uint8_t>((udh ? 0x51 : 0x11) | (r.statusReport ? 0x20 : 0));
  buf[n++] = 0;  // message reference
  char dest[kSmsNumberBytes];
  std::memcpy(dest, r.destination, sizeof dest);
  dest[sizeof dest - 1] = 0;
  size_t digits = std::strlen(dest) - (dest[0] == '+' ? 1 : 0);
  buf[n++] = static_cast<uint8_t>(digits);
  int len = EncodeAddress(dest, buf + n, 12);
  if (len < 0) return -1;
  n += static_cast<size_t>(len);
  buf[n++] = 0;  // protocol identifier
  uint8_t dcs = r.ucs2 ? 8 : (r.eightBit ? 4 : 0);
  switch (r.messageClass) {
    // UCS-2 keeps the general coding group, which alone can say UCS-2 with a class.
    case 0: dcs |= 0x10; break;
    case 1: case 2: case 3:
      dcs = r.ucs2 ? static_cast<uint8_t>(0x18 | r.messageClass) : static_cast<uint8_t>(dcs | 0xF0 | r.messageClass);
      break;
    case 9: dcs = 0xF4; break;
    default: break;
  }
  buf[n++] = dcs;
  buf[n++] = ValidityPeriodCode(r);
  size_t udlPos = n++;
  if (udh) {
    std::memcpy(buf + n, r.udh, d);
    n += d;
  }
  if (dcs == 0xF4 || (!r.ucs2 && r.eightBit)) {
    size_t count = r.textLength < 0 ? 0 : static_cast<size_t>(r.textLength);
    if (count > kSmsTextMax || d + count > 140) return -1;
    std::memcpy(buf + n, r.text, count);
    n += count;
    buf[udlPos] = static_cast<uint8_t>(d + count);
  } else if (r.ucs2) {
    size_t units = 0;
    while (units * 2 + 1 < kSmsTextMax) {
      char16_t u;
      std::memcpy(&u, r.text + units * 2, 2);
      if (!u) break;
      ++units;
    }
    if (d + units * 2 > 140) return -1;
    for (size_t i = 0; i < units; ++i) {
      char16_t u;
      std::memcpy(&u, r.text + i * 2, 2);
      buf[n++] = static_cast<uint8_t>(u >> 8);
      buf[n++] = static_cast<uint8_t>(u);
    }
    buf[udlPos] = static_cast<uint8_t>(d + units * 2);
  } else {
    size_t count = r.textLength < 0 ? 0 : static_cast<size_t>(r.textLength);
    if (count > kSmsTextMax) return -1;
    size_t h = d * 8 / 7;
    int fill = 0;
    if (d && (d * 8) % 7) {
      ++h;
      fill = static_cast<int>(7 - (d * 8) % 7);
    }
    if (h + count > 160) return -1;
    buf[udlPos] = static_cast<uint8_t>(h + count);
    // The header's last octet shares no bits with the text: the fill bits
    // start a fresh octet region after it.
    n += PackSeptets(fill, r.text, count, buf + n, sizeof buf - n);
  }
  if (n > outSize) return -1;
  std::memcpy(out, buf, n);
  if (tpduLength) *tpduLength = static_cast<int>(n - tpduStart);
  return static_cast<int>(n);
}
