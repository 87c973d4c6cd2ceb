#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "drivers/core/GsmAlphabet.h"
#include "drivers/core/HexText.h"
#include "drivers/core/SmsPdu.h"
#include "platform/core/Text.h"
#include "tests/support/TestSupport.h"

namespace {

using nlohmann::json;

std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out(hex.size() / 2);
  out.resize(HexToBytes(hex.data(), hex.size(), out.data(), out.size()));
  return out;
}

std::string Hex(const uint8_t* p, size_t n) {
  std::string s(n * 2 + 1, '\0');
  s.resize(TextToHex(p, n, s.data(), s.size()));
  return s;
}

// Decodes a PDU as a phone lists it, service-centre part first.
bool DecodeWithSmsc(const std::string& hex, SmsRecord& r) {
  std::vector<uint8_t> b = Bytes(hex);
  return DecodePduWithServiceCentre(b.data(), b.size(), r);
}

std::u16string Text16(const SmsRecord& r) {
  std::u16string s;
  if (r.ucs2) {
    for (int i = 0; i + 1 < r.textLength; i += 2) {
      char16_t u;
      std::memcpy(&u, r.text + i, 2);
      s.push_back(u);
    }
  } else if (r.reserved448[0] == kSmsGsmCodesMark) {
    char16_t units[kSmsTextBytes];
    GsmTables tables;
    if (r.decodedFlags & SMSF_NATIONAL) tables = {r.nationalLocking, r.nationalSingle};
    int n = GsmToUcs2(r.text, r.textLength, units, kSmsTextBytes, tables);
    s.assign(units, static_cast<size_t>(n));
  } else {
    for (int i = 0; i < r.textLength; ++i) s.push_back(r.text[i]);
  }
  return s;
}

json Gammu(const json& request) {
  std::string out;
  std::string arg = request.dump();
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  int rc = testsupport::RunCommand(
      "/usr/bin/python3 " + (testsupport::SourceDir() / "tests/drivers/core/gammu_pdu.py").string() + " " + quoted,
      &out);
  EXPECT_EQ(rc, 0) << out;
  return json::parse(out);
}

// python-gammu's reading of each PDU (service-centre part first), in one peer run.
json GammuDecode(const std::vector<std::string>& pdus) {
  json requests = json::array();
  for (const auto& hex : pdus) requests.push_back({{"op", "decode"}, {"hex", hex}});
  json answers = Gammu(requests);
  EXPECT_EQ(answers.size(), pdus.size());
  return answers;
}

TEST(SmsPdu, ValidityPeriodCodes) {
  const struct {
    int minutes, code;
  } cases[] = {{0, 255}, {4, 255}, {5, 0}, {720, 143}, {1440, 167}, {4320, 169},
               {10080, 173}, {43200, 196}, {635040, 255}, {1000000, 255}};
  for (const auto& c : cases) {
    SmsRecord r{};
    r.validity = c.minutes;
    EXPECT_EQ(ValidityPeriodCode(r), c.code) << c.minutes;
  }
}

TEST(SmsPdu, AddressesAndTimeStamps) {
  uint8_t out[12];
  ASSERT_EQ(EncodeAddress("+8613", out, sizeof out), 3);
  EXPECT_EQ(Hex(out, 3), "916831");
  ASSERT_EQ(EncodeAddress("86133", out, sizeof out), 4);
  EXPECT_EQ(Hex(out, 4), "816831F3");
  EXPECT_EQ(EncodeAddress("12a", out, sizeof out), -1);
  EXPECT_EQ(EncodeAddress("1\r", out, sizeof out), -1);

  char number[41];
  const uint8_t intl[] = {0x91, 0x68, 0x31, 0xF3};
  EXPECT_EQ(DecodeAddress(intl, sizeof intl, 5, number, sizeof number), 4);
  EXPECT_STREQ(number, "+86133");
  EXPECT_EQ(DecodeAddress(intl, 2, 5, number, sizeof number), -1);  // runs past the PDU
  const uint8_t alnum[] = {0xD0, 0xCB, 0x30, 0xBB, 0xDE, 0x7E, 0x03};  // "Kalumo"
  EXPECT_EQ(DecodeAddress(alnum, sizeof alnum, 12, number, sizeof number), 7);
  EXPECT_STREQ(number, "Kalumo");
  char small[4];
  DecodeAddress(intl, sizeof intl, 5, small, sizeof small);
  EXPECT_STREQ(small, "+86");

  SmsTimeStamp ts{};
  const uint8_t stamp[] = {0x12, 0x30, 0x40, 0x50, 0x60, 0x70, 0x23};
  DecodeTimeStamp(stamp, ts);
  EXPECT_EQ(ts.year, 21);
  EXPECT_EQ(ts.month, 3);
  EXPECT_EQ(ts.second, 7);
  EXPECT_EQ(ts.timeZone, 8);
  const uint8_t west[] = {0x12, 0x30, 0x40, 0x50, 0x60, 0x70, 0x2B};
  DecodeTimeStamp(west, ts);
  EXPECT_EQ(ts.timeZone, -8);
}

