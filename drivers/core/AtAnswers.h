#pragma once
// The answer forms of the phone's status and message-service commands, each
// read by a pure function from the text after the answer's "name:" to a
// record, or nothing when the line is not of that form. The engine keeps the
// waiting and the link; what a line says is decided here, and tested by
// tables of the forms phones send.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "drivers/core/SmsPdu.h"

// "+CPBR: (<first>-<last>),<nlength>,<tlength>" of the test command: the
// locations and, when named, the longest number and name.
struct PhonebookRange {
  int first = 0;
  int last = 0;
  std::optional<int> maxNumberLength;
  std::optional<int> maxNameLength;
};
std::optional<PhonebookRange> ParseCpbrRange(std::string_view text);

// "+CPBS: "<storage>"[,<used>,<total>]": the counts, when the phone gives them.
struct PhonebookUse {
  int used = 0;
  int total = 0;
};
std::optional<PhonebookUse> ParseCpbs(std::string_view text);

// The header of a message read (+CMGR) or listed (+CMGL, after its index):
// the state (0 received unread, 1 received read, 2 stored unsent, 3 stored
// sent) and in PDU mode the TPDU's octets (0 when the header names none),
// in text mode the other party.
struct MessageHeader {
  int index = 0;  // +CMGL only
  int state = 0;
  size_t pduLength = 0;
  std::string otherParty;
};
MessageHeader ParseCmgr(std::string_view text, bool textMode);
MessageHeader ParseCmgl(std::string_view text, bool textMode);

// The data line after a +CMGR or +CMGL header: hex of the service-centre
// address (its length octet first) and the TPDU, or with the phone in text
// mode the hex of the body's UCS2 units. Nothing when the line is not such
// hex (odd digits, a non-hex byte, longer than a message, no TPDU after the
// address).
struct PduLine {
  std::array<uint8_t, kMaxPduBytes * 2> bytes{};
  size_t length = 0;      // bytes used
  size_t tpduOffset = 0;  // where the TPDU begins (PDU mode)
  // The TPDU is as long as the header's <length> said, or the header named
  // none. Phones differ from it (some count the address too): the line
  // decides.
  bool lengthAgrees = true;
};
std::optional<PduLine> ParsePduLine(std::string_view line, bool textMode, size_t headerLength);
// The line's hex without the closing quote or blanks some phones add (none
// named; 27.005 ends the PDU with the line).
std::string_view PduLineHex(std::string_view line);

// "+CSCS: "<chset>"" of the read command: the set the phone is in, at most
// 15 characters; nothing when it names none in quotes. (The test command's
// list is PhonebookText.h's ParseCharsetList.)
std::optional<std::string> ParseCscsRead(std::string_view text);

// "+CSQ: <rssi>,<ber>": the signal strength (0-31, 99 not known).
std::optional<int> ParseCsq(std::string_view text);

// "+CREG: 2,<stat>,"<lac>","<ci>"": location area and cell, only in the
// location form (n = 2) of the read command.
struct CregLocation {
  std::string areaCode;
  std::string cellId;
};
std::optional<CregLocation> ParseCreg(std::string_view text);

// "+COPS: <mode>,<format>,<oper>": the operator as "MCC MNC" ("262 01"),
// from the numeric format; nothing without a third field.
std::optional<std::string> ParseCops(std::string_view text);

// "+CSCA: "<sca>",<tosca>": the service centre, "+" first for type 145.
std::optional<std::string> ParseCsca(std::string_view text);

// "+CPMS: <used>,<total>,...": the first store's used count.
std::optional<int> ParseCpms(std::string_view text);

// "+CMTI: "<mem>",<index>": where a new message was stored.
struct NewMessage {
  std::string store;
  int index = 0;
};
std::optional<NewMessage> ParseCmti(std::string_view text);

// "+CLIP: "<number>",<type>,...": the caller's number (empty when
// withheld), "+" first for type 145.
std::optional<std::string> ParseClip(std::string_view text);

// "^SBNR: "<type>",<index>,<block>,<count>": the header before each hex
// block of a numbered object of the binary transfer ("bmp" pictures, "mid"
// ring tones; Siemens S35i, S45, ME45 and their kin). Nothing without the
// block and the count.
struct ObjectBlockHeader {
  std::string type;  // at most 15 characters
  int index = 0;
  int block = 0;
  int count = 0;
};
std::optional<ObjectBlockHeader> ParseSbnrHeader(std::string_view text);

// The block's data line: at most kSbnrBlockBytes as hex pairs, nothing
// else; every block but the last is full. Nothing when it is not so.
inline constexpr size_t kSbnrBlockBytes = 176;
struct ObjectBlock {
  std::array<uint8_t, kSbnrBlockBytes> bytes{};
  size_t length = 0;
};
std::optional<ObjectBlock> ParseSbnrBlock(std::string_view line, bool lastBlock);
