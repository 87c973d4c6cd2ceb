#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "driverapi/DriverTypes.h"
#include "platform/core/ByteOrder.h"

namespace {

SmsRecord Sample() {
  SmsRecord r{};
  r.timeStamp = {0, 21, 3, 4, 5, 6, 7, -2};
  r.textLength = 2;
  r.validity = 1440;
  r.hasUdh = 1;
  r.udh[0] = 5;
  r.udh[11] = 0xEE;
  r.text[0] = 'H';
  r.text[1] = 'i';
  r.text[kSmsTextMax - 1] = 0x77;
  r.settings.one = 1;
  r.settings.protocolId = 34;
  r.settings.validityCode = 167;
  std::strcpy(r.settings.serviceCentre, "+491710760000");
  std::strcpy(r.otherParty, "+4917012");
  std::strcpy(r.destination, "555");
  r.received = 1;
  r.done = 1;
  r.messageClass = 9;
  r.eightBit = 1;
  r.isNew = 1;
  r.index = 0x01020304;
  r.statusReport = 1;
  r.ucs2 = 1;
  r.timeZoneQuarters = -14;
  r.reportStatus = 0x41;
  r.decodedFlags = SMSF_ZONE | SMSF_REPORT_STATUS;
  r.next = &r;
  return r;
}

TEST(DriverTypes, SmsRecordGoldenLayout) {
  SmsRecord r = Sample();
  std::vector<uint8_t> b(kSmsRecordSize, 0xCC);
  SmsRecordToBytes(r, b.data());
  const struct {
    size_t offset;
    std::vector<uint8_t> bytes;
  } golden[] = {
      {0, {0, 0, 0, 0, 21, 0, 0, 0, 3, 0, 0, 0}},
      {28, {0xFE, 0xFF, 0xFF, 0xFF}},  // time zone -2
      {32, {0xF2, 0xFF, 0xFF, 0xFF, 0x41, 0, 0, 0, 3, 0, 0, 0}},
      {44, std::vector<uint8_t>(20, 0)},
      {64, {2, 0, 0, 0, 0xA0, 0x05, 0, 0, 1, 0, 0, 0, 5}},
      {87, {0xEE, 'H', 'i', 0}},
      {88 + kSmsTextMax - 1, {0x77, 0, 0}},
      {252, {1, 0, 0, 0}},
      {276, {34, 0, 0, 0, 167, 0, 0, 0, '+', '4', '9'}},
      {364, {'+', '4', '9', '1', '7', '0', '1', '2', 0}},
      {405, {'5', '5', '5', 0}},
      {446, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {456, {1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 1, 0, 0, 4, 3, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& g : golden)
    for (size_t i = 0; i < g.bytes.size(); ++i) EXPECT_EQ(b[g.offset + i], g.bytes[i]) << "offset " << g.offset + i;

  SmsRecord back{};
  SmsRecordFromBytes(b.data(), back);
  EXPECT_EQ(back.next, nullptr);
  std::vector<uint8_t> again(kSmsRecordSize);
  SmsRecordToBytes(back, again.data());
  EXPECT_EQ(again, b);
}

TEST(DriverTypes, RecordsFromFilesAreBounded) {
  // A file record of 0xFF everywhere: texts end inside their fields, the
  // text length stays inside the text, the link is not taken over.
  std::vector<uint8_t> junk(kSmsRecordSize, 0xFF);
  SmsRecord r{};
  SmsRecordFromBytes(junk.data(), r);
  EXPECT_EQ(r.otherParty[kSmsNumberBytes - 1], 0);
  EXPECT_EQ(r.destination[kSmsNumberBytes - 1], 0);
  EXPECT_EQ(r.settings.serviceCentre[kSmscNumberBytes - 1], 0);
  EXPECT_EQ(r.text[kSmsTextBytes - 1], 0);
  EXPECT_EQ(r.textLength, 0);  // -1 read as nothing
  platform::PutLE32(junk.data() + 64, 5000);
  SmsRecordFromBytes(junk.data(), r);
  EXPECT_EQ(r.textLength, static_cast<int>(kSmsTextMax));
  EXPECT_EQ(r.next, nullptr);
}

TEST(DriverTypes, StateWordsAndListFreeing) {
  const int expected[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
  for (int s = 0; s < 4; ++s) {
    SmsRecord r{};
    SmsStateToFlags(s, r);
    EXPECT_EQ(r.received, expected[s][0]);
    EXPECT_EQ(r.done, expected[s][1]);
  }
  PhonebookList list{};
  for (int i = 0; i < 3; ++i) {
    auto* rec = static_cast<PhonebookRecord*>(std::calloc(1, sizeof(PhonebookRecord)));
    if (list.tail) list.tail->next = rec; else list.head = rec;
    list.tail = rec;
  }
  FreePhonebookList(list);  // leak-checked under the sanitizer
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
}

}  // namespace
