#include "app/common/CEMelodyCodec.h"

#include <gtest/gtest.h>

#include "tests/app/media/MelodyTestUtil.h"

namespace {

std::string Text(const std::string& melody) {
  return "BEGIN:EMELODY\r\nVERSION:1.0\r\nNAME:x\r\nMELODY:" + melody + "\r\nEND:EMELODY\r\n";
}

TEST(CEMelodyCodecTest, ReadsMelodies) {
  struct Case {
    std::string text;
    const char* notes;
  } cases[] = {
      {Text("+cD(b)e#f"), "C5/4 D4/16 D#4/4 F#4/4"},
      {Text("(b)A(b)b(b)D(b)e(b)G"), "G#4/16 A#4/4 C#4/16 D#4/4 F#4/16"},
      {Text("#a#C#d#F#g"), "A#4/4 C#4/16 D#4/4 F#4/16 G#4/4"},
      {Text("p+P"), "P/4"},                         // "P" is no pause
      {Text("#e#B+#b"), "F4/4 C5/16 C6/4"},         // no sharps of their own: the next note
      {Text("(b)c(b)Fg"), "G4/4"},                  // no flats of their own: not notes
      {"melody:ab\nend:emelody\n", "A4/4 B4/4"},    // keys in lower case, Unix line ends
      {"BEGIN:EMELODY\r\nEND:EMELODY\r\n", ""},
  };
  for (const auto& c : cases) {
    CNoteList list;
    list.tempo = 90;
    ASSERT_EQ(CEMelodyCodec().ReadText(c.text, list), 1) << c.text;
    EXPECT_EQ(NotesOf(list), c.notes) << c.text;
    EXPECT_EQ(list.tempo, 90u) << "eMelody carries no tempo";
  }
  // Text with no line of the format is no melody.
  CNoteList list;
  EXPECT_EQ(CEMelodyCodec().ReadText("a shopping list: bread, eggs\r\n", list), 0);
}

TEST(CEMelodyCodecTest, WritesSharpsAsFlatsOfTheNextLetter) {
  CNoteList list;
  list.SetName(u"Ring");
  AddNotes(list, "C4/16 C#4/4 D#5/16 F#4/8 G#4/12 A#5/4 B4/2 P/16 E6/16");
  std::string text = CEMelodyCodec::WriteText(list);
  EXPECT_EQ(text,
            "BEGIN:EMELODY\r\nVERSION:1.0\r\nNAME:Ring\r\nMELODY:C(b)d+(b)E(b)g(b)A+(b)bbpE\r\nEND:EMELODY\r\n");
}

TEST(CEMelodyCodecTest, FortyNotesReadBackWithTheTempoOfTheTargetList) {
  CNoteList list;
  list.tempo = 90;
  for (int i = 0; i < 20; ++i) AddNotes(list, "C#5/16 A4/4");
  CNoteList back;
  back.tempo = 200;
  ASSERT_EQ(CEMelodyCodec().ReadText(CEMelodyCodec::WriteText(list), back), 1);
  EXPECT_EQ(back.count, 40);
  EXPECT_EQ(NotesOf(back), NotesOf(list));
  EXPECT_EQ(back.tempo, 200u);
}

}  // namespace
