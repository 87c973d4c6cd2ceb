/*
 * Checks CUnicodeTextFile, which reads and writes UTF-16 text as lines of comma-separated fields.
 * When writing, AddField escapes a text into the line buffer, WriteLineBuffer ends the line, and
 * Close puts the finished file in place of the old one. When reading, ReadLine or FindSection sets
 * the current line and GetField takes it apart field by field. The tests compare exact bytes,
 * positions and limits, and also cover wrong modes, refused targets and a failing disk. Files are
 * named by device paths, which HostPath maps to real ones.
 */
#include "platform/text/CUnicodeTextFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/platform/text/TextFileFixtures.h"

using platform::WString;
using namespace textfixtures;

namespace {

std::vector<WString> ReadAllLines(platform::WStringView path) {
  CUnicodeTextFile f;
  EXPECT_TRUE(f.Open(path, TextFileAccess::Read, TextFileCreation::OpenExisting));
  std::vector<WString> lines;
  while (f.ReadLine()) lines.emplace_back(f.CurrentLine());
  return lines;
}

// Splits a whole line by calling ParseField until it fails. The position carries over between
// calls and returns to 0 once the line is used up, so a further call would start the line again. A
// field too long for the buffer also ends the loop, but leaves the position above 0 and trips the
// check.
std::vector<WString> Fields(platform::WStringView line, bool unquote, int size = 256) {
  std::vector<WString> out;
  size_t pos = 0;
  std::vector<char16_t> buf(static_cast<size_t>(size));
  while (CUnicodeTextFile::ParseField(line, pos, buf.data(), size, unquote)) out.emplace_back(buf.data());
  EXPECT_EQ(pos, 0u) << "a used-up line resets its field position";
  return out;
}

WString Repeat(char16_t c, size_t n) { return WString(n, c); }

}  // namespace

TEST(UnicodeTextFile, WritesEscapedFieldsAndReadsThemBack) {
  // Opening for writing does not create folders, so the folder has to exist first.
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Temp"));
  CUnicodeTextFile w(u"\\Temp\\golden.txt", false);
  ASSERT_TRUE(w.IsOpen());
  EXPECT_TRUE(w.AddField(u"a,b"));
  EXPECT_TRUE(w.AddField(u"c\\d"));
  EXPECT_TRUE(w.WriteLineBuffer());
  // The fields take 5 units each with escape and closing comma, and CR LF adds 2, which makes 12
  // units behind the 2 bytes of the byte order mark.
  EXPECT_EQ(w.Tell(), 2 + 2 * 12);
  EXPECT_TRUE(w.Close());
  EXPECT_FALSE(w.Close()) << "closing a closed file";

  EXPECT_EQ(testsupport::ReadFileBytes(HostPath(u"\\Temp\\golden.txt")),
            Utf16Bytes(u"a\\,b,c\\\\d,\r\n"));

  // Other upper and lower case than at creation: device paths must find the file regardless.
  CUnicodeTextFile r(u"\\temp\\GOLDEN.TXT", true);
  ASSERT_TRUE(r.ReadLine());
  char16_t buf[256];
  ASSERT_TRUE(r.GetField(buf, 256, false));
  EXPECT_EQ(WString(buf), u"a,b");
  ASSERT_TRUE(r.GetField(buf, 256, false));
  EXPECT_EQ(WString(buf), u"c\\d");
  // The comma after the last field closes it and does not open another, empty one.
  EXPECT_FALSE(r.GetField(buf, 256, false));
  EXPECT_FALSE(r.ReadLine()) << "a file ending in CR LF has no extra empty line";
}

// A raw CR would end the line early, and raw outer blanks or quotes would be lost on reading. The
// writer therefore has to escape them all, so that the nine texts come back from one line whether
// or not quotes are removed.
TEST(UnicodeTextFile, TextsRoundTripThroughFields) {
  const WString texts[] = {u"line\nfeed", u"carriage\rreturn", u"\r\n", u"back\\slash\\",
                           u"comma,", u" blanks at the ends\t", u"\"quoted\"", u"", u"x"};
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Temp"));
  {
    CUnicodeTextFile w(u"\\Temp\\round.txt", false);
    for (const WString& t : texts) ASSERT_TRUE(w.AddField(t));
    ASSERT_TRUE(w.WriteLineBuffer());
    ASSERT_TRUE(w.Close());
  }
  auto lines = ReadAllLines(u"\\Temp\\round.txt");
  ASSERT_EQ(lines.size(), 1u);
  for (bool unquote : {false, true}) {
    auto fields = Fields(lines[0], unquote);
    ASSERT_EQ(fields.size(), std::size(texts));
    for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i], texts[i]) << i;
  }
}

