#include "app/common/CMelodyPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Thread.h"
#include "tests/app/media/MelodyTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::WaveMessage;

// Stands in for the window that owns a player: counts the device's notices
// and hands every finished buffer to the player.
struct Owner {
  CMelodyPlayer& player;
  std::atomic<int> opens{0}, dones{0}, closes{0}, ends{0};
  std::mutex m;
  std::vector<std::string> doneThreads;

  explicit Owner(CMelodyPlayer& p) : player(p) {}
  MelodyNotify Notify() {
    return [this](WaveMessage msg) {
      if (msg == WaveMessage::Open) ++opens;
      if (msg == WaveMessage::Close) ++closes;
      if (msg != WaveMessage::Done) return;
      {
        std::lock_guard<std::mutex> lock(m);
        doneThreads.push_back(platform::CurrentThreadName());
      }
      ++dones;
      if (player.OnBufferDone()) ++ends;
    };
  }
};

class CMelodyPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetScale(0.01);
    setenv("KALUMO_AUDIO", "null", 1);
  }
  void TearDown() override { platform::Clock::SetScale(1.0); }

  std::string UseWavFile(const std::string& name) {
    std::string path = (testsupport::MakeTempDir("player") / name).string();
    setenv("KALUMO_AUDIO", ("wav:" + path).c_str(), 1);
    return path;
  }
};

MelodyNote Note(int note, int octave, int duration) {
  MelodyNote n;
  n.Set(note, static_cast<uint8_t>(octave), static_cast<uint8_t>(duration), 0);
  return n;
}

TEST_F(CMelodyPlayerTest, SynthesisesTheFirstSamplesExactly) {
  ToneState state;
  std::vector<uint8_t> a(12);
  SynthesizeTone(a.data(), a.size(), NoteFrequency(Note(10, 4, 16)), state);
  EXPECT_EQ(a, (std::vector<uint8_t>{127, 162, 188, 199, 193, 170, 136, 101, 72, 56, 58, 77}));
  double phase = state.phase;
  std::vector<uint8_t> rest(50, 0);
  SynthesizeTone(rest.data(), rest.size(), 0, state);
  EXPECT_EQ(rest, std::vector<uint8_t>(50, 127));
  EXPECT_EQ(state.phase, phase);
  EXPECT_EQ(state.previousFrequency, 0);
}

TEST_F(CMelodyPlayerTest, EqualNotesRunOnAndThenStartAQuarterTurnLater) {
  ToneState whole, split;
  std::vector<uint8_t> once(200), twice(200);
  SynthesizeTone(once.data(), 200, 880, whole);
  SynthesizeTone(twice.data(), 100, 880, split);
  EXPECT_EQ(split.phase, [&] {
    ToneState s;
    std::vector<uint8_t> tmp(100);
    SynthesizeTone(tmp.data(), 100, 880, s);
    return s.phase;
  }());
  SynthesizeTone(twice.data() + 100, 100, 880, split);
  EXPECT_EQ(once, twice) << "the second equal note starts where the first ended";
  double expected = whole.phase + 1.570795;
  if (expected > 6.28318) expected -= 6.28318;
  EXPECT_DOUBLE_EQ(split.phase, expected) << "from the third equal note on, a quarter turn further";
}

TEST_F(CMelodyPlayerTest, NoteFrequenciesStayWithinTheOutput) {
  struct Case {
    MelodyNote note;
    int hz;
  } cases[] = {{Note(10, 1, 16), 110},  {Note(10, 4, 16), 880},  {Note(1, 5, 16), 1047}, {Note(1, 2, 16), 130},
               {Note(12, 3, 16), 493},  {Note(0, 4, 16), 0},     {Note(13, 4, 16), 0},   {Note(10, 8, 16), 3520},
               {Note(12, 7, 16), 3951}, {Note(1, 0, 16), 33}};
  for (const auto& c : cases) EXPECT_EQ(NoteFrequency(c.note), c.hz) << c.note.note << "/" << int(c.note.octave);
  for (int octave = 0; octave <= 255; ++octave) {
    for (int note = 1; note <= 12; ++note) {
      int hz = NoteFrequency(Note(note, octave, 16));
      ASSERT_GT(hz, 0);
      ASSERT_LE(hz * 2, static_cast<int>(kMelodySampleRate)) << octave << " " << note;
    }
  }
}

