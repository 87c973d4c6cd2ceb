/*
 * Checks how CTextStore takes texts from a UTF-16 language file and when it falls back to a
 * built-in table. The fixture writes one file full of awkward lines, opens it in store_ before its
 * tests and records the system sounds played. A lookup finds its section behind [Common], then
 * reads lines and splits them into fields. A string missing there comes from the built-in table,
 * while dialog and menu lookups simply fail. The sound player and the message box hook outlive a
 * single test, so teardown resets both. The closing tests cover reopening under concurrent readers
 * and the global store.
 */
#include "platform/text/CTextStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

#include "platform/core/SystemSound.h"
#include "platform/core/Thread.h"
#include "tests/platform/text/TextFileFixtures.h"

using platform::WString;
using namespace textfixtures;

namespace {

// A language file with the traps the lookup rules must keep.
const char16_t kLanguageFile[] =
    u"; texts before Common are never read\r\n"
    u"[String]\r\n"
    u"65000,Before Common\r\n"
    u"[Common]\r\n"
    u"[Dialog]\r\n"
    u"[1001]\r\n"
    u"Caption 1001\r\n"
    u"1,One\r\n"
    u"[100]\r\n"
    u"Never reached\r\n"
    u"[300]\r\n"
    u"\"Options\",ignored\r\n"
    u"1000,\"OK text\"\r\n"
    u"1001,  Plain  \r\n"
    u"9999,No child\r\n"
    u"1002\r\n"
    u"1003,After the end\r\n"
    u"[400]\r\n"
    u"[String]\r\n"
    u"65097,\"Really exit?\"\r\n"
    u" 65001 ,Blank id\r\n"
    u"65002\r\n"
    u"65003,After a line without text\r\n"
    u"65004,Datei\\, Extras\r\n"
    u"65006,0123456789012345678901234567890123456789\r\n"
    u"65003,Second of the same id\r\n"
    u"\r\n"
    u"65005,Hidden by the empty line\r\n"
    u"[Menu]\r\n"
    u"[200]\r\n"
    u"\"&File\"\r\n"
    u"1,\"&Open\"\r\n"
    u"2,Close\r\n"
    u"Datei\\, Extras\r\n"
    u"[201]\r\n"
    u"Other menu";

// The ids are chosen against the file: 65000, 65002 and 65005 have a line there that must not win,
// 65097 has one that must, and 65100 has none. Changing an id here can make a lookup test pass for
// the wrong reason.
const BuiltinString kTestStrings[] = {
    {65000, u"Built-in 65000"}, {65002, u"Built-in 65002"}, {65005, u"Built-in 65005"},
    {65097, u"Built-in exit"},  {65100, u"Built-in only"},
};

// Both statics are initialised on the first call, so the texts are added once however many
// fixtures ask for the table. Adding the same ids again would be refused.
BuiltinStringTable& TestStrings() {
  static BuiltinStringTable table("test");
  static bool added = table.Add(kTestStrings);
  (void)added;
  return table;
}

// Plays the part of the dialog window. The caption starts with a text that is not in the language
// file, so finding it unchanged proves that SetCaption was not called.
class RecordingSink : public IDialogTextSink {
 public:
  explicit RecordingSink(std::set<int> children) : children_(std::move(children)) {}
  void SetCaption(platform::WStringView text) override { caption = WString(text); }
  // The answer decides whether a control text is delivered: with children 1000, 1001 and 1003, the
  // text for 9999 must not reach SetChildText.
  bool HasChild(int id) const override { return children_.count(id) != 0; }
  void SetChildText(int id, platform::WStringView text) override { texts[id] = WString(text); }
  WString caption = u"resource caption";
  std::map<int, WString> texts;

