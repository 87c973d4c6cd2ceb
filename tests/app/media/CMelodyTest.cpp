#include "app/common/CMelody.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/DevicePath.h"
#include "platform/melody/MelodyFiles.h"
#include "tests/app/media/MelodyTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(CMelodyTest, NewMelodyHasRtttlDefaults) {
  CMelody m;
  EXPECT_EQ(m.tempo, 160u);
  int d = 0, o = 0;
  m.GetDefaults(&d, &o);
  EXPECT_EQ(d, 4);
  EXPECT_EQ(o, 6);
}

struct ParseCase {
  const char* text;
  int ok;
  const char* name;
  uint32_t tempo;
  const char* notes;
};

TEST(CMelodyTest, ParsesRtttlText) {
  const ParseCase cases[] = {
      {"Beep:d=4,o=5,b=100:8c.6,p,a#", 1, "Beep", 100, "C6/12 P/16 A#5/16"},
      {"x:d=4,o=5,b=100:8c6.", 1, "x", 100, "C6/8"},          // a point after the octave is ignored
      {"x:d=4,o=5,b=100:3c,8.p", 1, "x", 100, "C5/16 P/12"},  // duration 3 is 16 ticks
      {"x:d=3,o=5,b=100:c", 1, "x", 100, "C5/16"},
      {"x:d=8,o=7,b= 200:c,32p.,2.g#4", 1, "x", 200, "C7/8 P/3 G#4/48"},
      {"x:d=4,o=5,b=100:SSkip,e", 1, "x", 100, "E5/16"},
      {"x:d=4,o=5,b=100: c, d", 1, "x", 100, "C5/16 D5/16"},
      {"Twenty-five letters long:d=4,o=5,b=100:c", 1, "Twenty-five letters", 100, "C5/16"},
      // Tempos and octaves beyond what the format holds are clamped.
      {"x:d=4,o=5,b=0:c", 1, "x", 160, "C5/16"},  // 0: as the player plays it
      {"x:d=4,o=5,b=99999999999999:c", 1, "x", 900, "C5/16"},
      {"x:d=4,o=99,b=100:c,d9999", 1, "x", 100, "C8/16 D8/16"},
      {"x:o=5,d=4,b=100:c", 0, nullptr, 0, nullptr},  // keys out of order
      {"x:d=4,o=5,b=100:16c#6.x", 0, nullptr, 0, nullptr},  // seven characters
      {"t:d=4,o=6,b=63:", 0, nullptr, 0, nullptr},          // no notes
      {"x:d=4,o=5,b=100:c,", 0, nullptr, 0, nullptr},       // empty item
      {"x:d=4,o=5,b=100:e#", 0, nullptr, 0, nullptr},       // no such note
      {"x:d=4,o=5,b=100:h", 0, nullptr, 0, nullptr},
      {"x:d=4,o=5,b=100", 0, nullptr, 0, nullptr},
      {"no colon", 0, nullptr, 0, nullptr},
  };
  for (const auto& c : cases) {
    CMelody m;
    ASSERT_EQ(m.ParseRtttl(c.text), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_STREQ(m.name, c.name) << c.text;
    EXPECT_EQ(m.tempo, c.tempo) << c.text;
    EXPECT_EQ(NotesOf(m), c.notes) << c.text;
  }
}

TEST(CMelodyTest, WritesEveryNoteWithItsDurationAndOctave) {
  CMelody m;
  ASSERT_EQ(m.ParseRtttl("Beep:d=4,o=5,b=100:8c.6,p,a#"), 1);
  char buffer[2048];
  ASSERT_EQ(m.WriteRtttl(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "Beep:d=4,o=6,b=100:8C.6,4P,4A#5");
  CMelody back;
  ASSERT_EQ(back.ParseRtttl(buffer), 1);
  EXPECT_EQ(NotesOf(back), NotesOf(m));
}

TEST(CMelodyTest, OctavesAreCappedSoThatEveryWrittenItemReadsBack) {
  // Uncapped, the first item would be written "16C#.12": seven characters,
  // which no reader takes.
  CMelody m;
  ASSERT_EQ(m.ParseRtttl("x:d=16,o=12,b=100:c#.,32d.15,4p"), 1);
  EXPECT_EQ(NotesOf(m), "C#8/6 D8/3 P/16");
  char buffer[2048];
  ASSERT_EQ(m.WriteRtttl(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "x:d=4,o=6,b=100:16C#.8,32D.8,4P");
  CMelody back;
  ASSERT_EQ(back.ParseRtttl(buffer), 1);
  EXPECT_EQ(NotesOf(back), NotesOf(m));
}

TEST(CMelodyTest, LongTextIsRefusedByASmallBufferAndSavedWhole) {
  CMelody m;
  m.SetName(u"Long");
  for (int i = 0; i < 600; ++i) AddNotes(m, "C#7/12");
  std::vector<char> buffer(2048 + 16, 'Z');
  EXPECT_EQ(m.WriteRtttl(buffer.data(), 2048), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[2048], 'Z') << "written past the buffer";

  std::u16string path = TestFolder("long") + u"\\long.rtx";
  ASSERT_EQ(m.SaveFile(path), 1);
  CMelody back;
  ASSERT_EQ(back.LoadFile(path), 1);
  EXPECT_EQ(back.count, 600);
}

TEST(CMelodyTest, DurationsAndTicks) {
  const int durations[] = {1, 2, 4, 8, 16, 32};
  const int plain[] = {64, 32, 16, 8, 4, 2};
  const int dotted[] = {96, 48, 24, 12, 6, 3};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(DurationToTicks(durations[i], false), plain[i]);
    EXPECT_EQ(DurationToTicks(durations[i], true), dotted[i]);
    bool isDotted = true;
    EXPECT_EQ(TicksToDuration(plain[i], &isDotted), i);
    EXPECT_FALSE(isDotted);
    EXPECT_EQ(TicksToDuration(dotted[i], &isDotted), i);
    EXPECT_TRUE(isDotted);
  }
  EXPECT_EQ(DurationToTicks(3, false), 16);
  EXPECT_EQ(DurationToTicks(64, true), 16);
  bool isDotted = true;
  EXPECT_EQ(TicksToDuration(20, &isDotted), 5);
  EXPECT_FALSE(isDotted);
}

TEST(CMelodyTest, NoteNames) {
  struct Case {
    const char* text;
    int note;
    int length;  // -1: no note
  } cases[] = {{"p", 0, 1},  {"C", 1, 1},  {"c#6", 2, 2}, {"D", 3, 1},  {"d#", 4, 2},  {"e", 5, 1},
               {"f", 6, 1},  {"F#", 7, 2}, {"g", 8, 1},   {"G#", 9, 2}, {"a", 10, 1}, {"a#", 11, 2},
               {"b", 12, 1}, {"b#", 0, -1}, {"x", 0, -1}, {"", 0, -1}};
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(ParseNoteName(c.text, &end), c.note) << c.text;
    if (c.length < 0)
      EXPECT_EQ(end, nullptr) << c.text;
    else
      EXPECT_EQ(end, c.text + c.length) << c.text;
  }
}

TEST(CMelodyTest, NoteTextsForTheKeyboard) {
  MelodyNote n;
  n.Set(1, 6, 12, 0);
  EXPECT_STREQ(NoteToText(n), "8C.6");
  n.Set(0, 1, 16, 0);
  EXPECT_STREQ(NoteToText(n), "4P");
  n.Set(0, 1, 3, 0);
  EXPECT_STREQ(NoteToText(n), "32P.");
  n.Set(11, 255, 3, 0);  // the longest text fits the 10 characters
  EXPECT_STREQ(NoteToText(n), "32A#.255");
  n.Set(13, 4, 16, 0);  // no such note: a rest
  EXPECT_STREQ(NoteToText(n), "4P");
}

TEST(CMelodyTest, FilesAreChosenByTheirExtensionAndRoundTrip) {
  std::u16string folder = TestFolder("files");
  const char* notes = "C4/16 P/8 D#5/4 G4/32";
  for (const char16_t* ext : {u".rt", u".mid", u".imy", u".emy"}) {
    CMelody m;
    m.SetName(u"Song");
    m.tempo = 140;
    AddNotes(m, notes);
    std::u16string path = folder + u"\\Song" + ext;
    ASSERT_EQ(m.SaveFile(path), 1);
    CMelody back;
    ASSERT_EQ(back.LoadFile(path), 1) << platform::Utf16ToUtf8(path);
    std::string expected = std::u16string(ext) == u".emy" ? "C4/16 P/4 D#5/4 G4/16" : notes;
    EXPECT_EQ(NotesOf(back), expected) << platform::Utf16ToUtf8(path);
    EXPECT_EQ(back.tempo, std::u16string(ext) == u".emy" ? 160u : 140u);
    // A file of another format is named by its file name without extension.
    EXPECT_STREQ(back.name, "Song");
  }
  // Without folder and cut to 19 characters.
  CMelody m;
  AddNotes(m, notes);
  ASSERT_EQ(m.SaveFile(folder + u"\\A rather long melody name.imy"), 1);
  CMelody back;
  ASSERT_EQ(back.LoadFile(folder + u"\\A rather long melody name.imy"), 1);
  EXPECT_STREQ(back.name, "A rather long melod");
}

TEST(CMelodyTest, LoadFailuresLeaveAnEmptyMelody) {
  std::u16string folder = TestFolder("failures");
  CMelody m;
  AddNotes(m, "C4/16");
  ASSERT_EQ(m.SaveFile(folder + u"\\RING.mid"), 1);
  auto host = platform::ResolveDevicePath(folder + u"\\RING.mid");
  std::filesystem::rename(*host, host->substr(0, host->size() - 3) + "MID");
  CMelody back;
  // The extension is read in any letter case.
  EXPECT_EQ(back.LoadFile(folder + u"\\RING.MID"), 1);
  EXPECT_EQ(back.count, 1);
  EXPECT_EQ(back.LoadFile(folder + u"\\RING.rt"), 0);
  EXPECT_EQ(back.count, 0);
  EXPECT_EQ(back.LoadFile(folder + u"\\missing.rt"), 0);
  EXPECT_EQ(m.SaveFile(u"\\no such folder\\x.rt"), 0);
  std::vector<uint8_t> big(kMaxMelodyTextFile + 1, 'c');
  testsupport::WriteFileBytes(*platform::ResolveDevicePath(folder + u"\\big.imy"), big);
  EXPECT_EQ(back.LoadFile(folder + u"\\big.imy"), 0);
}

}  // namespace
