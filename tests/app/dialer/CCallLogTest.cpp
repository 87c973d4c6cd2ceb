// The call log's lists and its Unicode text file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dialer/CCallLog.h"
#include "platform/core/DevicePath.h"
#include "tests/support/TestSupport.h"

using platform::WString;

namespace {

constexpr const char16_t* kPath = u"\\windows\\calllog.txt";

platform::LocalTime At(int month, int day, int hour, int minute) {
  platform::LocalTime t{};
  t.year = 2026;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return t;
}

std::vector<uint8_t> Utf16File(const std::u16string& text) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

std::filesystem::path HostPath() {
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\windows"));
  auto p = platform::ResolveDevicePath(kPath);
  EXPECT_TRUE(p);
  return p ? std::filesystem::path(*p) : std::filesystem::path();
}

class CallLog : public ::testing::Test {
 protected:
  void SetUp() override {
    host = HostPath();
    std::filesystem::remove(host);
  }
  std::filesystem::path host;
};

// Dialled first, then received, then missed; a comma after every field.
TEST_F(CallLog, WritesItsLayoutAtEveryChange) {
  CCallLog log;
  log.Add(CALL_MISSED, u"", u"+4930", At(3, 17, 9, 5), u"");
  log.Add(CALL_DIALLED, u"Ann, Lee", u"123", At(12, 31, 23, 59), u"");
  ASSERT_TRUE(log.SetDuration(CALL_DIALLED, u"0:59"));
  // Written already, while the log still lives.
  EXPECT_EQ(testsupport::ReadFileBytes(host),
            Utf16File(u"0,Ann\\, Lee,123,23:59 31/12,0:59,\r\n"
                      u"2,,+4930,9:05 17/3,,\r\n"));
}

TEST_F(CallLog, ReadsTheFileAndMendsItOnTheNextWrite) {
  testsupport::WriteFileBytes(host, Utf16File(u"1,Bob,555,9:05 17.3,1:02:03,\r\n"
                                              u"7,Odd,1,1:00 1/1,,\r\n"
                                              u"2,,777,10:30 2/4\r\n"
                                              u"0,Ann,123,8:00 1/1,,\r\n"));
  {
    CCallLog log;
    log.Load();
    const auto& received = *log.GetList(CALL_RECEIVED);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].name, u"Bob");
    EXPECT_EQ(received[0].time.day, 17);
    EXPECT_EQ(received[0].time.month, 3);
    EXPECT_EQ(received[0].time.hour, 9);
    EXPECT_EQ(received[0].time.minute, 5);
    EXPECT_EQ(received[0].time.year, 0);
    EXPECT_EQ(received[0].timeText, u"9:05 17/3");
    EXPECT_EQ(received[0].duration, u"1:02:03");
    ASSERT_EQ(log.GetList(CALL_MISSED)->size(), 1u);
    EXPECT_EQ((*log.GetList(CALL_MISSED))[0].duration, u"");
    EXPECT_EQ(log.GetList(CALL_DIALLED)->size(), 1u);
    EXPECT_EQ(log.GetList(3), nullptr);
    EXPECT_TRUE(log.Delete(CALL_DIALLED, 0));
  }
  EXPECT_EQ(testsupport::ReadFileBytes(host), Utf16File(u"1,Bob,555,9:05 17/3,1:02:03,\r\n"
                                                        u"2,,777,10:30 2/4,,\r\n"));
}

TEST_F(CallLog, ListsAreCappedAndEditsStay) {
  CCallLog log;
  for (int i = 0; i < 105; ++i)
    log.Add(CALL_DIALLED, u"", platform::FormatText(u"%d", i), At(1, 1, 0, 0), u"");
  ASSERT_EQ(log.GetList(CALL_DIALLED)->size(), CCallLog::kMaxRecords);
  EXPECT_EQ(log.GetList(CALL_DIALLED)->front().number, u"5");
  EXPECT_FALSE(log.SetDuration(CALL_MISSED, u"0:01"));  // nothing to set on an empty list
  log.DeleteAll(CALL_DIALLED);
  CCallLog again;
  again.Load();
  EXPECT_TRUE(again.GetList(CALL_DIALLED)->empty());
}

TEST(CallLogFile, AFailedWriteIsReportedOnceAndRetried) {
  CCallLog log(u"\\no such folder\\calllog.txt");
  std::vector<std::string> told;
  log.OnSaveFailed([&] { told.push_back(log.LastSaveFailure()); });
  log.Add(CALL_DIALLED, u"", u"1", At(1, 1, 0, 0), u"");
  EXPECT_TRUE(log.LastSaveFailed());
  // The next call fails the same way and is not told again.
  log.Add(CALL_DIALLED, u"", u"2", At(1, 1, 0, 1), u"");
  EXPECT_EQ(told, std::vector<std::string>{"No such file or directory"});
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\no such folder"));
  EXPECT_TRUE(log.Save());
  EXPECT_FALSE(log.LastSaveFailed());
  EXPECT_EQ(log.LastSaveFailure(), "");
  // A failure after a good save is told anew.
  std::filesystem::remove_all(*platform::ResolveDevicePath(u"\\no such folder"));
  log.Add(CALL_DIALLED, u"", u"3", At(1, 1, 0, 2), u"");
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(log.Path(), u"\\no such folder\\calllog.txt");
}

TEST(CallLogText, TimeAndTalkTimeTexts) {
  EXPECT_EQ(CCallLog::FormatTimeText(At(3, 17, 9, 5)), u"9:05 17/3");
  struct Case {
    const char16_t* text;
    bool ok;
    int hour, minute, day, month;
  } cases[] = {{u"9:05 17/3", true, 9, 5, 17, 3}, {u"23:59 31.12", true, 23, 59, 31, 12}, {u"905 17/3", false, 0, 0, 0, 0},
               {u"9:05", false, 0, 0, 0, 0}, {u"x:05 1/1", false, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    platform::LocalTime t{};
    WString stored;
    EXPECT_EQ(CCallLog::DecodeTimeText(c.text, t, stored), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.month, c.month);
  }
  EXPECT_EQ(FormatTalkTime(0), u"0:00");
  EXPECT_EQ(FormatTalkTime(59), u"0:59");
  EXPECT_EQ(FormatTalkTime(3600), u"1:00:00");
  EXPECT_EQ(FormatTalkTime(86400 + 3661), u"1:01:01");
}

}  // namespace
