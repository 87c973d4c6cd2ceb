#pragma once
// SMS TPDUs of GSM 03.40: the decoder (SMS-DELIVER, SMS-SUBMIT,
// SMS-STATUS-REPORT into an SmsRecord) and the SMS-SUBMIT encoder, with the
// semi-octet numbers, time stamps and 7-bit packing they are built of. Pure
// functions; every length in a PDU is checked against the bytes there are.
#include <cstddef>
#include <cstdint>

#include "driverapi/DriverTypes.h"

// Largest PDU the encoder produces (service-centre part included).
inline constexpr size_t kMaxPduBytes = 200;

// True when text is a number the phone can dial or address: an optional "+"
// first, then at least one of the characters in allowed (digits are always
// allowed) and nothing else; at most maxDigits of them.
bool IsDialString(const char* text, const char* allowed, size_t maxDigits = 40);

// Type of address (145 for "+...", else 129) and the digits two an octet,
// low half first. Returns the bytes written, or -1 for a number that is not
// a dial string of "0-9*#" or does not fit.
int EncodeAddress(const char* number, uint8_t* out, size_t outSize);
// Address bytes from the type of address on, `digits` semi-octets of them;
// avail bounds what may be read. Writes a terminated text (cut to outSize - 1;
// "+" first for an international number, whatever its plan; an alphanumeric
// address is unpacked from its septets, escape pairs included, to UTF-8). Returns
// the bytes consumed, or -1 when the address runs past avail.
int DecodeAddress(const uint8_t* address, size_t avail, int digits, char* out, size_t outSize);
// The service-centre part of a PDU as a phone lists it (length octet in
// octets, type, digits) into a terminated number ("+" first when
// international). Returns the octets of the part, length octet included, or
// -1 when it runs past avail or is longer than an address can be.
int DecodeServiceCentre(const uint8_t* pdu, size_t avail, char* out, size_t outSize);
// Seven semi-octet pairs. False, with the stamp zeroed, when a digit is not
// decimal or a field is out of its range. The zone goes into the stamp in
// whole hours (towards zero) and into *zoneQuarters when given.
bool DecodeTimeStamp(const uint8_t* octets /* 7 */, SmsTimeStamp& stamp, int* zoneQuarters = nullptr);

// GSM 03.38 data coding scheme: alphabet 0 GSM 7-bit, 1 8-bit data, 2 UCS-2;
// class as SmsRecord keeps it (-1 none, 0..3, 9 for 8-bit class 0 of 0xF4);
// reserved: a reserved coding, whose alphabet is a guess.
struct DataCoding {
  int alphabet;
  int messageClass;
  bool reserved = false;
};
DataCoding ReadDataCodingScheme(uint8_t dcs);
// GSM 03.40 relative validity period for record.validity minutes.
uint8_t ValidityPeriodCode(const SmsRecord& record);

// Packs count septets, low bit first, after fill (0..6) zero bits. Returns
// the bytes written (never more than outSize).
size_t PackSeptets(int fill, const uint8_t* codes, size_t count, uint8_t* out, size_t outSize);
// The reverse: at most septets codes from avail packed bytes. Returns the
// codes written.
size_t UnpackSeptets(int fill, size_t avail, size_t septets, const uint8_t* packed, uint8_t* out,
                     size_t outSize);

// Copies big-endian UCS-2 bytes into the text in host order (cut to fit),
// sets the UCS-2 flag and clears has-UDH and 8-bit.
void StoreUcs2Body(const uint8_t* bytes, size_t count, SmsRecord& record);

// TPDU without the service-centre address. False for a PDU that is not a
// well-formed DELIVER, SUBMIT or STATUS-REPORT; the fields filled before the
// fault stay. The user data is read by its length. A 7-bit text is read
// with the national tables its header's shift elements name; one with a
// character beyond Latin-1 is kept as UTF-16 when it has national tables and
// fits that form, else as GSM codes with kSmsGsmCodesMark (and the tables,
// SMSF_NATIONAL); other 7-bit texts as Latin-1. A header longer than the
// record's field keeps its concatenation and shift elements first.
bool DecodePdu(const uint8_t* pdu, size_t length, SmsRecord& record);
// A PDU as the phone lists it: the service-centre part, which goes into the
// record's settings, then the TPDU (DecodePdu).
bool DecodePduWithServiceCentre(const uint8_t* pdu, size_t length, SmsRecord& record);
// A PDU that did not decode kept in the record as the phone gave it: the
// line's octets (or its characters when it is not hex) as the text, cut to
// the field, with SMSF_UNDECODABLE; what the decoder read before the fault
// (the other party, the time stamp) stays.
void StoreUndecodable(const char* line, size_t length, SmsRecord& record);

// SMS-SUBMIT of the record, service-centre part first. Returns the total
// length and sets *tpduLength (without the service-centre part); -1 when the
// record cannot be sent as it stands (destination or service centre not a
// number, user data too long).
int EncodeSubmitPdu(const SmsRecord& record, uint8_t* out, size_t outSize, int* tpduLength);
