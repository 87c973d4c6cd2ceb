// The message text format: export and import round trips, the folder lines
// and their folders, times, line ends and the files themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/sms/CSmsFolderTable.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "tests/app/sms/SmsPageFixture.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/TestSupport.h"

using platform::WString;
using smstest::Stamp;

namespace {

struct Sent {
  WString text, destination, party;
  std::string time;
  int folder;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
  return os << "{" << platform::Utf16ToUtf8(s.text) << " | " << platform::Utf16ToUtf8(s.destination) << " | "
            << platform::Utf16ToUtf8(s.party) << " | " << s.time << " in " << s.folder << "}";
}

WString Field(const char* f) { return platform::Utf8ToUtf16(std::string(f, strnlen(f, kSmsNumberBytes))); }

// What a message line carries, for every first part in store order.
std::vector<Sent> Contents(CSmsStore& store) {
  std::vector<Sent> out;
  for (const auto& m : store.Messages()) {
    if (m->m_bLaterPart) continue;
    const SmsTimeStamp& t = m->m_record.timeStamp;
    char time[64];
    std::snprintf(time, sizeof time, "%d/%d/%d %d:%d:%d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    out.push_back({m->GetText(), Field(m->m_record.destination), Field(m->m_record.otherParty), time, m->m_nFolder});
  }
  return out;
}

std::vector<uint8_t> Utf16File(const std::u16string& text, bool mark) {
  std::vector<uint8_t> bytes;
  if (mark) bytes = {0xFF, 0xFE};
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

class SmsTextFormat : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
    folders.AddFixedFolders();
    target.AddFixedFolders();
  }
  CSmsMessage* File(CSmsStore& s, int folder, const WString& text, const char16_t* to, const char16_t* from,
                    SmsTimeStamp when) {
    CSmsMessage m;
    m.SetText(text);
    m.SetDestination(to);
    m.SetNumber(from);
    CSmsMessage* head = s.AddMessage(m, folder);
    EXPECT_TRUE(head);
    for (const auto& p : s.Messages())
      if (p.get() == head || p->m_pHead == head) p->m_record.timeStamp = when;
    return head;
  }
  CSmsFolderTable folders, target;
  CSmsStore store, back;
};

TEST_F(SmsTextFormat, EveryTextNumberTimeAndFolderSurvivesTheRoundTrip) {
  int work = folders.CreateFolder(u"Work, private");
  int empty = folders.CreateFolder(u"Empty");
  ASSERT_GT(work, 0);
  WString longText;
  for (int i = 0; i < 40; ++i) longText += u"Part of a long message " + platform::Utf8ToUtf16(std::to_string(i)) + u". ";
  const std::vector<WString> texts = {u"comma, inside",      u"line\nfeed",        u"lone\rreturn",
                                      u"  blanks both ends  ", u"\tleading tab",     u"back\\slash\\",
                                      u"\"quoted\" start",     u"[Head:720,Fake]",   u"[Head:",
                                      u"Ünïcödé € ж 中",       longText,             u""};
  int folderOf[] = {SMS_FOLDER_INBOX, work, SMS_FOLDER_SENT, SMS_FOLDER_OUTBOX};
  for (size_t i = 0; i < texts.size(); ++i)
    File(store, folderOf[i % 4], texts[i], i % 2 ? u"+4930123" : u"", u"+49170555",
         i % 2 ? Stamp(2004, 2, 29, 23, 59, 58) : Stamp(2030, 12, 31, 0, 0, 1));
  WString text;
  store.WriteTextExport(text, -1, folders);
  // The root's line first; years since 2000.
  EXPECT_EQ(text.substr(0, 15), u"[Head:0\\,SMS],\r");
  EXPECT_NE(text.find(u"0004/02/29 23:59:58,\r\n"), WString::npos);
  EXPECT_NE(text.find(u"0030/12/31 00:00:01,\r\n"), WString::npos);
  EXPECT_NE(text.find(u"[Head:" + platform::Utf8ToUtf16(std::to_string(empty)) + u"\\,Empty],\r\n"), WString::npos);

  // Into the root of a store that has only the fixed folders: user folders
  // come by name, the fixed ones by number.
  EXPECT_EQ(back.ReadTextImport(text, 0, target), static_cast<int>(texts.size()));
  int workBack = 0;
  ASSERT_TRUE(target.FindByName(u"Work, private", &workBack));
  EXPECT_TRUE(target.FindByName(u"Empty"));
  std::vector<Sent> expected = Contents(store);
  std::vector<Sent> got = Contents(back);
  for (Sent& s : expected)
    if (s.folder == work) s.folder = workBack;
  // Export order is the folder table's; compare as sets of lines.
  auto order = [](const Sent& a, const Sent& b) { return a.text < b.text; };
  std::sort(expected.begin(), expected.end(), order);
  std::sort(got.begin(), got.end(), order);
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(back.IsDirty());

  // Again: the names are reused, no second folder appears.
  const size_t tableSize = target.Entries().size();
  back.ReadTextImport(text, 0, target);
  EXPECT_EQ(target.Entries().size(), tableSize);
}

// A message whose folder the table lost is still exported, under a folder
// line that says it is unfiled, and comes back into a folder of that name.
TEST_F(SmsTextFormat, ExportAllKeepsMessagesOfFoldersTheTableLost) {
  File(store, 730, u"lost one", u"", u"+4930", Stamp(2024, 5, 6, 7, 8, 9));
  File(store, SMS_FOLDER_INBOX, u"filed", u"", u"+4930", Stamp(2024, 5, 6, 7, 8, 9));
  File(store, 650, u"lost two", u"", u"+4930", Stamp(2024, 5, 6, 7, 8, 9));
  WString text;
  store.WriteTextExport(text, -1, folders);
  EXPECT_NE(text.find(u"[Head:730\\,Unfiled],\r\nlost one,"), WString::npos);
  EXPECT_NE(text.find(u"[Head:650\\,Unfiled],\r\nlost two,"), WString::npos);
  EXPECT_EQ(back.ReadTextImport(text, 0, target), 3);
  int unfiled = 0;
  ASSERT_TRUE(target.FindByName(u"Unfiled", &unfiled));
  std::vector<WString> inUnfiled;
  for (const Sent& s : Contents(back))
    if (s.folder == unfiled) inUnfiled.push_back(s.text);
  EXPECT_EQ(inUnfiled, (std::vector<WString>{u"lost one", u"lost two"}));
}

TEST_F(SmsTextFormat, OneFolderHasNoFolderLinesAndAGivenFolderIgnoresThem) {
  File(store, SMS_FOLDER_SENT, u"only this", u"+4930", u"", Stamp(2024, 5, 6, 7, 8, 9));
  File(store, SMS_FOLDER_INBOX, u"not this", u"", u"+4930", Stamp(2024, 5, 6, 7, 8, 9));
  WString text;
  store.WriteTextExport(text, SMS_FOLDER_SENT, folders);
  EXPECT_EQ(text, u"only this,+4930,,0024/05/06 07:08:09,\r\n");
  EXPECT_EQ(back.ReadTextImport(u"[Head:600\\,Deleted],\r\n" + text + u"[Head:0\\,SMS],\r\nsecond,,,\r\n", 700, target),
            2);
  for (const Sent& s : Contents(back)) EXPECT_EQ(s.folder, 700);
  EXPECT_EQ(target.Entries().size(), 7u);
}

TEST_F(SmsTextFormat, FolderLinesChooseTheirFolder) {
  int family = target.CreateFolder(u"Family");
  ASSERT_EQ(family, 710);
  struct Case {
    const char16_t* line;
    int folder;  // of the message that follows; -1: a new folder "New"
  } cases[] = {
      {u"", SMS_FOLDER_INBOX},                               // before any folder line
      {u"[Head:0\\,SMS],", SMS_FOLDER_INBOX},                 // the root is no list
      {u"[Head:600\\,Anything],", SMS_FOLDER_DELETED},        // fixed: by number
      {u"[Head:9990\\,Family],", family},                    // user: by name
      {u"[Head:710\\,New],", -1},                           // a user number is no folder
      {u"[Head:x\\,Family],", family},                       // no number: by name
      {u"[Head:500\\,Sent],", SMS_FOLDER_SENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.line));
    CSmsStore s;
    WString text = WString(c.line) + (c.line[0] ? u"\r\n" : u"") + u"message,,,\r\n";
    ASSERT_EQ(s.ReadTextImport(text, 0, target), 1);
    int folder = s.Messages().front()->m_nFolder;
    if (c.folder == -1) {
      int created = 0;
      ASSERT_TRUE(target.FindByName(u"New", &created));
      EXPECT_EQ(folder, created);
      EXPECT_FALSE(target.IsFixed(created));
    } else {
      EXPECT_EQ(folder, c.folder);
    }
  }
  // "[Head:" as one field of more is a message, not a folder line.
  CSmsStore s;
  EXPECT_EQ(s.ReadTextImport(u"[Head:600\\,Deleted],+49,,\r\n", 0, target), 1);
  EXPECT_EQ(s.Messages().front()->m_nFolder, SMS_FOLDER_INBOX);
  EXPECT_EQ(WString(s.Messages().front()->GetText()), u"[Head:600,Deleted]");