// An alphanumeric sender holds as many septets as its semi-octets fill
// (length x 4 / 7); the bits left in its last octet are no character.
TEST(SmsPdu, AlphanumericSendersOfEveryLength) {
  const struct {
    const char* pdu;
    const char* sender;
    const char16_t* text;
  } cases[] = {
      {"0791447758100650040DD0F334FC1CA6970100008080312170224008D4F29CDE0EA7D9", "sipgate", u"Testmail"},
      {"00040DD0D432BBBC7EB70100005210521150404002E834", "Telekom", u"hi"},
      {"01810008D0C2B07B0D00001230405060700002E834", "Bank", u"hi"},
      {"0181000ED0CBB79B1E5ED36300001230405060700002E834", "Kontakt1", u"hi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sender);
    SmsRecord r{};
    ASSERT_TRUE(DecodeWithSmsc(c.pdu, r));
    EXPECT_STREQ(r.otherParty, c.sender);
    EXPECT_EQ(Text16(r), c.text);
  }
}

TEST(SmsPdu, SeptetPackingRoundTripsWithFill) {
  uint8_t codes[20], packed[32], back[20];
  for (int i = 0; i < 20; ++i) codes[i] = static_cast<uint8_t>((i * 37 + 5) & 0x7F);
  for (int fill = 0; fill < 7; ++fill) {
    size_t n = PackSeptets(fill, codes, 20, packed, sizeof packed);
    EXPECT_EQ(n, (fill + 20 * 7 + 7) / 8u);
    EXPECT_EQ(packed[0] & ((1 << fill) - 1), 0);
    ASSERT_EQ(UnpackSeptets(fill, n, 20, packed, back, sizeof back), 20u);
    EXPECT_EQ(std::memcmp(codes, back, 20), 0);
  }
  // "hellohello" of GSM 03.38's example.
  const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o', 'h', 'e', 'l', 'l', 'o'};
  size_t n = PackSeptets(0, hello, 10, packed, sizeof packed);
  EXPECT_EQ(Hex(packed, n), "E8329BFD4697D9EC37");
}

TEST(SmsPdu, DecoderEdgeCases) {
  SmsRecord r{};
  // 7-bit with "Δ" is kept as its GSM codes, marked so; only "é" as one Latin-1 byte.
  ASSERT_TRUE(DecodeWithSmsc("00040381214300001230405060700001" "10", r));
  EXPECT_EQ(r.ucs2, 0);
  EXPECT_EQ(r.reserved448[0], kSmsGsmCodesMark);
  EXPECT_EQ(Text16(r), u"Δ");
  EXPECT_EQ(r.textLength, 1);
  EXPECT_STREQ(r.otherParty, "123");
  r = SmsRecord{};
  ASSERT_TRUE(DecodeWithSmsc("00040381214300001230405060700001" "05", r));
  EXPECT_EQ(r.ucs2, 0);
  EXPECT_EQ(r.textLength, 1);
  EXPECT_EQ(r.text[0], 0xE9);

  // Concatenation header of 5 octets: 7 septets taken, fill 1.
  r = SmsRecord{};
  ASSERT_TRUE(DecodeWithSmsc("0044039121430000123040506070000A" "050003010201" "C2E231", r));
  EXPECT_EQ(r.hasUdh, 1);
  EXPECT_EQ(r.textLength, 3);
  EXPECT_EQ(Text16(r), u"abc");
  EXPECT_EQ(r.udh[0], 5);
  EXPECT_EQ(r.udh[5], 1);

  // Message type 3 and a user-data length of 161 are refused.
  r = SmsRecord{};
  EXPECT_FALSE(DecodeWithSmsc("0003039121430000123040506070000101", r));
  EXPECT_FALSE(DecodeWithSmsc("000403912143000012304050607000A1" + std::string(282, '0'), r));

  // Status report: recipient, time stamp, received 2, text always 7-bit.
  r = SmsRecord{};
  ASSERT_TRUE(DecodeWithSmsc("00" "0605" "0C91947110325476" "12304050607000" "12304050617000" "00", r));
  EXPECT_EQ(r.received, SMS_STATUS_REPORT);
  EXPECT_STREQ(r.otherParty, "+491701234567");
  EXPECT_EQ(r.timeStamp.minute, 6);
  EXPECT_EQ(r.textLength, 0);
  r = SmsRecord{};
  ASSERT_TRUE(DecodeWithSmsc("00" "0605" "0C91947110325476" "12304050607000" "12304050617000" "00"
                             "06" "00" "02" "C834", r));  // indicator: coding and length
  EXPECT_EQ(r.received, SMS_STATUS_REPORT);
  EXPECT_EQ(Text16(r), u"Hi");
}

// A deliver from "+1234" with the given coding scheme, zone octet and user data.
std::string Deliver(const std::string& dcs, const std::string& userData, const std::string& zone = "00") {
  return "0791947101670000" "04" "04912143" "00" + dcs + "123040506070" + zone + userData;
}

TEST(SmsPdu, CodingGroupsGiveAlphabetAndClass) {
  const struct {
    const char* dcs;
    const char* userData;
    int ucs2, eightBit, messageClass;
    bool gammuPeer;  // python-gammu reads the group the same way
  } cases[] = {
      {"00", "02C834", 0, 0, -1, true},      // general group without class: not flash
      {"10", "02C834", 0, 0, 0, true},       // flash
      {"11", "02C834", 0, 0, 1, true},
      {"16", "024869", 0, 1, 2, true},       // 8-bit, class 2
      {"19", "0400480069", 1, 0, 1, true},   // UCS-2, class 1
      {"0C", "02C834", 0, 0, -1, false},     // reserved alphabet: the default one
      {"24", "024869", 0, 1, -1, false},     // compressed: kept as octets
      {"48", "0400480069", 1, 0, -1, false}, // marked for automatic deletion, UCS-2
      {"80", "02C834", 0, 0, -1, false},     // reserved coding group: the default alphabet
      {"B4", "02C834", 0, 0, -1, false},
      {"C0", "02C834", 0, 0, -1, true},      // voicemail waiting, discard
      {"C8", "02C834", 0, 0, -1, true},      // voicemail waiting, discard, active
      {"D8", "02C834", 0, 0, -1, true},      // voicemail waiting, store, active
      {"E8", "0400480069", 1, 0, -1, true},  // message waiting, UCS-2
      {"F0", "02C834", 0, 0, 0, true},
      {"F1", "02C834", 0, 0, 1, true},
      {"F4", "024869", 0, 1, 9, true},       // 8-bit class 0
      {"F6", "024869", 0, 1, 2, true},
  };
  std::vector<std::string> pdus;
  for (const auto& c : cases) pdus.push_back(Deliver(c.dcs, c.userData));
  json answers = GammuDecode(pdus);
  ASSERT_EQ(answers.size(), pdus.size());
  for (size_t i = 0; i < pdus.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.dcs);
    SmsRecord r{};
    ASSERT_TRUE(DecodeWithSmsc(pdus[i], r));
    EXPECT_EQ(r.ucs2, c.ucs2);
    EXPECT_EQ(r.eightBit, c.eightBit);
    EXPECT_EQ(r.messageClass, c.messageClass);
    EXPECT_EQ(c.eightBit ? std::string(reinterpret_cast<char*>(r.text), 2) : platform::Utf16ToUtf8(Text16(r)), "Hi");
    if (!c.gammuPeer) continue;
    const json& ans = answers[i];
    EXPECT_EQ(ans["class"].get<int>(), c.messageClass == 9 ? 0 : c.messageClass);
    EXPECT_EQ(ans["coding"], c.ucs2 ? "Unicode_No_Compression" : c.eightBit ? "8bit" : "Default_No_Compression");
  }
}

