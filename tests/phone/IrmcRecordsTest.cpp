// The readers of the phone's IrMC text objects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "phone/IrmcRecords.h"

namespace {

TEST(IrmcRecords, InformationLog) {
  struct Case {
    std::string text;
    int total, maximum, level;
    std::string did;
  } cases[] = {
      {"IEL:0x8\r\nTotal-Records:120\r\n", 120, 500, 8, ""},
      {"Total-Records:3\r\nMaximum-Records:50\r\nIEL:0x4\r\nDID:A5F3\r\n", 3, 50, 4, "A5F3"},
      {"IEL:0x10\nDID:" + std::string(80, 'd') + "\n", 500, 500, 16, std::string(49, 'd')},
      {"IEL:2\r\n", 500, 500, 2, ""},
      {"IEL:0x1FF\r\nTotal-Records:99999999999\r\n", 2147483647, 500, 0, ""},
      {"", 500, 500, 4, ""},
  };
  for (const auto& c : cases) {
    IrmcInfo info;
    ParseIrmcInfo(c.text.data(), c.text.size(), info, true);
    EXPECT_EQ(info.TotalRecords, c.total) << c.text;
    EXPECT_EQ(info.MaximumRecords, c.maximum) << c.text;
    EXPECT_EQ(info.IEL, c.level) << c.text;
    EXPECT_EQ(std::string(info.DID), c.did) << c.text;
  }
}

TEST(IrmcRecords, ChangeLog) {
  std::string head = "SN:1234\r\nDID:77\r\nTotal-Records:20\r\nMaximum-Records:500\r\n";
  IrmcChangeLog log;
  std::string text = head + "H:45::1234\r\nD:46:20030101T000000:99\r\n";
  ASSERT_TRUE(ParseIrmcChangeLog(text.data(), text.size(), log));
  EXPECT_EQ(std::string(log.SN), "1234");
  EXPECT_EQ(std::string(log.DID), "77");
  EXPECT_EQ(log.TotalRecords, 20);
  ASSERT_EQ(log.count, 2);
  EXPECT_EQ(log.entries[0].deleted, 0);
  EXPECT_EQ(log.entries[0].changeCounter, 45u);
  EXPECT_EQ(std::string(log.entries[0].luid), "1234");
  EXPECT_EQ(log.entries[1].deleted, 1);
  EXPECT_EQ(log.entries[1].changeCounter, 46u);
  EXPECT_EQ(std::string(log.entries[1].luid), "99");

  // Counters are unsigned 32-bit: one above 2^31 is kept as it is.
  text = head + "H:4294967243::7\r\n";
  ASSERT_TRUE(ParseIrmcChangeLog(text.data(), text.size(), log));
  ASSERT_EQ(log.count, 1);
  EXPECT_EQ(log.entries[0].changeCounter, 4294967243u);

  // A "*" anywhere: the log cannot serve the counter asked for. A line that
  // is no entry is a failed read, never the log's end.
  struct Case {
    const char* entries;
    bool read;
    int32_t count;
  } cases[] = {
      {"*\r\nH:45::1234\r\n", true, kIrmcChangeLogOverflow},
      {"H:45::1\r\nH:46::2\r\nH:47::3\r\n*\r\n", true, kIrmcChangeLogOverflow},
      {"H:45::1\r\n*\r\nH:47::3\r\n", true, kIrmcChangeLogOverflow},
      {"H:45::1\r\n\r\nH:47::3\r\n", true, 2},
      {"H:45::1\r\nnot an entry\r\nH:47::5\r\n", false, 0},
      {"H:45::1\r\nH:x::2\r\n", false, 0},
      {"H:45\r\n", false, 0},
  };
  for (const Case& c : cases) {
    text = head + c.entries;
    EXPECT_EQ(ParseIrmcChangeLog(text.data(), text.size(), log), c.read) << c.entries;
    if (c.read) EXPECT_EQ(log.count, c.count) << c.entries;
  }

  // More changes than the record holds are an overflow, never a cut list.
  for (int entries : {100, 101, 250}) {
    text = head;
    for (int i = 0; i < entries; ++i) text += "H:" + std::to_string(i + 1) + "::L" + std::to_string(i) + "\r\n";
    ASSERT_TRUE(ParseIrmcChangeLog(text.data(), text.size(), log));
    EXPECT_EQ(log.count, entries == 100 ? 100 : kIrmcChangeLogOverflow) << entries;
  }

  // Bounded fields; a LUID is carried whole up to the longest object name
  // and is never cut: a longer one makes the phone be read in full. No
  // Maximum-Records line is no change log.
  text = "SN:" + std::string(300, 's') + "\nDID:" + std::string(300, 'd') + "\nMaximum-Records:5\nH:1::" +
         std::string(kIrmcMaxLuid, 'l') + "\n";
  ASSERT_TRUE(ParseIrmcChangeLog(text.data(), text.size(), log));
  EXPECT_EQ(std::string(log.SN), std::string(99, 's'));
  EXPECT_EQ(std::string(log.DID), std::string(51, 'd'));
  EXPECT_EQ(std::string(log.entries[0].luid), std::string(kIrmcMaxLuid, 'l'));
  text = "Maximum-Records:5\nH:1::" + std::string(kIrmcMaxLuid + 1, 'l') + "\n";
  ASSERT_TRUE(ParseIrmcChangeLog(text.data(), text.size(), log));
  EXPECT_EQ(log.count, kIrmcChangeLogOverflow);
  text = "SN:1\r\nH:1::2\r\n";
  EXPECT_FALSE(ParseIrmcChangeLog(text.data(), text.size(), log));
}

TEST(IrmcRecords, ChangeCounterAndDeviceInfo) {
  uint32_t counter = 7;
  EXPECT_TRUE(ParseIrmcChangeCounter("123\r\n", 5, counter));
  EXPECT_EQ(counter, 123u);
  // IrMC's counters are unsigned 32-bit: the largest is kept as it is, and
  // what does not fit is no counter at all.
  EXPECT_TRUE(ParseIrmcChangeCounter("4294967295\r\n", 12, counter));
  EXPECT_EQ(counter, 4294967295u);
  EXPECT_FALSE(ParseIrmcChangeCounter("4294967296\r\n", 12, counter));
  EXPECT_FALSE(ParseIrmcChangeCounter("\r\n12", 4, counter));
  EXPECT_FALSE(ParseIrmcChangeCounter("", 0, counter));

  IrmcDeviceInfo info;
  std::string text = "MANU:SIEMENS\r\nMOD:S55\r\nSN:" + std::string(70, '9') + "\r\nIRMC-VERSION:1.1\r\n";
  ASSERT_TRUE(ParseIrmcDeviceInfo(text.data(), text.size(), info));
  EXPECT_EQ(std::string(info.MANU), "SIEMENS");
  EXPECT_EQ(std::string(info.MOD), "S55");
  EXPECT_EQ(std::string(info.SN), std::string(49, '9'));
  EXPECT_FALSE(ParseIrmcDeviceInfo("X:1\r\n", 5, info));
}

TEST(IrmcRecords, LuidObjectNames) {
  struct Case {
    const char16_t* luid;
    const char* name;  // null: refused
  } cases[] = {
      {nullptr, "telecom/pb/luid/.vcf"},
      {u"?12", "telecom/pb/luid/.vcf"},
      {u"000123", "telecom/pb/luid/000123.vcf"},
      {u"../../x", nullptr},
      {u"a b", nullptr},
      {u"", nullptr},
      {u"\u00e4", nullptr},
  };
  for (const auto& c : cases) {
    char name[160];
    bool ok = IrmcLuidObjectName(c.luid, name, sizeof name);
    EXPECT_EQ(ok, c.name != nullptr) << (c.name ? c.name : "refused");
    if (ok && c.name) {
      EXPECT_EQ(std::string(name), c.name);
    }
  }
  // Names up to the longest either client carries, whole.
  char name[kIrmcMaxObjectName + 1];
  std::u16string longLuid(kIrmcMaxLuid, u'1');
  ASSERT_TRUE(IrmcLuidObjectName(longLuid.c_str(), name, sizeof name));
  EXPECT_EQ(std::strlen(name), kIrmcMaxObjectName);
  longLuid += u'1';
  EXPECT_FALSE(IrmcLuidObjectName(longLuid.c_str(), name, sizeof name));
}

}  // namespace
