#include "platform/melody/CMidiMelodyConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/common/CMelodyPlayer.h"
#include "platform/core/DevicePath.h"
#include "tests/app/media/MelodyTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A format-0 file of one track holding events (end of track included by the
// caller).
Bytes Smf(const Bytes& events, uint16_t division = 96) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, static_cast<uint8_t>(division >> 8),
               static_cast<uint8_t>(division)};
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  uint32_t n = static_cast<uint32_t>(events.size());
  out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                         static_cast<uint8_t>(n)});
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Read {
  int ok;
  int error;
  uint32_t tempo;
  std::string notes;
};

Read ReadImage(const Bytes& image) {
  CNoteList list;
  list.tempo = 160;
  CMidiMelodyConverter c;
  int ok = c.ReadFromMemory(image.data(), image.size(), list);
  return {ok, c.lastError, list.tempo, NotesOf(list)};
}

TEST(CMidiMelodyConverterTest, WritesTheGoldenImage) {
  CNoteList list;
  AddNotes(list, "C4/16");
  const Bytes golden = {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x01, 0xE0,
                        'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x14,
                        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                        0x00, 0x90, 0x48, 0x64,
                        0x83, 0x60, 0x80, 0x48, 0x64,
                        0x00, 0xFF, 0x2F, 0x00};
  Bytes image = CMidiMelodyConverter::BuildMidiImage(list);
  EXPECT_EQ(testsupport::HexDump(image), testsupport::HexDump(golden));
  Read back = ReadImage(image);
  EXPECT_EQ(back.ok, 1);
  EXPECT_EQ(back.tempo, 120u);
  EXPECT_EQ(back.notes, "C4/16");
}

TEST(CMidiMelodyConverterTest, RestsBecomeWaitingTimeAndComeBack) {
  CNoteList list;
  list.tempo = 90;
  AddNotes(list, "P/16 C4/16 P/8 P/8 D#5/12 P/64");
  Bytes image = CMidiMelodyConverter::BuildMidiImage(list);
  // The closing rest is the time before the end of the track: 64 x 30 ticks.
  const Bytes tail = {0x8F, 0x00, 0xFF, 0x2F, 0x00};
  ASSERT_GT(image.size(), tail.size());
  EXPECT_EQ(Bytes(image.end() - 5, image.end()), tail);
  Read back = ReadImage(image);
  EXPECT_EQ(back.tempo, 90u);
  EXPECT_EQ(back.notes, "P/16 C4/16 P/16 D#5/12 P/64");
}

TEST(CMidiMelodyConverterTest, PitchesMatchTheTonePlayer) {
  struct Case {
    const char* note;
    int pitch;
  } cases[] = {{"C0/16", 24}, {"A1/16", 45}, {"C4/16", 72}, {"A4/16", 81}, {"G8/16", 127}, {"B8/16", 119}};
  for (const auto& c : cases) {
    CNoteList list;
    AddNotes(list, c.note);
    EXPECT_EQ(CMidiMelodyConverter::PitchOf(*list.head), c.pitch) << c.note;
  }
  // Every octave a reader gives stays within MIDI's keys, and a key reads
  // back as the note it was written from.
  for (int octave = 0; octave <= 8; ++octave) {
    for (int note = 1; note <= 12; ++note) {
      MelodyNote n, back;
      n.Set(note, static_cast<uint8_t>(octave), 16, 0);
      int pitch = CMidiMelodyConverter::PitchOf(n);
      ASSERT_GE(pitch, 0);
      ASSERT_LE(pitch, 127);
      CMidiMelodyConverter::NoteOfPitch(pitch, back);
      EXPECT_EQ(back.note, note);
      if (pitch == 12 * (octave + 2) + note - 1) {
        EXPECT_EQ(back.octave, octave);
      }
      // Below what the output folds down, both play the same frequency.
      if (octave * 12 + note - 22 <= 67) {
        double midiHz = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
        EXPECT_NEAR(NoteFrequency(n), midiHz, std::max(0.6, midiHz * 0.01)) << octave << " " << note;
      }
    }
  }
  MelodyNote low;
  CMidiMelodyConverter::NoteOfPitch(0, low);
  EXPECT_EQ(low.note, 1);
  EXPECT_EQ(low.octave, 0);
}