TEST(SmsPdu, WhatAReceivedMessageCarries) {
  // The service centre of the listed PDU.
  SmsRecord r{};
  ASSERT_TRUE(DecodeWithSmsc(Deliver("00", "02C834"), r));
  EXPECT_STREQ(r.settings.serviceCentre, "+491710760000");
  r = SmsRecord{};
  ASSERT_TRUE(DecodeWithSmsc("00" + Deliver("00", "02C834").substr(16), r));
  EXPECT_STREQ(r.settings.serviceCentre, "");
  EXPECT_FALSE(DecodeWithSmsc("0C91947101670000", r));  // longer than the PDU
  EXPECT_FALSE(DecodeWithSmsc("", r));

  // Time zones in quarter hours, east and west, and digits that are no time.
  const struct {
    std::string stamp;  // seven octets
    bool valid;
    int quarters, hours;
  } stamps[] = {
      {"12304050607000", true, 0, 0},
      {"12304050607022", true, 22, 5},     // +5:30
      {"12304050607049", true, -14, -3},   // -3:30
      {"12304050607023", true, 32, 8},
      {"1230405060702B", true, -32, -8},
      {"12304050607074", true, 47, 11},    // +11:45 of the Chatham Islands
      {"1A304050607000", false, 0, 0},     // a year digit of 10
      {"12894050607000", false, 0, 0},     // month 98
      {"12300050607000", false, 0, 0},     // day 0
      {"12304042607000", false, 0, 0},     // hour 24
      {"123040506070F0", false, 0, 0},     // zone digit 15
  };
  for (const auto& c : stamps) {
    SCOPED_TRACE(c.stamp);
    std::string pdu = "00" "04" "04912143" "00" "00" + c.stamp + "02C834";
    r = SmsRecord{};
    ASSERT_TRUE(DecodeWithSmsc(pdu, r));  // the text is still read
    EXPECT_EQ(Text16(r), u"Hi");
    EXPECT_EQ((r.decodedFlags & SMSF_TIME_INVALID) != 0, !c.valid);
    EXPECT_EQ((r.decodedFlags & SMSF_ZONE) != 0, c.valid);
    EXPECT_EQ(r.timeZoneQuarters, c.quarters);
    EXPECT_EQ(r.timeStamp.timeZone, c.hours);
    EXPECT_EQ(r.timeStamp.month, c.valid ? 3 : 0);
    EXPECT_EQ(r.timeStamp.year, c.valid ? 21 : 0);
  }

  // A header flag with no user data at all is an empty message.
  r = SmsRecord{};
  ASSERT_TRUE(DecodeWithSmsc("00" "44" "04912143" "00" "00" "12304050607000" "00", r));
  EXPECT_EQ(r.textLength, 0);
  EXPECT_EQ(r.hasUdh, 0);
  EXPECT_EQ(r.text[0], 0);
}