TEST(UnicodeTextFile, ReadsLinesOfByteFixtures) {
  auto withBom = [](std::u16string_view t) { return Utf16Bytes(t, true); };
  // Adds a single byte, which leaves half a unit at the end of the file. Readers must drop it and
  // not take 0x0D alone for a CR.
  auto odd = [](std::vector<uint8_t> b, uint8_t extra) {
    b.push_back(extra);
    return b;
  };
  // With the byte order mark in front, 1022 units put the CR at unit 1024 and its LF at unit 1025.
  // This is the block edge the case names mean; another length would miss it.
  const WString x1022 = Repeat(u'x', 1022);
  // A line ends at CR, and the unit behind it is skipped whatever it is, while an LF alone is
  // ordinary text. The end of the file closes a last line only if it has content.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<WString> lines;
  } cases[] = {
      {"crlf", withBom(u"a\r\nb\r\n"), {u"a", u"b"}},
      {"no-bom", Utf16Bytes(u"a\r\nb\r\n", false), {u"a", u"b"}},
      {"last-line-without-crlf", withBom(u"a\r\nb"), {u"a", u"b"}},
      {"lf-is-a-character", withBom(u"a\nb\r\n"), {u"a\nb"}},
      {"unit-after-cr-skipped", withBom(u"a\rXb\r\n"), {u"a", u"b"}},
      {"empty-lines", withBom(u"\r\n\r\na\r\n"), {u"", u"", u"a"}},
      {"cr-on-block-edge", withBom(x1022 + u"\r\ny\r\n"), {x1022, u"y"}},
      {"cr-ends-block-and-file", withBom(x1022 + u"\r"), {x1022}},
      {"line-across-block-edge", withBom(x1022 + u"yz\r\n"), {x1022 + u"yz"}},
      {"odd-size", odd(withBom(u"ab"), 0x41), {u"ab"}},
      {"odd-size-after-cr", odd(withBom(u"a\r"), 0x0A), {u"a"}},
      {"truncated-cr", odd(withBom(u"a"), 0x0D), {u"a"}},
      {"bom-only", withBom(u""), {}},
      {"empty", {}, {}},
      {"one-byte", {0xFF}, {}},
  };
  for (const Case& c : cases) {
    auto path = WriteDeviceFile(std::string(c.name) + ".txt", c.bytes);
    EXPECT_EQ(ReadAllLines(path), c.lines) << c.name;
  }
}