TEST(CMidiMelodyConverterTest, TemposAreClampedToWhatTheFileHolds) {
  struct Case {
    uint32_t tempo;
    uint32_t quarter;  // microseconds in the tempo event
  } cases[] = {{0, 375000}, {1, 15000000}, {120, 500000}, {100000000, 1}};
  for (const auto& c : cases) {
    CNoteList list;
    list.tempo = c.tempo;
    Bytes image = CMidiMelodyConverter::BuildMidiImage(list);
    uint32_t quarter = (image[26] << 16) | (image[27] << 8) | image[28];
    EXPECT_EQ(quarter, c.quarter) << c.tempo;
    EXPECT_EQ(ReadImage(image).ok, 1);
  }
}

TEST(CMidiMelodyConverterTest, LongMelodiesAreWrittenWholeOrRefused) {
  CNoteList list;
  for (int i = 0; i < 500; ++i) AddNotes(list, "C4/16 P/8");
  Bytes buffer(4096 + 8, 0xEE);
  EXPECT_EQ(CMidiMelodyConverter::BuildMidiFile(buffer.data(), 4096, list), 0);
  EXPECT_EQ(buffer[0], 0xEE);
  Bytes image = CMidiMelodyConverter::BuildMidiImage(list);
  EXPECT_GT(image.size(), 4096u);
  std::u16string path = TestFolder("midi") + u"\\long.mid";
  ASSERT_EQ(CMidiMelodyConverter().WriteFile(path, list), 1);
  CNoteList back;
  ASSERT_EQ(CMidiMelodyConverter().ReadFile(path, back), 1);
  EXPECT_EQ(NotesOf(back), NotesOf(list));
  // Small melodies fit the buffer of the phone upload.
  CNoteList small;
  AddNotes(small, "C4/16");
  EXPECT_EQ(CMidiMelodyConverter::BuildMidiFile(buffer.data(), 4096, small), 42);
}

TEST(CMidiMelodyConverterTest, ReadsWhatRealFilesContain) {
  const Bytes tempo100 = {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0};
  struct Case {
    const char* what;
    Bytes image;
    Read expected;
  } cases[] = {
      {"a note on channel 8 is ignored",
       Smf(Cat({0x00, 0x98, 0x40, 0x64, 0x60, 0x88, 0x40, 0x40, 0x00, 0x90, 0x48, 0x64, 0x60, 0x80, 0x48, 0x40}, kEnd)),
       {1, 0, 120, "P/16 C4/16"}},
      {"silence before the first note is a rest",
       Smf(Cat({0x60, 0x90, 0x48, 0x64, 0x60, 0x48, 0x00}, kEnd)), {1, 0, 120, "P/16 C4/16"}},
      {"events of other kinds do not shorten a note",
       Smf(Cat({0x00, 0x90, 0x48, 0x64, 0x30, 0xB0, 0x07, 0x64, 0x18, 0xF0, 0x03, 0x01, 0x02, 0xF7, 0x18, 0x80, 0x48,
                0x40},
               kEnd)),
       {1, 0, 120, "C4/16"}},
      {"tempo, meta events of unknown kinds and texts",
       Smf(Cat(Cat(tempo100, {0x00, 0xFF, 0x21, 0x01, 0x00, 0x00, 0xFF, 0x03, 0x02, 'h', 'i', 0x00, 0x90, 0x48, 0x64,
                              0x30, 0x80, 0x48, 0x40}),
               kEnd)),
       {1, 0, 100, "C4/8"}},
      {"a tempo of 0 is ignored",
       Smf(Cat({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00, 0x00, 0x90, 0x48, 0x64, 0x60, 0x80, 0x48, 0x40}, kEnd)),
       {1, 0, 120, "C4/16"}},
      {"notes struck together: the first is kept",
       Smf(Cat({0x00, 0x90, 0x48, 0x64, 0x00, 0x4C, 0x64, 0x60, 0x48, 0x00, 0x00, 0x4C, 0x00}, kEnd)),
       {1, 0, 120, "C4/16"}},
      {"a note longer than a note can hold is cut, not wrapped",
       Smf(Cat({0x00, 0x90, 0x48, 0x64, 0x8F, 0x00, 0x48, 0x00}, kEnd)), {1, 0, 120, "C4/255"}},
      // Editors that play notes a little short write lengths such as 94 of
      // 96: rounded, not truncated to a length no format holds.
      {"a slightly short note takes the nearest length",
       Smf(Cat({0x00, 0x90, 0x48, 0x64, 0x5E, 0x80, 0x48, 0x40, 0x02, 0x90, 0x4A, 0x64, 0x31, 0x80, 0x4A, 0x40}, kEnd)),
       {1, 0, 120, "C4/16 D4/8"}},
      {"a note still sounding ends with its track",
       Smf({0x00, 0x90, 0x48, 0x64, 0x60, 0xFF, 0x2F, 0x00}), {1, 0, 120, "C4/16"}},
      {"time-code division: 25 frames of 40 ticks",
       Smf(Cat({0x00, 0x90, 0x48, 0x64, 0x83, 0x74, 0x80, 0x48, 0x40}, kEnd), 0xE728), {1, 0, 120, "C4/16"}},
      {"bytes after the end of the track", Smf(Cat(Cat({0x00, 0x90, 0x48, 0x64, 0x60, 0x48, 0x00}, kEnd), {0, 0, 0})),
       {1, 0, 120, "C4/16"}},
  };
  for (const auto& c : cases) {
    Read r = ReadImage(c.image);
    EXPECT_EQ(r.ok, c.expected.ok) << c.what;
    EXPECT_EQ(r.error, c.expected.error) << c.what << ": " << MidiErrorText(r.error);
    EXPECT_EQ(r.tempo, c.expected.tempo) << c.what;
    EXPECT_EQ(r.notes, c.expected.notes) << c.what;
  }
}

