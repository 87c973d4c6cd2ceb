// The answer forms of the status and message-service commands, read by
// their pure functions. Each row names where the form comes from: the
// standard's own form, or the simulated phone's quirk that gives a family
// of phones' form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "drivers/core/AtAnswers.h"

namespace {

TEST(AtAnswers, SignalStrength) {
  const struct {
    const char* from;
    const char* text;
    std::optional<int> rssi;
  } rows[] = {
      {"27.007 form", "21,0", 21},
      {"27.007, not known", "99,99", 99},
      {"a phone that leaves out the bit error rate", "17", 17},
      {"blanks after the colon", "  5,99", 5},
      {"no number", ",99", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(ParseCsq(r.text), r.rssi) << r.from;
}

TEST(AtAnswers, CharacterSetOfTheReadCommand) {
  const struct {
    const char* from;
    const char* text;
    std::optional<std::string> set;
  } rows[] = {
      {"27.007 form", "\"UCS2\"", "UCS2"},
      {"blanks after the colon", "  \"8859-1\"", "8859-1"},
      {"a name longer than any set is cut", "\"ABCDEFGHIJKLMNOPQ\"", "ABCDEFGHIJKLMNO"},
      {"a name without quotes", "GSM", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(ParseCscsRead(r.text), r.set) << r.from;
}

TEST(AtAnswers, RegistrationWithLocation) {
  const struct {
    const char* from;
    const char* text;
    const char* area;  // null: not the location form
    const char* cell;
  } rows[] = {
      {"27.007 location form", "2,1,\"1A2B\",\"00C3D4\"", "1A2B", "00C3D4"},
      {"27.007 location form, roaming", "2,5,\"0100\",\"FFFF\"", "0100", "FFFF"},
      {"the plain form (n = 0)", "0,1", nullptr, nullptr},
      {"the unsolicited form", "1,\"1A2B\",\"00C3D4\"", nullptr, nullptr},
      {"location form without a location (not registered)", "2,0", nullptr, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.from);
    auto where = ParseCreg(r.text);
    ASSERT_EQ(where.has_value(), r.area != nullptr);
    if (!where) continue;
    EXPECT_EQ(where->areaCode, r.area);
    EXPECT_EQ(where->cellId, r.cell);
  }
}

TEST(AtAnswers, OperatorCode) {
  const struct {
    const char* from;
    const char* text;
    std::optional<std::string> code;
  } rows[] = {
      {"27.007 numeric format", "0,2,\"26201\"", "262 01"},
      {"a three-digit network code", "0,2,\"310260\"", "310 260"},
      {"a phone that does not quote it", "0,2,26202", "262 02"},
      {"not registered: mode alone", "0", std::nullopt},
      {"mode and format without an operator", "0,2", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(ParseCops(r.text), r.code) << r.from;
}

TEST(AtAnswers, ServiceCentre) {
  const struct {
    const char* from;
    const char* text;
    std::optional<std::string> number;
  } rows[] = {
      {"27.005 form", "\"+491710760000\",145", "+491710760000"},
      {"quirk csca_answer national_145", "\"491710760000\",145", "+491710760000"},
      {"national type", "\"01710760000\",129", "01710760000"},
      {"quirk csca_answer no_type", "\"+491710760000\"", "+491710760000"},
      {"empty", "", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(ParseCsca(r.text), r.number) << r.from;
}

TEST(AtAnswers, StoresAndNewMessagesAndCallers) {
  EXPECT_EQ(ParseCpms("3,30,3,30,3,30"), 3) << "27.005 form";
  EXPECT_EQ(ParseCpms("\"SM\",3,30"), std::nullopt) << "a store name first is no used count";

  const struct {
    const char* from;
    const char* text;
    const char* store;  // null: no message named
    int index;
  } cmti[] = {
      {"27.005 form", "\"SM\",5", "SM", 5},
      {"the combined store", "\"MT\",12", "MT", 12},
      {"no index", "\"SM\"", "SM", 0},
      {"empty", "", nullptr, 0},
  };
  for (const auto& r : cmti) {
    SCOPED_TRACE(r.from);
    auto m = ParseCmti(r.text);
    ASSERT_EQ(m.has_value(), r.store != nullptr);
    if (!m) continue;
    EXPECT_EQ(m->store, r.store);
    EXPECT_EQ(m->index, r.index);
  }

  const struct {
    const char* from;
    const char* text;
    std::optional<std::string> number;
  } clip[] = {
      {"27.007 form", "\"+491701234567\",145", "+491701234567"},
      {"international type without +", "\"491701234567\",145", "+491701234567"},
      {"with the optional fields", "\"0301234\",129,,,\"Anna\",0", "0301234"},
      {"withheld", "\"\",128", ""},
      {"empty", "", std::nullopt},
  };
  for (const auto& r : clip) EXPECT_EQ(ParseClip(r.text), r.number) << r.from;
}

TEST(AtAnswers, PhonebookRangeAndUse) {
  const struct {
    const char* from;
    const char* text;
    int first, last, number, name;  // -1: not named; first -1: no range
  } ranges[] = {
      {"27.007 form", "(1-250),40,18", 1, 250, 40, 18},
      {"a range without brackets", "1-100,20,14", 1, 100, 20, 14},
      {"lengths not named", "(1-10)", 1, 10, -1, -1},
      {"no range", "", -1, 0, -1, -1},
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.from);
    auto range = ParseCpbrRange(r.text);
    ASSERT_EQ(range.has_value(), r.first >= 0);
    if (!range) continue;
    EXPECT_EQ(range->first, r.first);
    EXPECT_EQ(range->last, r.last);
    EXPECT_EQ(range->maxNumberLength.value_or(-1), r.number);
    EXPECT_EQ(range->maxNameLength.value_or(-1), r.name);
  }
  auto use = ParseCpbs("\"SM\",12,250");
  ASSERT_TRUE(use) << "27.007 form with counts";
  EXPECT_EQ(use->used, 12);
  EXPECT_EQ(use->total, 250);
  EXPECT_FALSE(ParseCpbs("\"SM\"")) << "a phone that gives the storage alone";
  EXPECT_FALSE(ParseCpbs("\"SM\",12")) << "a count without its total";
}

TEST(AtAnswers, MessageHeaders) {
  const struct {
    const char* from;
    const char* text;
    bool textMode;
    int index, state;
    size_t pduLength;
    const char* otherParty;
  } cmgl[] = {
      {"27.005 PDU form", "3,1,,24", false, 3, 1, 24, ""},
      {"PDU form with an alpha", "4,0,\"Anna, home\",31", false, 4, 0, 31, ""},
      {"a header without its length", "5,1", false, 5, 1, 0, ""},
      {"27.005 text form", "1,\"REC READ\",\"+4917\",,\"24/01/05,10:00:00+04\"", true, 1, 1, 0, "+4917"},
      {"text form, stored unsent", "2,\"STO UNSENT\",\"+4930\",,", true, 2, 2, 0, "+4930"},
  };
  for (const auto& r : cmgl) {
    SCOPED_TRACE(r.from);
    MessageHeader h = ParseCmgl(r.text, r.textMode);
    EXPECT_EQ(h.index, r.index);
    EXPECT_EQ(h.state, r.state);
    EXPECT_EQ(h.pduLength, r.pduLength);
    EXPECT_EQ(h.otherParty, r.otherParty);
  }
  const struct {
    const char* from;
    const char* text;
    bool textMode;
    int state;
    size_t pduLength;
    const char* otherParty;
  } cmgr[] = {
      {"27.005 PDU form", "0,,24", false, 0, 24, ""},
      {"quirk cmgr_header no_alpha", "1,24", false, 1, 24, ""},
      {"quirk cmgr_header alpha_extra_comma", "1,\"x\",,24", false, 1, 24, ""},
      {"quirk cmgr_header bare", "1", false, 1, 0, ""},
      {"Siemens MC35, an empty location (as gammu reads it)", "0,,0", false, 0, 0, ""},
      {"27.005 text form", "\"REC UNREAD\",\"+4989\",,\"24/01/05,10:00:00+04\"", true, 0, 0, "+4989"},
  };
  for (const auto& r : cmgr) {
    SCOPED_TRACE(r.from);
    MessageHeader h = ParseCmgr(r.text, r.textMode);
    EXPECT_EQ(h.state, r.state);
    EXPECT_EQ(h.pduLength, r.pduLength);
    EXPECT_EQ(h.otherParty, r.otherParty);
  }
}

// A message from sipgate's gateway as a Nokia 6310i stores it: address
// 07 91 ..., then 27 octets of TPDU.
constexpr const char* kWithAddress = "0791447758100650040DD0F334FC1CA6970100008080312170224008D4F29CDE0EA7D9";
// One without an address (00), as phones list what they stored themselves.
constexpr const char* kNoAddress = "00040DD0D432BBBC7EB70100005210521150404002E834";

TEST(AtAnswers, PduLines) {
  const std::string withAddress(kWithAddress);
  const struct {
    const char* from;
    std::string line;
    size_t headerLength;
    size_t bytes;  // 0: refused
    size_t tpduOffset;
    bool agrees;
  } rows[] = {
      {"27.005 form", withAddress, 27, 35, 8, true},
      {"27.005 form without an address", kNoAddress, 22, 23, 1, true},
      {"a header that names no length (quirk cmgr_header bare)", withAddress, 0, 35, 8, true},
      {"a length that counts otherwise (quirk cmgr_length_offset)", withAddress, 30, 35, 8, false},
      {"hex closed with a quote (quirk pdu_trailer)", withAddress + "\"", 27, 35, 8, true},
      {"hex closed with a blank (quirk pdu_trailer)", withAddress + " ", 27, 35, 8, true},
      {"odd digits", withAddress.substr(0, 69), 27, 0, 0, false},
      {"a byte that is not hex", withAddress.substr(0, 20) + "G1" + withAddress.substr(22), 27, 0, 0, false},
      {"an address longer than the line", "0F9144775810", 0, 0, 0, false},
      {"the address alone", "0791447758100650", 0, 0, 0, false},
      {"longer than any message", std::string(2 * 2 * kMaxPduBytes + 2, '0'), 0, 0, 0, false},
      {"empty", "", 0, 0, 0, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.from);
    auto pdu = ParsePduLine(r.line, false, r.headerLength);
    ASSERT_EQ(pdu.has_value(), r.bytes != 0);
    if (!pdu) continue;
    EXPECT_EQ(pdu->length, r.bytes);
    EXPECT_EQ(pdu->tpduOffset, r.tpduOffset);
    EXPECT_EQ(pdu->lengthAgrees, r.agrees);
    EXPECT_EQ(pdu->bytes[0], r.tpduOffset - 1);
  }

  // A phone that refused PDU mode lists the body as hex of its UCS2 units.
  auto body = ParsePduLine("00480069\"", true, 0);
  ASSERT_TRUE(body) << "27.005 text form with a UCS2 body, closed with a quote";
  ASSERT_EQ(body->length, 4u);
  EXPECT_EQ(body->bytes[1], 0x48);
  EXPECT_EQ(body->bytes[3], 0x69);
  EXPECT_FALSE(ParsePduLine("0048006", true, 0)) << "odd digits";
  EXPECT_FALSE(ParsePduLine("0048X069", true, 0)) << "a byte that is not hex";
  EXPECT_EQ(PduLineHex("ABCD\" "), "ABCD");
}

TEST(AtAnswers, ObjectBlockHeaders) {
  const struct {
    const char* from;
    const char* text;
    const char* type;  // null: refused
    int index, block, count;
  } rows[] = {
      {"Siemens S45 (model 105): a picture in one block", "\"bmp\",2,1,1", "bmp", 2, 1, 1},
      {"Siemens S35i (model 101): block 2 of a ring tone of 3", "\"mid\",0,2,3", "mid", 0, 2, 3},
      {"blanks after the colon", "  \"bmp\",1,1,4", "bmp", 1, 1, 4},
      {"a type longer than any the phones use is cut", "\"abcdefghijklmnopq\",1,1,1", "abcdefghijklmno", 1, 1, 1},
      {"no block count", "\"bmp\",2,1", nullptr, 0, 0, 0},
      {"the index alone", "\"bmp\",2", nullptr, 0, 0, 0},
      {"the test command's answer", "(\"bmp\",(0-3)),(\"mid\",(0-3))", nullptr, 0, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.from);
    auto h = ParseSbnrHeader(r.text);
    ASSERT_EQ(h.has_value(), r.type != nullptr);
    if (!h) continue;
    EXPECT_EQ(h->type, r.type);
    EXPECT_EQ(h->index, r.index);
    EXPECT_EQ(h->block, r.block);
    EXPECT_EQ(h->count, r.count);
  }

  const std::string full(2 * kSbnrBlockBytes, 'A');
  const struct {
    const char* from;
    std::string line;
    bool last;
    size_t bytes;  // SIZE_MAX: refused
  } blocks[] = {
      {"a full block before the last", full, false, kSbnrBlockBytes},
      {"a short last block", "424D", true, 2},
      {"a full last block", full, true, kSbnrBlockBytes},
      {"an empty last block (an empty object)", "", true, 0},
      {"a short block before the last", "424D", false, SIZE_MAX},
      {"longer than a block", full + "AB", true, SIZE_MAX},
      {"odd digits", "ABC", true, SIZE_MAX},
      {"not hex", "ZZ", true, SIZE_MAX},
  };
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.from);
    auto block = ParseSbnrBlock(b.line, b.last);
    ASSERT_EQ(block.has_value(), b.bytes != SIZE_MAX);
    if (block) EXPECT_EQ(block->length, b.bytes);
  }
}

}  // namespace