TEST(UnicodeTextFile, SplitsFields) {
  // Blanks around a field are dropped unless escaped. An escaped opening quote is plain text, so
  // the field keeps its closing quote too, even when quotes are to be removed.
  struct Case {
    WString line;
    bool unquote;
    std::vector<WString> fields;
  } cases[] = {
      {u"\"x y\" ,z", true, {u"x y", u"z"}},
      {u"\"x y\" ,z", false, {u"\"x y\"", u"z"}},
      {u"Datei\\, Extras,1", true, {u"Datei, Extras", u"1"}},
      {u"a\\nb,c\\\\", false, {u"a\nb", u"c\\"}},
      {u"C:\\", false, {u"C:\\"}},  // a lone backslash at the end stays itself
      {u"a,b\\", true, {u"a", u"b\\"}},
      {u"  a \t,  b  ", false, {u"a", u"b"}},
      {u"a\\ ,\\ b", false, {u"a ", u" b"}},
      {u"a,,b,", false, {u"a", u"", u"b"}},
      {u",", false, {u""}},
      {u" ", false, {u""}},
      {u"", false, {}},
      {u"\"\"", true, {u""}},
      {u"\\\"q\",x", true, {u"\"q\"", u"x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(c.line, c.unquote), c.fields) << platform::Utf16ToUtf8(c.line);
}

TEST(UnicodeTextFile, FieldLongerThanBufferFailsInsideIt) {
  WString fits = Repeat(u'a', 254);
  EXPECT_EQ(Fields(fits + u",b", false), (std::vector<WString>{fits, u"b"}));

  // 255 units and a terminator would just fill the buffer of 256, but the room runs out before the
  // comma is seen, so the call fails. The cut text is still terminated. The vector has 260 units
  // to expose a write beyond the given size.
  WString line = Repeat(u'a', 255) + u",b";
  std::vector<char16_t> buf(260, 0xAAAA);
  size_t pos = 0;
  EXPECT_FALSE(CUnicodeTextFile::ParseField(line, pos, buf.data(), 256, false));
  EXPECT_EQ(platform::TextLength(buf.data()), 255u);
  EXPECT_EQ(buf[256], 0xAAAA) << "nothing written past the buffer";
  EXPECT_EQ(pos, 255u) << "the position stays inside the field";

  pos = 0;
  EXPECT_FALSE(CUnicodeTextFile::ParseField(u"abc", pos, buf.data(), 1, false));
  EXPECT_EQ(buf[0], 0);
}

TEST(UnicodeTextFile, FindsSectionsByPrefixAndStopsAtTheNext) {
  auto path = WriteDeviceFile(
      "sections.txt",
      Utf16Bytes(u"x\r\n\r\n[MenuBar\r\nm1\r\n\r\n[Menu]\r\nm2\r\n[Menu]\r\nm3\r\n"));
  CUnicodeTextFile f(path, true);
  // The name is compared only with the start of the line, so Menu also matches [MenuBar. Passing
  // the closing bracket as well, as in Menu] below, rules out longer names.
  ASSERT_TRUE(f.FindSection(u"Menu"));
  EXPECT_EQ(f.CurrentLine(), u"[MenuBar");
  ASSERT_TRUE(f.ReadLine());
  EXPECT_EQ(f.CurrentLine(), u"m1");
  ASSERT_TRUE(f.ReadLine());
  EXPECT_EQ(f.CurrentLine(), u"") << "an empty line is a line";
  EXPECT_FALSE(f.ReadLine()) << "the next section line ends the section";
  EXPECT_TRUE(f.ReadLine()) << "and has been consumed";
  EXPECT_EQ(f.CurrentLine(), u"m2");
  ASSERT_TRUE(f.FindSection(u"Menu]"));
  // The search goes on from the current position and does not wrap round to the earlier sections.
  EXPECT_FALSE(f.FindSection(u"Menu")) << "no further [Menu line";

  // 9000 units are more than one line may hold. The failed read stops the search, so the [Menu]
  // line right behind it is not found.
  auto longPath = WriteDeviceFile("long.txt", Utf16Bytes(Repeat(u'x', 9000) + u"\r\n[Menu]\r\n"));
  CUnicodeTextFile g(longPath, true);
  EXPECT_FALSE(g.FindSection(u"Menu")) << "an over-long line ends the search";
}

TEST(UnicodeTextFile, LineLimits) {
  // One unit less than the limit is the longest line that can be read whole. The second line has 3
  // units too many: the first read fails but delivers 8447 units, and the next returns the
  // remaining 3.
  WString longest = Repeat(u'y', CUnicodeTextFile::kMaxLineUnits - 1);
  auto path = WriteDeviceFile(
      "limits.txt", Utf16Bytes(longest + u"\r\n" + Repeat(u'z', CUnicodeTextFile::kMaxLineUnits + 3)));
  CUnicodeTextFile f(path, true);
  ASSERT_TRUE(f.ReadLine());
  EXPECT_EQ(f.CurrentLine(), longest);
  EXPECT_FALSE(f.ReadLine()) << "8447 units without CR";
  EXPECT_EQ(f.CurrentLine().size(), size_t(CUnicodeTextFile::kMaxLineUnits));
  ASSERT_TRUE(f.ReadLine()) << "the rest of the line follows";
  EXPECT_EQ(f.CurrentLine(), u"zzz");

  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Temp"));
  CUnicodeTextFile w(u"\\Temp\\limits-w.txt", false);
  EXPECT_TRUE(w.AddField(Repeat(u'a', 8445)));  // 8446 units with the comma
  // One unit is left, so b still goes in but its comma does not. The call reports failure, yet the
  // b stays in the line, as the bytes checked below show.
  EXPECT_FALSE(w.AddField(u"b"));
  EXPECT_FALSE(w.AddField(u"c")) << "the line is full";
  EXPECT_TRUE(w.WriteLineBuffer());
  EXPECT_TRUE(w.AddField(u"next"));
  EXPECT_TRUE(w.WriteLineBuffer());
  EXPECT_TRUE(w.Close());
  // The first line is cut at the line buffer's end: 8447 units and CR LF.
  auto bytes = testsupport::ReadFileBytes(HostPath(u"\\Temp\\limits-w.txt"));
  auto tail = Utf16Bytes(u",b\r\nnext,\r\n", false);
  // The 14 bytes at the end are the second line: five units for next and its comma, two for CR LF.
  // Writing the full line has made the buffer usable again.
  ASSERT_EQ(bytes.size(), 2 + 2 * (CUnicodeTextFile::kMaxLineUnits + 2) + 14u);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size())));
}