TEST_F(CMelodyPlayerTest, NoteLengthsFollowTheTempo) {
  EXPECT_EQ(NoteSamples(Note(1, 4, 16), 120), 5512u);
  EXPECT_EQ(NoteSamples(Note(1, 4, 16), 0), 4134u) << "tempo 0 plays at 160";
  EXPECT_EQ(NoteSamples(Note(1, 4, 64), 25), 105840u);
  EXPECT_EQ(NoteSamples(Note(1, 4, 255), 0xFFFFFFFFu), 0u);
}

// Upward crossings of the centre per second over samples [from, from + n).
double MeasuredFrequency(const std::vector<uint8_t>& wav, size_t from, size_t n) {
  int crossings = 0;
  for (size_t i = from + 1; i < from + n; ++i)
    if (wav[44 + i - 1] <= 127 && wav[44 + i] > 127) ++crossings;
  return crossings * static_cast<double>(kMelodySampleRate) / static_cast<double>(n);
}

TEST_F(CMelodyPlayerTest, PlaysEveryNoteWithItsLengthAndPitch) {
  std::string wav = UseWavFile("melody.wav");
  CMelodyPlayer player;
  Owner owner(player);
  CNoteList list;
  AddNotes(list, "A4/16 P/8 C5/32 C5/16");
  ASSERT_EQ(player.Open(owner.Notify()), 1);
  EXPECT_EQ(owner.opens, 1);
  ASSERT_EQ(player.Play(&list), 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner.ends == 1; }));
  EXPECT_EQ(owner.dones, 4);
  player.Close();
  EXPECT_EQ(owner.closes, 1);

  auto bytes = testsupport::ReadFileBytes(wav);
  ASSERT_EQ(bytes.size(), 44u + 5512 + 2756 + 11025 + 5512);
  EXPECT_NEAR(MeasuredFrequency(bytes, 0, 5512), 880, 880 * 0.01);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44 + 5512, bytes.begin() + 44 + 5512 + 2756),
            std::vector<uint8_t>(2756, 127));
  EXPECT_NEAR(MeasuredFrequency(bytes, 5512 + 2756, 11025), 1047, 1047 * 0.01);
  EXPECT_NEAR(MeasuredFrequency(bytes, 5512 + 2756 + 11025, 5512), 1047, 1047 * 0.01);
  if (testsupport::HaveProgram("sox")) {
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("sox '" + wav + "' -n trim 0 5512s stat 2>&1", &out), 0) << out;
    auto at = out.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NEAR(std::stod(out.substr(at + 18)), 880, 880 * 0.03) << out;
  }
}

TEST_F(CMelodyPlayerTest, ATempoOfZeroPlaysAt160) {
  std::string wav = UseWavFile("tempo0.wav");
  CMelodyPlayer player;
  Owner owner(player);
  CNoteList list;
  list.tempo = 0;
  AddNotes(list, "C4/16");
  ASSERT_EQ(player.Open(owner.Notify()), 1);
  player.Play(&list);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner.ends == 1; }));
  player.Close();
  EXPECT_EQ(testsupport::ReadFileBytes(wav).size(), 44u + 4134);
}

TEST_F(CMelodyPlayerTest, AMelodyWithoutNotesEndsAtOnce) {
  CMelodyPlayer player;
  Owner owner(player);
  CNoteList empty;
  ASSERT_EQ(player.Open(owner.Notify()), 1);
  ASSERT_EQ(player.Play(&empty), 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner.ends == 1; }));
  EXPECT_EQ(owner.doneThreads, std::vector<std::string>{"MIDIPlayThread"});
  ASSERT_EQ(player.Play(nullptr), 1);
  // The done notice is counted before the player answers it, so wait for
  // the answer too.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner.ends == 2; }));
  EXPECT_EQ(owner.dones, 2);
  player.Close();
}