 private:
  std::set<int> children_;
};

class TextStore : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = WriteDeviceFile("kal2Res.txt", Utf16Bytes(kLanguageFile));
    ASSERT_TRUE(store_.Open(path_));
    // The lambda holds this, so the player has to be removed before the fixture object goes away;
    // TearDown does that.
    platform::SetSystemSoundPlayer([this](platform::SystemSound s) { sounds_.push_back(s); });
  }
  void TearDown() override {
    platform::SetSystemSoundPlayer(nullptr);
    CTextStore::SetMessageBoxHook(nullptr);
  }
  // Drops the result of LoadString. An id found in neither source still shows, because the string
  // then comes back empty.
  WString Text(int id) {
    WString t;
    store_.LoadString(id, t);
    return t;
  }
  // Byte position after the n-th (from 1) occurrence of line in the file.
  static int64_t After(std::u16string_view line, int n = 1) {
    std::u16string_view file(kLanguageFile);
    size_t at = 0;
    // The needle includes CR LF, so only a match at the end of a line counts. Later rounds start
    // one unit behind the last hit. The line must occur at least n times, as a failed find is not
    // checked.
    for (int i = 0; i < n; ++i) at = file.find(std::u16string(line) + u"\r\n", i ? at + 1 : 0);
    // Two bytes for the byte order mark, then two per unit, with CR LF as two more units. [Common]
    // starts at unit 69 and has 8 units, which gives 2 + 2 * (69 + 8 + 2) = 160.
    return 2 + 2 * static_cast<int64_t>(at + line.size() + 2);
  }

  WString path_;
  CTextStore store_{TestStrings()};
  std::vector<platform::SystemSound> sounds_;
};

}  // namespace

TEST_F(TextStore, SectionsAreSearchedAfterCommon) {
  EXPECT_EQ(store_.SeekSection(CTextStore::kCommon), After(u"[Common]"));
  EXPECT_EQ(store_.SeekSection(CTextStore::kDialog), After(u"[Dialog]"));
  // The second [String] is the right one: the first stands before [Common] and must be skipped.
  EXPECT_EQ(store_.SeekSection(CTextStore::kString), After(u"[String]", 2));
  EXPECT_EQ(store_.SeekSection(CTextStore::kMenu), After(u"[Menu]"));
  EXPECT_EQ(store_.SeekSection(4), -1);

  // Without [Common] no section can be reached, although [String] and [Dialog] are there. That is
  // why 65097 gives the built-in text and not x.
  auto noCommon = WriteDeviceFile("nocommon.txt", Utf16Bytes(u"[String]\r\n65097,x\r\n[Dialog]\r\n[1]\r\nc\r\n"));
  CTextStore other(TestStrings());
  ASSERT_TRUE(other.Open(noCommon));
  for (int s = 0; s < 4; ++s) EXPECT_EQ(other.SeekSection(s), -1) << s;
  WString t;
  EXPECT_TRUE(other.LoadString(65097, t));
  EXPECT_EQ(t, u"Built-in exit");
  RecordingSink sink({});
  EXPECT_FALSE(other.LoadDialogTexts(1, sink));
}

// A line without text, such as 65002, hands its id to the built-in table but does not end the
// section, so 65003 is still found. An empty line does end it, which hides 65005.
TEST_F(TextStore, StringLookupRules) {
  struct Case {
    int id;
    const char16_t* text;
    const char* why;
  } cases[] = {
      {65097, u"Really exit?", "quotes removed"},
      {65001, u"Blank id", "blanks around the id dropped"},
      {65002, u"Built-in 65002", "a matching line without text"},
      {65003, u"After a line without text", "the first line of an id wins"},
      {65004, u"Datei, Extras", "escaped comma"},
      {65005, u"Built-in 65005", "behind the empty line"},
      {65000, u"Built-in 65000", "before Common"},
      {65100, u"Built-in only", "not in the file"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.id), c.text) << c.why;
  // The stale content shows that a failed lookup clears the target instead of leaving it alone.
  WString t = u"stale";
  EXPECT_FALSE(store_.LoadString(12345, t));
  EXPECT_EQ(t, u"");
}

TEST_F(TextStore, LoadStringBufferCutsToTheBuffer) {
  std::vector<char16_t> buf(40, 0xAAAA);
  // The size counts the terminator: of the 40 digits, 31 are copied and the 32nd unit is the zero.
  // The unit at index 32 must keep its fill value.
  ASSERT_TRUE(store_.LoadStringBuffer(TestStrings(), 65006, buf.data(), 32));
  EXPECT_EQ(WString(buf.data()), u"0123456789012345678901234567890");
  EXPECT_EQ(buf[32], 0xAAAA);

  ASSERT_TRUE(store_.LoadStringBuffer(TestStrings(), 65100, buf.data(), 8));
  EXPECT_EQ(WString(buf.data()), u"Built-i");
  EXPECT_FALSE(store_.LoadStringBuffer(TestStrings(), 12345, buf.data(), 8));
  EXPECT_EQ(buf[0], 0);
  // With size 0 there is no room even for the terminator, so the call fails although the id
  // exists.
  EXPECT_FALSE(store_.LoadStringBuffer(TestStrings(), 65097, buf.data(), 0));
}