TEST(UnicodeTextFile, TellAndSeekAcrossBlocks) {
  std::u16string text;
  for (int i = 0; i < 600; ++i) text += u"line " + platform::Utf8ToUtf16(std::to_string(i)) + u"\r\n";
  auto path = WriteDeviceFile("seek.txt", Utf16Bytes(text));
  CUnicodeTextFile f(path, true);
  EXPECT_EQ(f.Tell(), 2);
  std::vector<int64_t> positions;
  std::vector<WString> lines;
  while (f.ReadLine()) {
    lines.emplace_back(f.CurrentLine());
    positions.push_back(f.Tell());
  }
  ASSERT_EQ(lines.size(), 600u);
  EXPECT_EQ(positions.back(), int64_t(2 + 2 * text.size()));
  // positions[i] lies behind line i, so reading from there gives line i + 1. 598 is therefore the
  // highest usable index of 600 lines.
  for (size_t i : {0u, 150u, 151u, 598u}) {
    EXPECT_EQ(f.Seek(positions[i]), positions[i]);
    ASSERT_TRUE(f.ReadLine());
    EXPECT_EQ(f.CurrentLine(), lines[i + 1]);
  }
  EXPECT_EQ(f.Seek(2), 2);
  ASSERT_TRUE(f.ReadLine());
  EXPECT_EQ(f.CurrentLine(), u"line 0");
  EXPECT_EQ(f.Seek(2), 2) << "the start of the block in the buffer";
  ASSERT_TRUE(f.ReadLine());
  EXPECT_EQ(f.CurrentLine(), u"line 0");
  EXPECT_EQ(f.Seek(-1), -1);
  // A position behind the end is accepted; only the read that follows fails.
  EXPECT_EQ(f.Seek(1 << 20), 1 << 20);
  EXPECT_FALSE(f.ReadLine());
}

TEST(UnicodeTextFile, ClosedOrWrongModeChangesNothing) {
  CUnicodeTextFile f;
  // The first unit is a marker: on a closed file GetField must leave the buffer alone, not even
  // writing a terminator.
  char16_t buf[8] = {u'q'};
  EXPECT_EQ(f.Tell(), -1);
  EXPECT_EQ(f.Seek(0), -1);
  EXPECT_FALSE(f.ReadLine());
  EXPECT_FALSE(f.FindSection(u"x"));
  EXPECT_FALSE(f.GetField(buf, 8, false));
  EXPECT_EQ(buf[0], u'q');
  EXPECT_FALSE(f.AddField(u"x"));
  EXPECT_FALSE(f.WriteLineBuffer());
  EXPECT_FALSE(f.Close());

  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Temp"));
  CUnicodeTextFile w(u"\\Temp\\mode.txt", false);
  ASSERT_TRUE(w.AddField(u"kept"));
  // Reading and seeking fail on a file opened for writing, and must not disturb the field already
  // waiting in the line buffer.
  EXPECT_FALSE(w.ReadLine());
  EXPECT_EQ(w.Seek(0), -1);
  EXPECT_TRUE(w.WriteLineBuffer());
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(ReadAllLines(u"\\Temp\\mode.txt"), std::vector<WString>{u"kept,"});

  CUnicodeTextFile r(u"\\Temp\\mode.txt", true);
  EXPECT_FALSE(r.AddField(u"x"));
  EXPECT_FALSE(r.WriteLineBuffer());
}

