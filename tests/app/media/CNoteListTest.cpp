/*
 * Checks the melody note list from filling and reading to appending and naming. Several tests fill
 * a list from note text with AddNotes and compare it as text through NotesOf. Reading moves a
 * position kept in the list itself, so what NextNote returns depends on the calls before it.
 */
#include "platform/melody/CNoteList.h"

#include <gtest/gtest.h>

#include "tests/app/media/MelodyTestUtil.h"

namespace {

TEST(CNoteListTest, NewNoteAndListHaveTheirStartValues) {
  MelodyNote n;
  EXPECT_EQ(n.note, 0);
  EXPECT_EQ(n.octave, 1);
  EXPECT_EQ(n.duration, 1);
  EXPECT_EQ(n.reserved, 0u);
  CNoteList list;
  EXPECT_EQ(list.GetTempo(), 120u);
  EXPECT_EQ(list.Rewind(), 0);
  EXPECT_EQ(list.NextNote(), nullptr);
  char16_t name[20] = {u'x'};
  EXPECT_EQ(list.GetName(name, 20), 0);
  EXPECT_EQ(name[0], 0);
}

TEST(CNoteListTest, NotesAreReadInTheOrderAdded) {
  CNoteList list;
  AddNotes(list, "C4/16 P/32 A#5/12");
  EXPECT_EQ(list.GetNoteCount(), 3);
  // C reads as 1 and A# as 11, so notes count semitones from C, and a new note's 0 lies below
  // them.
  EXPECT_EQ(list.NextNote()->note, 1);
  EXPECT_EQ(list.NextNote()->duration, 32);
  MelodyNote* last = list.NextNote();
  EXPECT_EQ(last->note, 11);
  EXPECT_EQ(last->octave, 5);
  EXPECT_EQ(list.NextNote(), nullptr);
  list.Clear();
  EXPECT_EQ(list.Rewind(), 0);
  EXPECT_EQ(list.head, nullptr);
}

TEST(CNoteListTest, AppendTakesNotesAndTempoButNotTheName) {
  CNoteList a, b;
  AddNotes(a, "C4/16 D4/16");
  a.tempo = 90;
  a.SetName(u"first");
  b.SetName(u"second");
  AddNotes(b, "E4/8");
  b.CopyFrom(a);
  EXPECT_EQ(NotesOf(b), "E4/8 C4/16 D4/16");
  EXPECT_EQ(b.tempo, 90u);
  EXPECT_STREQ(b.name, "second");
  // A list appended to itself doubles once and ends.
  a.Append(a);
  EXPECT_EQ(NotesOf(a), "C4/16 D4/16 C4/16 D4/16");
  EXPECT_EQ(a.count, 4);
}

TEST(CNoteListTest, AddingAfterReadingStillAppendsAtTheEnd) {
  CNoteList list;
  AddNotes(list, "C4/16 D4/16 E4/16");
  list.Rewind();
  list.NextNote();
  AddNotes(list, "F4/16");
  // Reading runs off the end, so the next notes are added with no current note left.
  while (list.NextNote()) {
  }
  AddNotes(list, "G4/16");
  EXPECT_EQ(NotesOf(list), "C4/16 D4/16 E4/16 F4/16 G4/16");
}

TEST(CNoteListTest, NameKeepsLowBytesOfAtMost19Characters) {
  CNoteList list;
  list.SetName(u"A very long ring tone name");
  EXPECT_STREQ(list.name, "A very long ring to");
  list.SetName(u"\u0141x");  // U+0141: its low byte is 0x41
  EXPECT_STREQ(list.name, "Ax");
  list.SetName(u"Melody");
  char16_t small[4];
  // Four units hold three characters and the terminator, so "Melody" is cut to "Mel".
  EXPECT_EQ(list.GetName(small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"Mel");
}

}  // namespace