TEST(SmsPdu, StatusReportsKeepTheirStatus) {
  const struct {
    const char* status;
    int value;
    const char* gammuText;  // what python-gammu makes of the status
  } cases[] = {
      {"00", 0x00, "Delivered"},
      {"30", 0x30, "Pending"},
      {"41", 0x41, "Failed"},
      {"62", 0x62, "Failed"},
  };
  std::vector<std::string> pdus;
  for (const auto& c : cases)
    pdus.push_back(std::string("0791947101670000" "0605" "0C91947110325476" "12304050607000" "12304050617000") +
                   c.status);
  json answers = GammuDecode(pdus);
  ASSERT_EQ(answers.size(), pdus.size());
  for (size_t i = 0; i < pdus.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.status);
    SmsRecord r{};
    ASSERT_TRUE(DecodeWithSmsc(pdus[i], r));
    EXPECT_EQ(r.received, SMS_STATUS_REPORT);
    EXPECT_EQ(r.messageClass, -1);
    EXPECT_EQ(r.reportStatus, c.value);
    EXPECT_NE(r.decodedFlags & SMSF_REPORT_STATUS, 0u);
    EXPECT_STREQ(r.settings.serviceCentre, "+491710760000");
    const json& ans = answers[i];
    EXPECT_EQ(ans["type"], "Status_Report");
    EXPECT_EQ(ans["delivery_status"].get<int>(), c.value);
    EXPECT_EQ(ans["text"], c.gammuText);
  }
  // A report that announces its own coding is read in it.
  SmsRecord r{};
  ASSERT_TRUE(DecodeWithSmsc("00" "0605" "0C91947110325476" "12304050607000" "12304050617000" "00"
                             "06" "08" "04" "00480069", r));
  EXPECT_EQ(Text16(r), u"Hi");
  EXPECT_EQ(r.ucs2, 1);
}

TEST(SmsPdu, SubmitWithAndWithoutValidityPeriod) {
  SmsRecord r{};
  // No validity period (first octet 0x01): the length follows the coding.
  ASSERT_TRUE(DecodeWithSmsc("00" "0100" "039121F3" "00" "00" "02" "C834", r));
  EXPECT_EQ(Text16(r), u"Hi");
  EXPECT_STREQ(r.otherParty, "+123");
  r = SmsRecord{};
  ASSERT_TRUE(DecodeWithSmsc("00" "1100" "039121F3" "00" "00" "A7" "02" "C834", r));
  EXPECT_EQ(Text16(r), u"Hi");
  r = SmsRecord{};
  ASSERT_TRUE(DecodeWithSmsc("00" "1900" "039121F3" "00" "00" "12304050607000" "02" "C834", r));
  EXPECT_EQ(Text16(r), u"Hi");
}

TEST(SmsPdu, TruncatedAndLyingPdusAreRefusedWithinTheirBytes) {
  const std::string valid[] = {
      "0044039121430000123040506070000A050003010201C2E231",
      "00040C9194711032547600081230405060700006039400780AC2",
      "000403912143000412304050607000030102FF",
      "0006050C91947110325476123040506070001230405061700000060802C834",
      "0001000391214300000AE8329BFD4697D9EC37",
  };
  for (const auto& hex : valid) {
    std::vector<uint8_t> b = Bytes(hex);
    for (size_t len = 0; len < b.size(); ++len) {
      // A copy of exactly len bytes, so that any read past it is caught.
      std::vector<uint8_t> cut(b.begin(), b.begin() + static_cast<long>(len));
      SmsRecord r{};
      DecodePdu(cut.empty() ? nullptr : cut.data(), cut.size(), r);
      EXPECT_LE(r.textLength, static_cast<int>(kSmsTextMax));
    }
  }
  // A user-data length that claims more than the PDU holds.
  SmsRecord r{};
  EXPECT_FALSE(DecodeWithSmsc("0004039121430000123040506070000AC834", r));
  EXPECT_FALSE(DecodeWithSmsc("0004039121430008123040506070008C0041", r));
  // A header longer than the user data.
  EXPECT_FALSE(DecodeWithSmsc("00440391214300041230405060700002" "0900", r));
  // An address of 255 digits.
  EXPECT_FALSE(DecodeWithSmsc("0004FF91214300001230405060700001C8", r));
}