TEST(UnicodeTextFile, OpenRefusesBadTargets) {
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Temp\\dir"));
  WriteDeviceFile("exists.txt", Utf16Bytes(u"old\r\n"));
  CUnicodeTextFile f;
  // The path climbs above the device root, so it must be refused before anything is created.
  EXPECT_FALSE(f.Open(u"\\..\\..\\escape.txt", TextFileAccess::Write, TextFileCreation::CreateAlways));
  EXPECT_FALSE(f.Open(u"\\Temp\\missing.txt", TextFileAccess::Read, TextFileCreation::OpenExisting));
  // OpenAlways does not create a file when opened for reading. The check for missing.txt further
  // down covers this and the two failed writes.
  EXPECT_FALSE(f.Open(u"\\Temp\\missing.txt", TextFileAccess::Read, TextFileCreation::OpenAlways));
  EXPECT_FALSE(f.Open(u"\\Temp\\dir", TextFileAccess::Read, TextFileCreation::OpenExisting));
  EXPECT_FALSE(f.Open(u"\\Temp\\dir", TextFileAccess::Write, TextFileCreation::CreateAlways));
  EXPECT_FALSE(f.Open(u"\\NoFolder\\x.txt", TextFileAccess::Write, TextFileCreation::CreateAlways));
  EXPECT_FALSE(f.Open(u"\\Temp\\exists.txt", TextFileAccess::Write, TextFileCreation::CreateNew));
  EXPECT_FALSE(f.Open(u"\\Temp\\missing.txt", TextFileAccess::Write, TextFileCreation::OpenExisting));
  EXPECT_FALSE(f.Open(u"\\Temp\\missing.txt", TextFileAccess::Write, TextFileCreation::TruncateExisting));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(ReadAllLines(u"\\Temp\\exists.txt"), std::vector<WString>{u"old"});
  EXPECT_FALSE(std::filesystem::exists(HostPath(u"\\Temp\\missing.txt")));

  // Reopening an open object closes the first file.
  ASSERT_TRUE(f.Open(u"\\Temp\\exists.txt", TextFileAccess::Read, TextFileCreation::OpenExisting));
  ASSERT_TRUE(f.Open(u"\\Temp\\new.txt", TextFileAccess::Write, TextFileCreation::CreateNew));
  EXPECT_TRUE(f.AddField(u"n"));
  EXPECT_TRUE(f.WriteLineBuffer());
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(ReadAllLines(u"\\Temp\\new.txt"), std::vector<WString>{u"n,"});
}

TEST(UnicodeTextFile, WritesReplaceTheTargetOnlyWhenComplete) {
  auto path = WriteDeviceFile("atomic.txt", Utf16Bytes(u"old\r\n"));
  // Sets permissions that a new file would not normally get, so that a replacement made with
  // default ones would be noticed.
  chmod(HostPath(path).c_str(), 0600);
  std::vector<WString> expected;
  {
    CUnicodeTextFile w;
    ASSERT_TRUE(w.Open(path, TextFileAccess::Write, TextFileCreation::OpenAlways));
    for (int i = 0; i < 3000; ++i) {
      WString t = u"record " + platform::Utf8ToUtf16(std::to_string(i));
      ASSERT_TRUE(w.AddField(t));
      ASSERT_TRUE(w.WriteLineBuffer());
      expected.push_back(t + u",");
    }
    // By now some 80 KB have been passed on, but they must not show under the real name until the
    // file is closed. OpenAlways also replaces the old content rather than adding to it.
    EXPECT_EQ(ReadAllLines(path), std::vector<WString>{u"old"}) << "a crash now leaves the old file";
    EXPECT_TRUE(w.AddField(u"lost"));
  }  // destruction closes and commits; the unwritten line is lost
  EXPECT_EQ(ReadAllLines(path), expected);
  struct stat st {};
  ASSERT_EQ(stat(HostPath(path).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replacement keeps the old permissions";
  auto folder = HostPath(u"\\Temp");
  // The finished data must have been moved into place, with no temporary file left in the folder.
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(UnicodeTextFile, FullDiskReportsFailureAndKeepsTheOldFile) {
  auto path = WriteDeviceFile("full.txt", Utf16Bytes(u"old\r\n"));
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the size limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored, the write returns an error instead, and that error is what the test needs.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the saved value can be restored
  // without special rights.
  small.rlim_cur = 8192;  // the disk is full after 8 KiB
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  CUnicodeTextFile w(path, false);
  bool allWritten = true;
  for (int i = 0; i < 1000; ++i) {
    w.AddField(u"0123456789012345678901234567890123456789");
    // The write comes first in the expression, so it still runs after an earlier failure. Each
    // line takes 43 units or 86 bytes, so 1000 of them go far beyond 8192.
    allWritten = w.WriteLineBuffer() && allWritten;
  }
  bool closed = w.Close();
  // The limit holds for the whole process, so it is lifted before the checks, which may write
  // output of their own.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(allWritten);
  EXPECT_FALSE(closed);
  EXPECT_EQ(ReadAllLines(path), std::vector<WString>{u"old"});

  // A small file that fits the remaining room is still written.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The failed attempt must not block the next one: the same path is written again, now with only
  // 14 bytes, and replaces the old file.
  CUnicodeTextFile v(path, false);
  v.AddField(u"new");
  v.WriteLineBuffer();
  closed = v.Close();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_TRUE(closed);
  EXPECT_EQ(ReadAllLines(path), std::vector<WString>{u"new,"});
}
