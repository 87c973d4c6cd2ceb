// The message text format: export and import round trips, the folder lines
// and their folders, times, line ends and the files themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/sms/CSmsFolderTable.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/CodePage.h"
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
      if (p == head || p->m_pHead == head) p->m_record.timeStamp = when;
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

// A file read piece by piece files what its whole text files, in every kind
// of code page: lines and characters cut by the pieces, the shift state of
// a stateful page at a cut, a mark, a line longer than a piece, a last line
// without its end, and an 8-bit file that ends at its first zero byte.
TEST_F(SmsTextFormat, AFileReadInPiecesFilesWhatItsWholeTextFiles) {
  WString text = u"[Head:0\\,SMS],\r\n[Head:720\\,Работа],\r\n";
  auto addLines = [&text](int from, size_t until) {
    for (int i = from; text.size() < until; ++i) {
      WString n = platform::Utf8ToUtf16(std::to_string(i));
      WString words = i % 5 ? u"message " + n + u" \\, with a comma and " + WString(30, char16_t(u'a' + i % 26))
                            : u"Сообщение 日本語 " + n + u" \\, ж";
      text += words + u",,+4917" + n + u",0024/06/0" + WString(1, char16_t(u'1' + i % 9)) + u" 10:20:30,\r\n";
      if (i % 300 == 0) text += u"[Head:0\\,SMS],\r\n[Head:400\\,Inbox],\r\n";
    }
  };
  // The pieces (256 KB) cut the lines before and after the long line in every page.
  addLines(0, 40000);
  text += u"a long destination," + WString(200000, u'9') + u",+49,0024/01/01 00:00:00,\r\n";
  addLines(100000, text.size() + 40000);
  text += u"last without its end,,+4930,0024/01/01 00:00:00,";
  const struct {
    int codePage;
    const char* mark;
  } pages[] = {{65001, ""}, {65001, "\xEF\xBB\xBF"}, {1201, "\xFE\xFF"}, {50220, ""}};
  const WString path = u"\\My Documents\\pieces.csv";
  for (const auto& p : pages) {
    SCOPED_TRACE(p.codePage);
    std::string bytes;
    if (p.codePage == 1200 || p.codePage == 1201) {
      for (char16_t c : text) {
        char pair[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        if (p.codePage == 1201) std::swap(pair[0], pair[1]);
        bytes.append(pair, 2);
      }
    } else {
      ASSERT_TRUE(platform::FromUnicode(p.codePage, text, bytes));
      bytes += std::string("\0after the zero,,+49,\r\n", 23);
    }
    const std::string file = p.mark + bytes;
    testsupport::WriteFileBytes(*platform::ResolveDevicePath(path), std::vector<uint8_t>(file.begin(), file.end()));
    // The whole text as one: up to the zero byte, without the mark.
    WString whole;
    const bool utf16 = p.codePage == 1200 || p.codePage == 1201;
    ASSERT_TRUE(platform::ToUnicode(p.codePage, std::string_view(bytes).substr(0, utf16 ? bytes.size() : bytes.find('\0')), whole));
    CSmsFolderTable wholeFolders, pieceFolders;
    wholeFolders.AddFixedFolders();
    pieceFolders.AddFixedFolders();
    CSmsStore byWhole, byPieces;
    const int expected = byWhole.ReadTextImport(whole, 0, wholeFolders);
    ASSERT_GT(expected, 800);
    SmsTextImportProgress progress;
    ASSERT_TRUE(byPieces.ImportEncodedText(path, p.codePage, 0, pieceFolders, progress));
    EXPECT_EQ(progress.filed, expected);
    EXPECT_EQ(progress.bytesRead, file.size());
    EXPECT_TRUE(byPieces.IsDirty());
    std::vector<Sent> want = Contents(byWhole), got = Contents(byPieces);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << i;
  }
  SmsTextImportProgress progress;
  EXPECT_FALSE(back.ImportEncodedText(u"\\My Documents\\missing.csv", 65001, 0, target, progress));
}

// A cancel stops the reading between pieces: what the pieces before it
// brought is filed, each message whole, and nothing after it.
TEST_F(SmsTextFormat, ACancelKeepsTheMessagesOfThePiecesBeforeIt) {
  const WString path = u"\\My Documents\\pipe.csv";
  const std::string host = *platform::ResolveDevicePath(path);
  std::filesystem::remove(host);
  ASSERT_EQ(mkfifo(host.c_str(), 0600), 0);
  std::string first, second;
  for (int i = 0; first.size() < 300000; ++i) first += "message " + std::to_string(i) + "," + std::string(200, '1') + ",+49,\r\n";
  for (int i = 0; i < 100; ++i) second += "after the cancel,,+49,\r\n";
  // The lines that end inside the first piece of 256 KB.
  const int inFirstPiece = static_cast<int>(std::count(first.begin(), first.begin() + (256 << 10), '\n'));
  SmsTextImportProgress progress;
  bool read = false;
  std::thread worker([&] { read = back.ImportEncodedText(path, 65001, SMS_FOLDER_INBOX, target, progress); });
  int fd = open(host.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // The reader now waits for its second piece.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return progress.filed > 0; }));
  progress.cancel = true;
  ASSERT_EQ(write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
  close(fd);
  worker.join();
  EXPECT_TRUE(read);
  EXPECT_EQ(progress.filed, inFirstPiece);
  EXPECT_EQ(back.Count(), static_cast<size_t>(inFirstPiece));
  EXPECT_EQ(WString(back.Messages().back()->GetText()),
            u"message " + platform::Utf8ToUtf16(std::to_string(inFirstPiece - 1)));
  std::filesystem::remove(host);
}

}  // namespace