TEST_F(CMelodyPlayerTest, StopResetsClosesAndEndsPlayback) {
  CMelodyPlayer player;
  Owner owner(player);
  CNoteList list;
  list.tempo = 12;  // six clock seconds a note: far longer than any delay before the stop
  for (int i = 0; i < 400; ++i) AddNotes(list, "E5/16");
  ASSERT_EQ(player.Open(owner.Notify()), 1);
  player.Play(&list);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner.dones >= 2; }));
  player.Stop();
  EXPECT_LT(owner.dones, 400);
  EXPECT_EQ(owner.ends, 1) << "the buffers returned by the reset end playback once";
  EXPECT_EQ(owner.closes, 1);
  EXPECT_EQ(player.notesToPlay, 0);
  EXPECT_EQ(player.lock, nullptr);
  CMelodyPlayer next;
  EXPECT_EQ(next.Open(), 1) << "the device was closed";
}

TEST_F(CMelodyPlayerTest, ASecondPlayerIsToldTheDeviceIsBusy) {
  CMelodyPlayer first;
  Owner owner(first);
  ASSERT_EQ(first.Open(owner.Notify()), 1);
  EXPECT_EQ(first.Open(owner.Notify()), 1) << "already open for this player";
  CNoteList list;
  AddNotes(list, "C4/16 D4/16");
  {
    CMelodyPlayer second;
    EXPECT_EQ(second.Open(), 0);
    EXPECT_EQ(second.LastOpenResult(), platform::WaveResult::Busy);
    EXPECT_EQ(second.Play(&list), 0);
    EXPECT_EQ(second.PlayPreview(Note(1, 4, 16)), 0);
    second.Stop();
  }  // its end leaves the first player's device alone
  ASSERT_EQ(first.Play(&list), 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner.ends == 1; }));
  EXPECT_EQ(owner.dones, 2);
  first.Close();
  CMelodyPlayer third;
  EXPECT_EQ(third.Open(), 1);
}

TEST_F(CMelodyPlayerTest, AMissingDeviceLeavesThePlayerIdle) {
  setenv("KALUMO_AUDIO", "alsa:kalumo_no_such_device", 1);
  CMelodyPlayer player;
  Owner owner(player);
  EXPECT_EQ(player.Open(owner.Notify()), 0);
  EXPECT_EQ(player.LastOpenResult(), platform::WaveResult::NoDevice);
  EXPECT_EQ(player.PlayPreview(Note(1, 4, 16)), 0);
  player.Stop();
  player.Close();
  EXPECT_EQ(owner.opens + owner.dones + owner.closes, 0);
  setenv("KALUMO_AUDIO", "null", 1);
  EXPECT_EQ(player.Open(owner.Notify()), 1) << "nothing was left held";
  player.Close();  // while the owner it notifies is still there
}

TEST_F(CMelodyPlayerTest, PreviewSoundsHalfASecondUnlessAMelodyPlays) {
  std::string wav = UseWavFile("preview.wav");
  CMelodyPlayer keyboard;
  // In real time, so that the cut-off for a stalled device is generous.
  platform::Clock::SetScale(1.0);
  ASSERT_EQ(keyboard.PlayPreview(Note(10, 4, 16)), 1);
  platform::Clock::SetScale(0.01);
  auto bytes = testsupport::ReadFileBytes(wav);
  ASSERT_EQ(bytes.size(), 44u + 5512);
  EXPECT_NEAR(MeasuredFrequency(bytes, 0, 5512), 880, 880 * 0.01);

  setenv("KALUMO_AUDIO", "null", 1);
  CMelodyPlayer player;
  Owner owner(player);
  CNoteList list;
  AddNotes(list, "C4/16 D4/16 E4/16");
  ASSERT_EQ(player.Open(owner.Notify()), 1);
  player.Play(&list);
  EXPECT_EQ(keyboard.PlayPreview(Note(1, 4, 16)), 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner.ends == 1; }));
  EXPECT_EQ(owner.dones, 3);
  player.Close();
}

TEST_F(CMelodyPlayerTest, DestroyingAPlayingPlayerJoinsItsThread) {
  CNoteList list;
  for (int i = 0; i < 400; ++i) AddNotes(list, "G4/64");
  auto player = std::make_unique<CMelodyPlayer>();
  Owner owner(*player);
  ASSERT_EQ(player->Open(owner.Notify()), 1);
  player->Play(&list);
  // Destroyed once the first buffer has played, with hundreds of notes to go.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner.dones >= 1; }));
  player.reset();
  CMelodyPlayer next;
  EXPECT_EQ(next.Open(), 1);
}

}  // namespace