  EXPECT_EQ(CSmsStore::ParseHeadLine(u"[Head:710,Work]"), 710);
  WString name;
  EXPECT_EQ(CSmsStore::ParseHeadLine(u"[Head:12,a]b]", &name), 12);
  EXPECT_EQ(name, u"a]b");
  EXPECT_EQ(CSmsStore::ParseHeadLine(u"[Head:,x]"), -1);
  EXPECT_EQ(CSmsStore::ParseHeadLine(u"[Head:99999999999,x]"), -1);
  EXPECT_FALSE(CSmsStore::IsHeadLine(u"[head:1,x]"));
}

TEST_F(SmsTextFormat, TimesAreKeptWhenValidAndLineEndsOfEveryKindSplitLines) {
  platform::LocalTime now = platform::Clock::Now();
  struct Case {
    const char16_t* time;
    bool kept;
  } cases[] = {
      {u"0004/01/02 03:04:05", true}, {u"0030/12/31 23:59:59", true}, {u"2004/01/02 03:04:05", true},
      {u"0004/13/02 03:04:05", false}, {u"0004/01/02 03:04", false},   {u"0004-01-02 03:04:05", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.time));
    CSmsStore s;
    ASSERT_EQ(s.ReadTextImport(u"t,,+49," + WString(c.time) + u",", SMS_FOLDER_INBOX, target), 1);
    const SmsTimeStamp& t = s.Messages().front()->m_record.timeStamp;
    char kept[64];
    std::snprintf(kept, sizeof kept, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    if (c.kept)
      EXPECT_EQ(platform::Utf8ToUtf16(kept), c.time);
    else
      EXPECT_EQ(t.year + 2000, now.year);
  }
  // CR LF, LF alone, CR alone, a mark, an empty line and no last line end.
  CSmsStore s;
  EXPECT_EQ(s.ReadTextImport(u"\xFEFF" u"a,\r\nb,\nc,\r\r\nd,", SMS_FOLDER_INBOX, target), 4);
  std::vector<WString> texts;
  for (const auto& m : s.Messages()) texts.emplace_back(m->GetText());
  EXPECT_EQ(texts, (std::vector<WString>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(s.ReadTextImport(u"\r\n\r\n[Head:0\\,SMS],\r\n", 0, target), 0);
}

TEST_F(SmsTextFormat, FilesCarryTheMarkAndAreReadWithOrWithoutIt) {
  File(store, SMS_FOLDER_INBOX, u"file", u"", u"+49", Stamp(2024, 1, 1, 1, 1, 1));
  ASSERT_TRUE(store.ExportText(u"\\My Documents\\out.txt", -1, folders));
  auto bytes = testsupport::ReadFileBytes(*platform::ResolveDevicePath(u"\\My Documents\\out.txt"));
  WString text;
  store.WriteTextExport(text, -1, folders);
  EXPECT_EQ(bytes, Utf16File(text, true));
  int filed = 0;
  ASSERT_TRUE(back.ImportText(u"\\My Documents\\out.txt", 0, target, &filed));
  EXPECT_EQ(filed, 1);
  testsupport::WriteFileBytes(*platform::ResolveDevicePath(u"\\My Documents\\bare.txt"),
                              Utf16File(u"bare,\nlf only,\n", false));
  ASSERT_TRUE(back.ImportText(u"\\My Documents\\bare.txt", 400, target, &filed));
  EXPECT_EQ(filed, 2);
  EXPECT_FALSE(back.ImportText(u"\\My Documents\\missing.txt", 0, target, &filed));
  EXPECT_FALSE(store.ExportText(u"\\Nowhere\\out.txt", -1, folders));
  // A folder of that name is no file to write.
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\dir.txt"));
  EXPECT_FALSE(store.ExportText(u"\\My Documents\\dir.txt", -1, folders));
}

}  // namespace