TEST(CMidiMelodyConverterTest, BrokenImagesAreRefusedWithTheirReason) {
  const Bytes note = {0x00, 0x90, 0x48, 0x64, 0x60, 0x80, 0x48, 0x40};
  Bytes badLength = Smf(Cat(note, kEnd));
  badLength[7] = 7;
  Bytes badFormat = Smf(kEnd);
  badFormat[9] = 3;
  Bytes badTrack = Smf(kEnd);
  badTrack[17] = 'X';
  Bytes shortTrack = Smf(Cat(note, kEnd));
  shortTrack[21] += 10;
  struct Case {
    const char* what;
    Bytes image;
    int error;
  } cases[] = {
      {"empty", {}, kMidiPrematureEnd},
      {"no header", {'M', 'T', 'h', 'x', 0, 0, 0, 6}, kMidiNoHeader},
      {"header length", badLength, kMidiBadHeaderLength},
      {"format", badFormat, kMidiBadFormat},
      {"division 0", Smf(Cat(note, kEnd), 0), kMidiBadFormat},
      {"track tag", badTrack, kMidiNoTrack},
      {"track longer than the file", shortTrack, kMidiPrematureEnd},
      {"running status before any status", Smf(Cat({0x00, 0x48, 0x64}, kEnd)), kMidiBadStatus},
      {"status byte as data", Smf(Cat({0x00, 0x90, 0x48, 0x90}, kEnd)), kMidiBadStatus},
      {"system message", Smf(Cat({0x00, 0xF1, 0x00}, kEnd)), kMidiBadSysex},
      {"delta time of five bytes", Smf(Cat({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x48, 0x64}, kEnd)), kMidiPrematureEnd},
      {"meta event longer than its track", Smf({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'x'}), kMidiPrematureEnd},
      {"sysex longer than its track", Smf({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0x01}), kMidiPrematureEnd},
      {"tempo of two bytes", Smf(Cat({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}, kEnd)), kMidiBadMetaLength},
      {"end of track with data", Smf({0x00, 0xFF, 0x2F, 0x01, 0x00}), kMidiBadMetaLength},
      {"eight sharps", Smf(Cat({0x00, 0xFF, 0x59, 0x02, 0x08, 0x00}, kEnd)), kMidiBadMetaValue},
      {"no end of track", Smf(note), kMidiNoEndOfTrack},
  };
  for (const auto& c : cases) {
    Read r = ReadImage(c.image);
    EXPECT_EQ(r.ok, 0) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what << ": " << MidiErrorText(r.error);
  }
  EXPECT_STREQ(MidiErrorText(kMidiNoEndOfTrack), "Missing end-of-track meta-event");
  EXPECT_STREQ(MidiErrorText(kMidiNoError), "No error");
}

// --- Real peers: mido reads what we write and writes what we read; timidity
// plays it.

std::string PeerScript() { return (testsupport::SourceDir() / "tests/app/media/midi_peer.py").string(); }

bool HaveMido() { return testsupport::RunCommand("/usr/bin/python3 -c 'import mido' 2>/dev/null") == 0; }

std::string Peer(const std::string& args) {
  std::string out;
  EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + PeerScript() + "' " + args + " 2>&1", &out), 0) << out;
  return out;
}

