#include "app/common/CIMelodyCodec.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/app/media/MelodyTestUtil.h"

namespace {

std::string Text(const std::string& melody, const std::string& beat = "BEAT:180\r\n") {
  return "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\n" + beat + "MELODY:" + melody + "\r\nEND:IMELODY\r\n";
}

struct ReadCase {
  std::string text;
  int ok;
  uint32_t tempo;
  const char* notes;
};

TEST(CIMelodyCodecTest, ReadsMelodies) {
  const ReadCase cases[] = {
      {Text("*5c2#d3.(e4@2)r1"), 1, 180, "C5/16 D#4/12 E4/4 E4/4 P/32"},
      // Keys in lower case, Unix line ends.
      {"begin:imelody\nbeat:100\nmelody:&b1:*0c5;\nend:imelody\n", 1, 100, "A#4/48 C0/3"},
      {Text("c0.d0"), 1, 180, "C4/96 D4/64"},  // a dotted whole note keeps its length
      {Text("ledonc2vibeon*8b3backoff"), 1, 180, "C4/16 B8/8"},
      {Text("*9#e&cc9x"), 1, 180, ""},  // no such octave, sharp, flat or duration
      {Text("((c3@2)d3@2)"), 1, 180, "C4/8 C4/8 D4/8 C4/8 C4/8 D4/8"},
      {Text("(c3)(d3@0)(e3@1"), 1, 180, "D4/8 E4/8"},  // no count; for ever: once; never closed
      {Text("c2", "BEAT:5\r\n"), 1, 25, "C4/16"},      // beats beyond the format are clamped
      {Text("c2", "BEAT:100000\r\n"), 1, 900, "C4/16"},
      {Text("c2", ""), 1, 77, "C4/16"},  // no beat: the list keeps its tempo
      {"BEGIN:IMELODY\r\nBEAT:120\r\nEND:IMELODY\r\n", 1, 120, ""},
      {"BEAT:120\r\nMELODY:c2\r\n", 1, 120, "C4/16"},  // without its begin line: still read
      {"Just some notes about\r\nBEAT:120 and c2\r\n", 0, 77, ""},  // no line of the format
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), 0, 77, ""},
  };
  for (const auto& c : cases) {
    CNoteList list;
    list.tempo = 77;
    CIMelodyCodec codec;
    ASSERT_EQ(codec.ReadText(c.text, list), c.ok) << c.text;
    EXPECT_EQ(list.tempo, c.tempo) << c.text;
    EXPECT_EQ(NotesOf(list), c.notes) << c.text;
  }
}

TEST(CIMelodyCodecTest, KeepsHeaderValuesWithinTheirSizes) {
  CIMelodyCodec codec;
  CNoteList list;
  std::string longName(100, 'n');
  ASSERT_EQ(codec.ReadText("NAME:" + longName + "\r\nSTYLE:S1234567890123456789\r\nMELODY:c2\r\n", list), 1);
  EXPECT_EQ(codec.name.size(), 63u);
  EXPECT_EQ(codec.style.size(), 15u);
  EXPECT_EQ(codec.volume, "V7");
}

TEST(CIMelodyCodecTest, RepeatsCannotExplode) {
  struct Case {
    std::string melody;
    int ok;
    int notes;
  } cases[] = {
      {"((((c5@3)@3)@3)@3)", 1, 81},
      {"(c5@16385)", 0, 0},
      {"(((((c5@2)@2)@2)@2)@2)", 0, 0},  // nested five deep
      {"((((x@99999)@99999)@99999)@99999)", 0, 0},
  };
  for (const auto& c : cases) {
    CNoteList list;
    // An expansion that exploded would not end within the test's time-out.
    EXPECT_EQ(CIMelodyCodec().ReadText(Text(c.melody), list), c.ok) << c.melody;
    if (c.ok) {
      EXPECT_EQ(list.count, c.notes) << c.melody;
    }
  }
}

TEST(CIMelodyCodecTest, WritesEveryNoteSoThatItReadsBack) {
  CNoteList list;
  list.SetName(u"Tune\r\nBEAT:1");
  list.tempo = 120;
  AddNotes(list, "C4/16 C#5/8 P/32 B8/96 D0/3 E9/20 F4/1");
  std::string text = CIMelodyCodec::WriteText(list);
  EXPECT_EQ(text,
            "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:Tune  BEAT:1\r\nBEAT:120\r\n"
            "MELODY:c2*5#c3r1*8b0.*0d5.*8e2f5\r\nEND:IMELODY\r\n");
  CNoteList back;
  ASSERT_EQ(CIMelodyCodec().ReadText(text, back), 1);
  EXPECT_EQ(back.tempo, 120u);
  // Lengths the format has no digit for come back as the nearest it has.
  EXPECT_EQ(NotesOf(back), "C4/16 C#5/8 P/32 B8/96 D0/3 E8/16 F4/2");
}

TEST(CIMelodyCodecTest, TemposOutsideTheFormatAreWrittenClamped) {
  struct Case {
    uint32_t tempo;
    const char* beat;
  } cases[] = {{0, "BEAT:160"}, {1, "BEAT:25"}, {5000, "BEAT:900"}};
  for (const auto& c : cases) {
    CNoteList list;
    list.tempo = c.tempo;
    EXPECT_NE(CIMelodyCodec::WriteText(list).find(std::string(c.beat) + "\r\n"), std::string::npos) << c.tempo;
  }
}

}  // namespace