TEST_F(TextStore, DialogBlocks) {
  // Blocks are matched by the start of their line. [1001] begins with [100 and comes first, so the
  // real [100] block is not reached.
  auto prefix = store_.FindDialogTexts(100);
  ASSERT_TRUE(prefix);
  EXPECT_EQ(prefix->caption, u"Caption 1001") << "dialog 100 matches the earlier block of 1001";

  auto texts = store_.FindDialogTexts(300);
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->caption, u"\"Options\"") << "the caption keeps its quotes";
  using Controls = std::vector<std::pair<int, WString>>;
  EXPECT_EQ(texts->controls, (Controls{{1000, u"OK text"}, {1001, u"Plain"}, {9999, u"No child"}}));

  RecordingSink sink({1000, 1001, 1003});
  EXPECT_TRUE(store_.LoadDialogTexts(300, sink));
  EXPECT_EQ(sink.caption, u"\"Options\"");
  EXPECT_EQ(sink.texts, (std::map<int, WString>{{1000, u"OK text"}, {1001, u"Plain"}}));

  RecordingSink untouched({1});
  EXPECT_FALSE(store_.LoadDialogTexts(400, untouched)) << "a block without a caption line";
  EXPECT_FALSE(store_.LoadDialogTexts(555, untouched));
  EXPECT_TRUE(sounds_.empty());
  // A missing block makes LoadWindowTexts play the question sound, while LoadDialogTexts failed
  // silently just before. Neither may touch the sink.
  EXPECT_FALSE(store_.LoadWindowTexts(555, untouched));
  EXPECT_EQ(sounds_, std::vector<platform::SystemSound>{platform::SystemSound::Question});
  EXPECT_EQ(untouched.caption, u"resource caption");
  EXPECT_TRUE(untouched.texts.empty());
  EXPECT_TRUE(store_.LoadWindowTexts(300, untouched));
  EXPECT_EQ(untouched.caption, u"\"Options\"");
}

TEST_F(TextStore, MenuBlocks) {
  using Shape = std::vector<std::vector<int>>;
  using Items = std::vector<std::optional<WString>>;
  // Each inner list holds the item ids of one popup, with 0 for a separator. Items 10 and 11 find
  // no line before [201], so they stay without text, yet their popup is kept because it has a
  // caption.
  auto menu = store_.FindMenuTexts(200, Shape{{1, 0, 2}, {10, 11}, {20}});
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->size(), 2u) << "the third popup has no caption line";
  EXPECT_EQ((*menu)[0].caption, u"&File");
  EXPECT_EQ((*menu)[0].items, (Items{u"&Open", std::nullopt, u"Close"})) << "a separator reads no line";
  EXPECT_EQ((*menu)[1].caption, u"Datei, Extras");
  EXPECT_EQ((*menu)[1].items, (Items{std::nullopt, std::nullopt})) << "the block ends for good at [201]";

  // Item 3 reads the line meant as the second popup's caption. With that line used up, the second
  // popup has none and is left out.
  auto cut = store_.FindMenuTexts(200, Shape{{1, 0, 2, 3}, {10}});
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->size(), 1u);
  EXPECT_EQ((*cut)[0].items, (Items{u"&Open", std::nullopt, u"Close", std::nullopt}))
      << "an id field of more than 8 characters ends the item loop and uses up its line";

  EXPECT_FALSE(store_.FindMenuTexts(999, Shape{{1}}));
}

TEST_F(TextStore, MessageBoxThroughTheHook) {
  struct Default {
    unsigned type;
    int answer;
  } defaults[] = {{CTextStore::kMbOk, 1},       {CTextStore::kMbOkCancel, 2},
                  {CTextStore::kMbYesNoCancel, 2}, {CTextStore::kMbYesNo, 7},
                  {CTextStore::kMbYesNo | 0x20, 7}, {CTextStore::kMbRetryCancel, 2},
                  {CTextStore::kMbAbortRetryIgnore, 3}};
  // With no hook set, the answer depends on the buttons alone: adding 0x20 to the yes/no type
  // still gives 7.
  for (const Default& d : defaults) EXPECT_EQ(store_.MessageBox(65097, d.type), d.answer) << d.type;

  std::vector<std::tuple<WString, unsigned, unsigned>> shown;
  std::vector<int> ids;
  CTextStore::SetMessageBoxHook([&](int id, platform::WStringView text, unsigned type, unsigned help) {
    ids.push_back(id);
    shown.emplace_back(WString(text), type, help);
    return CTextStore::kIdYes;
  });
  EXPECT_EQ(store_.MessageBox(65097, CTextStore::kMbYesNo | 0x20, 7), CTextStore::kIdYes);
  EXPECT_EQ(store_.MessageBox(65100), CTextStore::kIdYes);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(ids, (std::vector<int>{65097, 65100}));
  EXPECT_EQ(shown[0], std::make_tuple(WString(u"Really exit?"), 0x24u, 7u));
  EXPECT_EQ(std::get<0>(shown[1]), u"Built-in only");
}