// What mido should see in our file of list.
std::string ExpectedPeerNotes(const CNoteList& list) {
  std::ostringstream out;
  out << "division 480\ntempo " << ClampTempo(list.tempo, 4, 60000000) << "\n";
  uint32_t now = 0;
  for (const MelodyNoteNode* n = list.head; n; n = n->next) {
    uint32_t length = n->duration * 30u;
    if (n->IsTone()) out << "note 0 " << CMidiMelodyConverter::PitchOf(*n) << " " << now << " " << length << "\n";
    now += length;
  }
  return out.str();
}

const char* const kPeerMelodies[] = {
    "C4/16",
    "P/16 C4/8 C4/8 P/4 D#5/24 A#6/3 B7/96 P/32",
    "C0/4 A1/16 G8/16 B8/16 C4/255 E5/1",
};

TEST(CMidiMelodyConverterTest, MidoReadsTheNotesWeMeant) {
  if (!HaveMido()) GTEST_SKIP() << "python3-mido is not installed";
  std::u16string folder = TestFolder("mido");
  int i = 0;
  for (const char* melody : kPeerMelodies) {
    CNoteList list;
    list.tempo = 60 + 70 * i;
    AddNotes(list, melody);
    std::u16string path = folder + u"\\m" + platform::Utf8ToUtf16(std::to_string(i++)) + u".mid";
    ASSERT_EQ(CMidiMelodyConverter().WriteFile(path, list), 1);
    std::string host = *platform::ResolveDevicePath(path);
    EXPECT_EQ(Peer("notes '" + host + "'"), ExpectedPeerNotes(list)) << melody;
  }
}

TEST(CMidiMelodyConverterTest, ReadsTheFixturesOfPhonesAndEditors) {
  if (!HaveMido()) GTEST_SKIP() << "python3-mido is not installed";
  auto dir = testsupport::MakeTempDir("fixtures");
  const char* melody = "C4/16 P/8 E4/8 G4/32";
  struct Case {
    const char* kind;
    Read expected;
  } cases[] = {
      {"running_status", {1, 0, 100, melody}},
      {"note_off", {1, 0, 100, melody}},
      {"format1", {1, 0, 100, melody}},
      {"channels", {1, 0, 100, melody}},
      {"sysex", {1, 0, 100, melody}},
      {"no_tempo", {1, 0, 120, melody}},
      {"overlap", {1, 0, 100, "C4/14 D4/14 E4/19"}},
      {"no_end_of_track", {0, kMidiNoEndOfTrack, 100, "C4/16 P/8 E4/8 G4/32"}},
  };
  for (const auto& c : cases) {
    auto file = dir / (std::string(c.kind) + ".mid");
    Peer(std::string("fixture ") + c.kind + " '" + file.string() + "'");
    Read r = ReadImage(testsupport::ReadFileBytes(file));
    EXPECT_EQ(r.ok, c.expected.ok) << c.kind;
    EXPECT_EQ(r.error, c.expected.error) << c.kind << ": " << MidiErrorText(r.error);
    EXPECT_EQ(r.tempo, c.expected.tempo) << c.kind;
    EXPECT_EQ(r.notes, c.expected.notes) << c.kind;
  }
}

TEST(CMidiMelodyConverterTest, TimidityPlaysEveryNote) {
  if (!testsupport::HaveProgram("timidity") || !HaveMido()) GTEST_SKIP() << "timidity or mido is not installed";
  auto dir = testsupport::MakeTempDir("timidity");
  CNoteList list;
  list.tempo = 150;
  AddNotes(list, "C4/8 P/24 E4/8 P/24 G4/4 P/28 C5/16 P/24 A3/8 P/24");
  Bytes image = CMidiMelodyConverter::BuildMidiImage(list);
  auto mid = dir / "tune.mid";
  auto wav = dir / "tune.wav";
  testsupport::WriteFileBytes(mid, image);
  std::string cfg = std::filesystem::exists("/etc/timidity/freepats.cfg") ? "-c /etc/timidity/freepats.cfg " : "";
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("timidity " + cfg + "-Ow -o '" + wav.string() + "' '" + mid.string() + "' 2>&1",
                                    &out),
            0)
      << out;
  EXPECT_NE(out.find("Notes cut: 0"), std::string::npos) << out;
  EXPECT_NE(out.find("Notes lost totally: 0"), std::string::npos) << out;
  EXPECT_EQ(Peer("onsets '" + wav.string() + "'"), "5\n");
}

}  // namespace