// User data is read by its length: octets after it are no part of the
// message (networks send such PDUs). Only a reserved coding, whose reading
// cannot be trusted, must fill the PDU exactly: F9 (bit 3 of group 1111
// set) with 18 septets would take 16 octets but carries 18, UCS-2
// "Тест Test", which 7-bit reading makes into garbage; python-gammu takes
// the 18 octets by the length that fits, as 8-bit data.
TEST(SmsPdu, UserDataIsReadByItsLength) {
  const std::string head = "0791947101670000" "04" "0B919471123456F7" "00";
  const std::string stamp = "52109181040080";
  const std::string ucs2 = "042204350441044200200054006500730074";
  struct Case {
    const char* what;
    std::string pdu;
    bool decodes;
    std::u16string text;
  } cases[] = {
      {"a network's message with 77 octets after its 53 septets",
       "07914336120011F10404A14949000021807001253040356C76B81D268741F0B29C9C268741E4B20EB49AD16CB19BAD368BD96EA0B71B0"
       "4BBBD603810284C078162315D2CE70289EBFAE1AC0CB2BFF52C10FC2D0799C3F6B71CC46687DB6550980D8AC962",
       true, u"llamada perdida de: +34617653167 on 07/08  at  11:19."},
      {"hellohello and one octet more", head + "00" + stamp + "0A" + "E8329BFD4697D9EC37" "00", true, u"hellohello"},
      {"8-bit with an octet more", head + "04" + stamp + "02" + "0102FF", true, u"\x01\x02"},
      {"UCS-2 with two octets more", head + "08" + stamp + "02" + "00410042", true, u"A"},
      {"UCS-2 by its length", head + "08" + stamp + "12" + ucs2, true, u"\u0422\u0435\u0441\u0442 Test"},
      {"7-bit that fills its octets", head + "00" + stamp + "05" + "C8329BFD06", true, u"Hello"},
      {"7-bit asking for an octet more than there is", head + "00" + stamp + "06" + "C8329BFD06", false, u""},
      {"UCS-2 asking for two octets more", head + "08" + stamp + "04" + "0041", false, u""},
      {"reserved coding F9, 18 septets in 18 octets", head + "F9" + stamp + "12" + ucs2, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmsRecord r{};
    EXPECT_EQ(DecodeWithSmsc(c.pdu, r), c.decodes);
    if (c.decodes) EXPECT_EQ(Text16(r), c.text);
    // What was read before the fault stays: the sender.
    if (c.pdu.rfind(head, 0) == 0) EXPECT_STREQ(r.otherParty, "+49172143657");
  }
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import gammu' 2>/dev/null") != 0) return;
  json peer = GammuDecode({cases[8].pdu, cases[0].pdu});
  EXPECT_EQ(peer[0]["coding"], "8bit");
  EXPECT_EQ(peer[0]["data_hex"], "042204350441044200200054006500730074");
  EXPECT_EQ(peer[1]["text"], "llamada perdida de: +34617653167 on 07/08  at  11:19.");
}

// A PDU that did not decode keeps what the phone gave: its octets, or the
// line's characters when they are not hex, cut to the text field.
TEST(SmsPdu, UndecodablePdusAreKeptAsThePhoneGaveThem) {
  SmsRecord r{};
  std::strcpy(r.otherParty, "+4917");
  const std::string hex = "07919471016700000404FF91";
  StoreUndecodable(hex.data(), hex.size(), r);
  EXPECT_TRUE(r.decodedFlags & SMSF_UNDECODABLE);
  EXPECT_EQ(r.eightBit, 1);
  EXPECT_EQ(Hex(r.text, static_cast<size_t>(r.textLength)), hex);
  EXPECT_STREQ(r.otherParty, "+4917");

  SmsRecord t{};
  const std::string text = "0791ZZ not hex";
  StoreUndecodable(text.data(), text.size(), t);
  EXPECT_EQ(t.eightBit, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.text), static_cast<size_t>(t.textLength)), text);

  SmsRecord l{};
  const std::string longHex(600, 'A');
  StoreUndecodable(longHex.data(), longHex.size(), l);
  EXPECT_EQ(l.textLength, static_cast<int>(kSmsTextMax));
  EXPECT_EQ(l.text[kSmsTextMax], 0);
}