TEST_F(TextStore, WithoutFileEverythingFallsBack) {
  CTextStore none(TestStrings());
  EXPECT_FALSE(none.Open(u"\\Windows\\kal2Res.txt"));
  EXPECT_FALSE(none.IsOpen());
  char16_t name[8];
  EXPECT_FALSE(none.GetFileName(name, 8));
  WString t;
  EXPECT_TRUE(none.LoadString(65097, t));
  EXPECT_EQ(t, u"Built-in exit");
  RecordingSink sink({1000});
  EXPECT_FALSE(none.LoadDialogTexts(300, sink));
  // Unlike a missing block in an open file, a store with no file stays silent here.
  EXPECT_FALSE(none.LoadWindowTexts(300, sink));
  EXPECT_TRUE(sounds_.empty());
  EXPECT_FALSE(none.FindMenuTexts(200, std::vector<std::vector<int>>{{1}}));
  EXPECT_EQ(none.SeekSection(CTextStore::kCommon), -1);

  // Reopening forgets the earlier file; Close leaves only the built-in texts.
  EXPECT_EQ(Text(65097), u"Really exit?");
  EXPECT_FALSE(store_.Open(WString(300, u'x')));
  EXPECT_FALSE(store_.IsOpen()) << "a path too long for the store is refused";
  EXPECT_EQ(Text(65097), u"Built-in exit");
  ASSERT_TRUE(store_.Open(path_));
  store_.Close();
  // 65004 exists only in the file, so after Close nothing is left to fall back on.
  EXPECT_EQ(Text(65004), u"");
}

TEST_F(TextStore, GetFileNameCutsToTheBuffer) {
  char16_t buf[64];
  ASSERT_TRUE(store_.GetFileName(buf, 64));
  EXPECT_EQ(WString(buf), path_);
  ASSERT_TRUE(store_.GetFileName(buf, 5));
  EXPECT_EQ(WString(buf), path_.substr(0, 4));
}

TEST_F(TextStore, FileWithoutByteOrderMarkAndEscapes) {
  auto path = WriteDeviceFile(
      "nobom.txt", Utf16Bytes(u"[Common]\r\n[String]\r\n65097,Tail\\\r\n65004,\\\"q\\\"\r\n", false));
  ASSERT_TRUE(store_.Open(path));
  EXPECT_EQ(Text(65097), u"Tail\\") << "a field ending in a lone backslash";
  EXPECT_EQ(Text(65004), u"\"q\"");
}

TEST_F(TextStore, LookupsWhileReopeningFromOtherThreads) {
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.push_back(platform::StartThread("textreader", [&] {
      while (!stop) {
        WString t;
        store_.LoadString(65097, t);
        // Both texts are right, since the file may be closed at that moment. Anything else would
        // be a half-changed state.
        if (t != u"Really exit?" && t != u"Built-in exit") ++bad;
        auto d = store_.FindDialogTexts(300);
        if (d && d->controls.size() != 3) ++bad;
      }
    }));
  for (int i = 0; i < 50; ++i) {
    store_.Open(path_);
    store_.Close();
  }
  stop = true;
  // The readers use stop, bad and store_ by reference, so they must have ended before the test
  // returns.
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad, 0);
}

TEST(TextStoreGlobal, UsesTheProgramTable) {
  static const BuiltinString kProgram[] = {{65999, u"Program text"}};
  ASSERT_TRUE(ProgramStrings().Add(kProgram));
  EXPECT_FALSE(ProgramStrings().Add(std::vector<BuiltinString>{{65999, u"Other"}}));
  WString t;
  EXPECT_TRUE(theTextStore.LoadString(65999, t));
  EXPECT_EQ(t, u"Program text") << "the first text of an id stays";
  char16_t buf[4];
  // The result counts the copied units without the terminator: 3 for a buffer of 4.
  EXPECT_EQ(ProgramStrings().LoadStringBuffer(65999, buf, 4), 3);
  EXPECT_EQ(WString(buf), u"Pro");
  EXPECT_EQ(ProgramStrings().LoadStringBuffer(65999, buf, 0), 0);
}
