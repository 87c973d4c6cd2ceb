// The answer forms of the status and message-service commands, read by
// their pure functions. Each row names where the form comes from: the
// standard's own form, or the simulated phone's quirk that gives a family
// of phones' form.
#include <gtest/gtest.h>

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

}  // namespace