// A 7-bit text with a character beyond Latin-1 keeps its GSM codes, so that
// every one of its up to 160 septets fits the field.
TEST(SmsPdu, SevenBitTextsBeyondLatin1AreKeptWhole) {
  uint8_t deltas[160];
  std::memset(deltas, 0x10, sizeof deltas);
  uint8_t pdu[200] = {0x04, 0x03, 0x91, 0x21, 0x43, 0x00, 0x00, 0x12, 0x30, 0x40, 0x50, 0x60, 0x70, 0x00, 160};
  const std::string full = Hex(pdu, 15 + PackSeptets(0, deltas, 160, pdu + 15, sizeof pdu - 15));
  const struct {
    const char* what;
    std::string pdu;
    std::u16string text;
  } cases[] = {
      {"a network's message with extension characters and Greek capitals",
       "07912104442961F4040B916171957291F800001120821105050A6AC8B2BC7C9A83C220F6DB7D2ECB41EDF27C1E3E97411BDE06754FD3"
       "D1A0F9BB5D0695F1F4B29B5C2683C6E8B03C3CA697E5F34D6AE303D1D1F2F7DD0D4ABB59A0797D8C0685E7A00028EC26832A960B28EC"
       "2683BE6050780EBA97D96C17",
       u"Here's a longer message [{with some extended characters}] thrown in, such as \u00A3 and \u03A9\u03A0\u03A8 "
       u"and \u00A7\u00BF as well."},
      {"a euro sign before 100 letters (117 septets)",
       "0791947101670000000C9194711232547600001230405060700075D4373DCC06C560B04D1944AE975DA0B0784C2E9BCFE8B43A2C1E93C"
       "BE6333AAD0E8BC7E4B2F98C4EABC3E231B96C3EA3D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AAD0E8BC7E4B2F98C4EABC3E231B96C3"
       "EA3D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AAD06",
       u"Total 100\u20AC due. " + [] {
         std::u16string letters;
         for (int i = 0; i < 10; ++i) letters += u"abcdefghij";
         return letters;
       }()},
      {"160 septets of capital delta", "00" + full, std::u16string(160, u'\u0394')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmsRecord r{};
    ASSERT_TRUE(DecodeWithSmsc(c.pdu, r));
    EXPECT_EQ(r.ucs2, 0);
    EXPECT_EQ(r.eightBit, 0);
    EXPECT_EQ(Text16(r), c.text);
    EXPECT_EQ(r.text[r.textLength], 0);
    EXPECT_EQ(r.text[r.textLength + 1], 0);
  }
}

// National shift elements in the header (0x24 single, 0x25 locking): the
// text is read with the language's tables. A text the Latin form holds stays
// in it; one with national letters becomes UTF-16 (as UCS-2 is kept) while it
// fits that form, else GSM codes that name their tables. Built from the
// tables' codes; python-gammu reads these with the default tables (the wrong
// letters), so it is no peer here.
TEST(SmsPdu, NationalShiftTablesOfEveryKind) {
  enum Form { kLatin, kUtf16, kNationalCodes };
  const struct {
    const char* what;
    const char* pdu;
    std::u16string text;
    Form form;
  } cases[] = {
      {"Turkish single shift", "00440C919471103254760000624050210000401503240101D81C37C9CD7433DE9437E74D7A3307",
       u"ĞİŞç€ğış", kUtf16},
      {"Turkish locking shift", "00440C91947110325476000062405021000040100325010120800EA0058801E2803A",
       u"€ ı Ğ ğ Ş ş", kUtf16},
      {"Portuguese locking and single shift", "00440C919471103254760000624050210000400C0625010324010384EDC603",
       u"êÃÊ", kLatin},
      {"Spanish single shift", "00440C919471103254760000624050210000400F03240102986FD2A076B81F768701",
       u"sí mañana", kLatin},
      {"Urdu locking shift", "00440C919471103254760000624050210000400C0325010D4097D9EC376800", u"hello ٻ", kUtf16},
      {"Hindi locking and single shift", "00440C9194711032547600006240502100004011062501062401062F21F37BCA82361D",
       u"नमस्ते १", kUtf16},
      {"a locking shift of 100 letters, too long for UTF-16",
       "00440C9194711032547600006240502100004069032501016030180C0683C16030180C0683C16030180C0683C16030180C0683C1603"
       "0180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683"
       "C16030180C",
       std::u16string(100, u'ğ'), kNationalCodes},
      {"a header longer than the record keeps", "00440C91947110325476000062405021000040120C250101240101080401020201389B23",
       u"ŞĞ", kUtf16},
      {"an unknown language reads as the default tables", "00440C91947110325476000062405021000040100325016320800EA0058801E2803A",
       u"è ì Ø ø Æ æ", kLatin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmsRecord r{};
    ASSERT_TRUE(DecodeWithSmsc(c.pdu, r));
    EXPECT_EQ(Text16(r), c.text);
    EXPECT_EQ(r.ucs2, c.form == kUtf16 ? 1 : 0);
    EXPECT_EQ(r.reserved448[0] == kSmsGsmCodesMark, c.form == kNationalCodes);
    EXPECT_EQ((r.decodedFlags & SMSF_NATIONAL) != 0, c.form == kNationalCodes);
    EXPECT_EQ(r.text[r.textLength], 0);
    EXPECT_EQ(r.text[r.textLength + 1], 0);
  }
  // The kept header leads with the concatenation element, then the shifts
  // as far as they fit.
  SmsRecord r{};
  ASSERT_TRUE(DecodeWithSmsc(cases[7].pdu, r));
  const uint8_t kept[kSmsUdhBytes] = {9, 8, 4, 1, 2, 2, 1, 0x25, 1, 1, 0, 0};
  EXPECT_EQ(std::memcmp(r.udh, kept, sizeof kept), 0);
}

// Senders and numbers read whole: an alphanumeric sender's escape pairs are
// its extension characters (the field is UTF-8, as the page reads it),
// and "+" follows the type of number whatever the plan (python-gammu agrees
// on the number; it keeps the escape codes of a sender raw).
TEST(SmsPdu, SendersAndNumbersReadWhole) {
  const struct {
    const char* pdu;
    const char* party;
  } cases[] = {
      {"000414D0E10D6FE3DBA036A94D1900006240502100004002C834", "a[]{}\xE2\x82\xAC"},
      {"00040ED01B9E30EC5E6F7C00006240502100004002C834", "[Bank]"},
      {"00040C9044770009103200006240502100004002C834", "+447700900123"},
      {"00040C9144770009103200006240502100004002C834", "+447700900123"},
      {"00040C8144770009103200006240502100004002C834", "447700900123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pdu);
    SmsRecord r{};
    ASSERT_TRUE(DecodeWithSmsc(c.pdu, r));
    EXPECT_STREQ(r.otherParty, c.party);
    EXPECT_EQ(Text16(r), u"Hi");
  }
  // A service centre of an unknown plan is international all the same.
  SmsRecord r{};
  ASSERT_TRUE(DecodeWithSmsc("0790447700090001040C9144770009103200006240502100004002C834", r));
  EXPECT_STREQ(r.settings.serviceCentre, "+447700900010");
}

// ---------------------------------------------------------------------------
// Against python-gammu

struct DeliverCase {
  const char* name;
  json request;
  std::u16string text;  // expected decoded text (8-bit cases: empty)
  int ucs2, eightBit;
};

TEST(SmsPduGammu, WeDecodeWhatGammuEncodes) {
  const DeliverCase cases[] = {
      {"extension characters", {{"number", "+491701234567"}, {"text", "Price: 5€ [a|b] {c} ~^\\"}}, u"Price: 5€ [a|b] {c} ~^\\", 0, 0},
      {"latin text", {{"number", "12345"}, {"text", "Grüße, @home é"}}, u"Grüße, @home é", 0, 0},
      {"ucs2", {{"number", "+4917"}, {"text", "Жук Δ€"}, {"coding", "unicode"}}, u"Жук Δ€", 1, 0},
      {"8-bit", {{"number", "+4917"}, {"coding", "8bit"}, {"data_hex", "0102FF00"}}, u"", 0, 1},
      {"alphanumeric sender", {{"number", "Kalumo"}, {"text", "hi"}}, u"hi", 0, 0},
      {"flash class 0", {{"number", "+4917"}, {"text", "flash"}, {"class", 0}}, u"flash", 0, 0},
      {"class 2 with service centre", {{"number", "+4917"}, {"text", "sim"}, {"class", 2}, {"smsc", "+491710760000"}}, u"sim", 0, 0},
      {"ucs2 class 1", {{"number", "+4917"}, {"text", "Жук"}, {"class", 1}, {"coding", "unicode"}}, u"Жук", 1, 0},
  };
  json requests = json::array();
  for (const auto& c : cases) {
    json req = c.request;
    req["op"] = "deliver";
    requests.push_back(req);
  }
  json answers = Gammu(requests);
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const json& ans = answers[i];
    ASSERT_EQ(ans["pdus"].size(), 1u);
    SmsRecord r{};
    ASSERT_TRUE(DecodeWithSmsc(ans["pdus"][0].get<std::string>(), r));
    EXPECT_EQ(std::string(r.otherParty), c.request["number"].get<std::string>());
    EXPECT_EQ(r.ucs2, c.ucs2);
    EXPECT_EQ(r.eightBit, c.eightBit);
    EXPECT_EQ(r.timeStamp.year, 21);
    EXPECT_EQ(r.timeStamp.hour, 5);
    EXPECT_EQ(r.messageClass, c.request.value("class", -1));
    EXPECT_EQ(std::string(r.settings.serviceCentre), c.request.value("smsc", ""));
    if (c.eightBit) {
      EXPECT_EQ(Hex(r.text, static_cast<size_t>(r.textLength)), "0102FF00");
    } else {
      EXPECT_EQ(Text16(r), c.text);
    }
  }
}

TEST(SmsPduGammu, WeDecodeGammuConcatenatedParts) {
  for (bool unicode : {false, true}) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += unicode ? "Δόξα " : "part ";
    json ans = Gammu({{"op", "deliver"}, {"number", "+4917"}, {"text", text}, {"long", true},
                      {"coding", unicode ? "unicode" : "default"}});
    ASSERT_GE(ans["pdus"].size(), 2u);
    std::u16string joined;
    int part = 0;
    for (const auto& pdu : ans["pdus"]) {
      SmsRecord r{};
      ASSERT_TRUE(DecodeWithSmsc(pdu.get<std::string>(), r));
      ASSERT_EQ(r.hasUdh, 1);
      EXPECT_EQ(r.udh[0], 5);
      EXPECT_EQ(r.udh[5], ++part);
      joined += Text16(r);
    }
    EXPECT_EQ(joined, platform::Utf8ToUtf16(text));
  }
}

struct SubmitCase {
  const char* name;
  std::u16string text;
  int coding;  // 0 GSM, 1 8-bit, 2 UCS-2
  int messageClass;
  int validity;
  std::string udhHex;
  const char* smsc;
  const char* gammuCoding;
  int gammuClass;
  const char* gammuValidity;
};

TEST(SmsPduGammu, GammuDecodesWhatWeEncode) {
  const SubmitCase cases[] = {
      {"gsm with extensions", u"Cost 5€ [ok]", 0, -1, 1440, "", "+491710760000", "Default_No_Compression", -1, "1440M"},
      {"gsm class 1", u"hello", 0, 1, 720, "", "", "Default_No_Compression", 1, "720M"},
      {"flash", u"flash", 0, 0, 4320, "", "", "Default_No_Compression", 0, "3D"},
      {"ucs2", u"Жук Δ€", 2, -1, 10080, "", "", "Unicode_No_Compression", -1, "7D"},
      {"ucs2 class 2", u"Жук", 2, 2, 10080, "", "", "Unicode_No_Compression", 2, "7D"},
      {"8-bit", u"", 1, -1, 0, "", "", "8bit", -1, "Max"},
      {"concatenated 7-bit", u"abcdefgh", 0, -1, 1440, "050003AA0201", "", "Default_No_Compression", -1, "1440M"},
      {"concatenated ucs2", u"Жук", 2, -1, 1440, "050003AA0202", "", "Unicode_No_Compression", -1, "1440M"},
  };
  // Every case encoded first, so that one peer run decodes them all.
  std::vector<std::vector<uint8_t>> encoded;
  std::vector<std::string> pdus;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmsRecord r{};
    std::strcpy(r.destination, "+491701234567");
    std::strcpy(r.settings.serviceCentre, c.smsc);
    r.messageClass = c.messageClass;
    r.validity = c.validity;
    if (!c.udhHex.empty()) {
      r.hasUdh = 1;
      HexToBytes(c.udhHex.data(), c.udhHex.size(), r.udh, sizeof r.udh);
    }
    if (c.coding == 0) {
      r.textLength = Ucs2ToGsm(c.text.c_str(), r.text, kSmsTextMax);
    } else if (c.coding == 1) {
      const uint8_t data[] = {0x00, 0x01, 0xFF, 0x1A};
      std::memcpy(r.text, data, 4);
      r.textLength = 4;
      r.eightBit = 1;
    } else {
      std::memcpy(r.text, c.text.data(), c.text.size() * 2);
      r.textLength = static_cast<int>(c.text.size() * 2);
      r.ucs2 = 1;
    }
    uint8_t pdu[kMaxPduBytes];
    int tpdu = 0;
    int total = EncodeSubmitPdu(r, pdu, sizeof pdu, &tpdu);
    ASSERT_GT(total, 0);
    EXPECT_EQ(total - tpdu, 1 + pdu[0]);
    encoded.emplace_back(pdu, pdu + total);
    pdus.push_back(Hex(pdu, static_cast<size_t>(total)));
  }
  json answers = GammuDecode(pdus);
  ASSERT_EQ(answers.size(), pdus.size());
  for (size_t i = 0; i < pdus.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const json& ans = answers[i];
    EXPECT_EQ(ans["type"], "Submit");
    EXPECT_EQ(ans["number"], "+491701234567");
    EXPECT_EQ(ans["smsc"], c.smsc);
    EXPECT_EQ(ans["coding"], c.gammuCoding);
    EXPECT_EQ(ans["class"].get<int>(), c.gammuClass);
    EXPECT_EQ(ans["validity"], c.gammuValidity);
    std::string udh = ans["udh_hex"];
    for (auto& ch : udh) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(udh, c.udhHex);
    if (c.coding == 1) {
      EXPECT_EQ(ans["data_hex"], "0001ff1a");
    } else {
      EXPECT_EQ(platform::Utf8ToUtf16(ans["text"].get<std::string>()), c.text);
    }

    // And our own decoder reads it back.
    SmsRecord back{};
    ASSERT_TRUE(DecodePduWithServiceCentre(encoded[i].data(), encoded[i].size(), back));
    EXPECT_STREQ(back.otherParty, "+491701234567");
    EXPECT_STREQ(back.settings.serviceCentre, c.smsc);
    EXPECT_EQ(back.messageClass, c.messageClass);
    if (c.coding != 1) {
      EXPECT_EQ(Text16(back), c.text);
    }
  }
}

TEST(SmsPdu, EncoderRefusesWhatCannotBeSent) {
  SmsRecord r{};
  std::strcpy(r.destination, "+49170\r\nATD123");
  r.textLength = 1;
  uint8_t pdu[kMaxPduBytes];
  int tpdu;
  EXPECT_EQ(EncodeSubmitPdu(r, pdu, sizeof pdu, &tpdu), -1);
  std::strcpy(r.destination, "+4917");
  std::strcpy(r.settings.serviceCentre, "12;AT");
  EXPECT_EQ(EncodeSubmitPdu(r, pdu, sizeof pdu, &tpdu), -1);
  r.settings.serviceCentre[0] = 0;
  r.textLength = 161;  // more septets than a message holds
  EXPECT_EQ(EncodeSubmitPdu(r, pdu, sizeof pdu, &tpdu), -1);
  r.textLength = 160;
  EXPECT_GT(EncodeSubmitPdu(r, pdu, sizeof pdu, &tpdu), 0);
  EXPECT_EQ(EncodeSubmitPdu(r, pdu, 20, &tpdu), -1);  // the caller's buffer is too small
}

}  // namespace
