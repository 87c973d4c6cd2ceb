// The dialer's ring players: the wave reader as a table, a wave played
// through the WAV backend (sox reads what came out), a melody repeated as
// asked and stopped, and the dialer's choice of player with the default
// bell for a file that does not ring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/dialer/BellWaveFile.h"
#include "app/dialer/CBellHolder.h"
#include "app/dialer/CBellMidi.h"
#include "app/dialer/CDialerBell.h"
#include "app/dialer/DialerKeySounds.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/DevicePath.h"
#include "tests/app/dialer/BellFixtures.h"
#include "tests/platform/ui/UiTestUtil.h"

using bellfixtures::MakeWave;
using bellfixtures::WaveSpec;
using platform::WString;

namespace {

// Checks the ring players from the wave parser up to the dialer's choice between them.
// ParseBellWave and MakeKeySound are tested on bytes alone; the Bells fixture adds the UI driver,
// the shipped files and a cleared bell setting. Playing goes on while messages are handled, so a
// test starts a bell and lets driver.RunUntil turn the loop until IsPlaying drops. KALUMO_AUDIO
// names the backend: null by default, or a WAV file when a test examines the sound itself.
TEST(BellWaveFile, ReadsChunksAndRefusesWhatDoesNotPlay) {
  struct Case {
    const char* what;
    WaveSpec spec;
    bool plays;
    size_t samples;
  };
  auto spec = [](auto change) {
    WaveSpec s;
    change(s);
    return s;
  };
  // In 16-bit stereo a block is 4 bytes, so 802 bytes hold 200 whole blocks and the last 2 bytes
  // are dropped, leaving 800. The 24-bit case has 801 bytes, exactly 267 blocks of 3, so it is
  // refused for its format and not for a broken length.
  const Case cases[] = {
      {"canonical", WaveSpec{}, true, 800},
      {"a chunk before fmt", spec([](WaveSpec& s) { s.listChunkFirst = true; }), true, 800},
      {"16-bit stereo", spec([](WaveSpec& s) { s.channels = 2; s.bits = 16; s.samples = 802; }), true, 800},
      {"data past the file", spec([](WaveSpec& s) { s.declared = 100000; }), false, 0},
      {"data length 0xFFFFFFFF", spec([](WaveSpec& s) { s.declared = 0xFFFFFFFFu; }), false, 0},
      {"no samples", spec([](WaveSpec& s) { s.samples = 0; }), false, 0},
      {"ADPCM", spec([](WaveSpec& s) { s.formatTag = 2; }), false, 0},
      {"float", spec([](WaveSpec& s) { s.formatTag = 3; s.bits = 32; }), false, 0},
      {"24 bits", spec([](WaveSpec& s) { s.bits = 24; s.samples = 801; }), false, 0},
      {"rate 0", spec([](WaveSpec& s) { s.rate = 0; }), false, 0},
  };
  for (const Case& c : cases) {
    auto wave = ParseBellWave(MakeWave(c.spec));
    EXPECT_EQ(wave.has_value(), c.plays) << c.what;
    if (wave) {
      EXPECT_EQ(wave->samples.size(), c.samples) << c.what;
    }
  }
  // Cut anywhere, a file is refused, never read past its end.
  auto whole = MakeWave(WaveSpec{});
  // 44 bytes come before the first sample: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for
  // the data chunk's header. Each cut below that loses part of them.
  for (size_t n = 0; n < 44; ++n)
    EXPECT_FALSE(ParseBellWave(std::span<const uint8_t>(whole.data(), n))) << n;
  EXPECT_FALSE(ParseBellWave(std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}));
}

TEST(DialerKeySounds, TwelveKeysArePlayableWaves) {
  for (char key : std::string("0123456789*#")) {
    auto wave = ParseBellWave(MakeKeySound(key));
    ASSERT_TRUE(wave) << key;
    EXPECT_EQ(wave->format.samplesPerSec, 8000u);
    EXPECT_EQ(wave->samples.size(), 960u);
  }
  EXPECT_TRUE(MakeKeySound('x').empty());
}

class Bells : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    setenv("KALUMO_AUDIO", "null", 1);
    ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
    // A bell chosen by an earlier test would otherwise still be set here.
    dRegKey::deleteKey(kBellKey);
  }
  void TearDown() override {
    // The environment belongs to the process and outlives the test, so a WAV backend chosen by
    // UseWavBackend is put back here.
    setenv("KALUMO_AUDIO", "null", 1);
    uitest::UiTest::TearDown();
  }
  std::string UseWavBackend(const std::string& stem) {
    std::string wav = (testsupport::MakeTempDir(stem) / "out.wav").string();
    setenv("KALUMO_AUDIO", ("wav:" + wav).c_str(), 1);
    return wav;
  }
  static void SetBell(const WString& file) {
    dRegKey key(kBellKey);
    ASSERT_TRUE(key.setString(kBellValue, file.c_str()));
  }
};

TEST_F(Bells, AWavePlaysItsLoopsAndSoxHearsThem) {
  std::string wav = UseWavBackend("wave");
  bellfixtures::WriteDeviceFile(u"\\My Documents\\beep.wav", MakeWave(WaveSpec{}));
  CBellHolder bell;
  ASSERT_TRUE(bell.Play(u"\\My Documents\\beep.wav", 3));
  EXPECT_TRUE(bell.IsPlaying());
  ASSERT_TRUE(driver.RunUntil([&] { return !bell.IsPlaying(); }, 30000));
  EXPECT_FALSE(bell.m_wnd.IsAlive());  // the hidden window closed itself
  auto bytes = testsupport::ReadFileBytes(wav);
  // A 44 byte header, then the 800 sample bytes once for each of the three loops.
  ASSERT_EQ(bytes.size(), 44u + 3 * 800);
  // Without sox the size check above is all this test does.
  if (!testsupport::HaveProgram("sox")) return;
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("sox --i -D '" + wav + "' 2>&1", &out), 0) << out;
  // 2400 one-byte samples at 8000 a second last 0.3 seconds.
  EXPECT_NEAR(std::stod(out), 0.3, 0.001);
  // The stat report goes to standard error, hence the redirection.
  ASSERT_EQ(testsupport::RunCommand("sox '" + wav + "' -n stat 2>&1", &out), 0) << out;
  auto at = out.find("RMS     amplitude:");
  ASSERT_NE(at, std::string::npos) << out;
  // 18 is the length of the label searched for. The square wave swings between 56 and 200, 72
  // either side of the middle 128, so its RMS is about 72 / 128 = 0.56.
  EXPECT_GT(std::stod(out.substr(at + 18)), 0.5) << out;
}

TEST_F(Bells, AWaveStopsAtOnceAndASecondPlayIsAStop) {
  bellfixtures::WriteDeviceFile(u"\\My Documents\\beep.wav", MakeWave(WaveSpec{}));
  CBellHolder bell;
  ASSERT_TRUE(bell.Play(u"\\My Documents\\beep.wav", 1000));
  // Play on a bell that is already playing stops it and returns false; the next call starts it
  // again.
  EXPECT_FALSE(bell.Play(u"\\My Documents\\beep.wav", 1000));
  EXPECT_FALSE(bell.IsPlaying());
  ASSERT_TRUE(bell.Play(u"\\My Documents\\beep.wav", 1000));
  bell.Stop();
  EXPECT_FALSE(bell.IsPlaying());
  driver.Pump();
  // The device is free again and a file that is no wave does not play.
  ASSERT_TRUE(bell.Play(kDefaultBell, 1));
  bell.Stop();
  bellfixtures::WriteDeviceFile(u"\\My Documents\\text.wav", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_FALSE(bell.Play(u"\\My Documents\\text.wav", 1));
  EXPECT_FALSE(bell.IsPlaying());
}

TEST_F(Bells, AMelodyRepeatsAsAskedAndStopEndsTheRepeats) {
  bellfixtures::WriteMidi(u"\\My Documents\\tune.mid", "T:d=16,o=5,b=240:c,e");
  CBellMidi bell;
  ASSERT_TRUE(bell.Play(u"\\My Documents\\tune.mid", 3));
  EXPECT_TRUE(bell.IsPlaying());
  ASSERT_TRUE(driver.RunUntil([&] { return !bell.IsPlaying(); }, 60000));
  EXPECT_EQ(bell.PlaysDone(), 3);
  EXPECT_EQ(bell.PlaysLeft(), 0);
  // Stopped in the middle: no further play comes.
  bellfixtures::WriteMidi(u"\\My Documents\\long.mid", "L:d=1,o=5,b=25:c,d,e,f");
  platform::Clock::SetScale(0.1);  // ten seconds for the melody
  // Play is tried on each turn of the loop until it succeeds, because the melody before it has
  // only just ended.
  ASSERT_TRUE(driver.RunUntil([&] { return bell.Play(u"\\My Documents\\long.mid", 20); }, 30000));
  bell.Stop();
  ASSERT_TRUE(driver.RunUntil([&] { return !bell.IsPlaying(); }, 30000));
  // A play that was cut off does not count as done.
  EXPECT_EQ(bell.PlaysDone(), 0);
  // A stop with nothing playing starts nothing.
  bell.Stop();
  driver.Pump();
  EXPECT_FALSE(bell.IsPlaying());
}

TEST_F(Bells, TwoMelodyBellsKeepTheirOwnCounts) {
  bellfixtures::WriteMidi(u"\\My Documents\\tune.mid", "T:d=16,o=5,b=240:c");
  CBellMidi ring;
  {
    // Held by pointer so that it can be destroyed in the middle of its melody.
    auto trial = std::make_unique<CBellMidi>();
    ASSERT_TRUE(trial->Play(u"\\My Documents\\tune.mid", 2));
    // Gone while playing: its callbacks and timers go with it.
    trial.reset();
  }
  ASSERT_TRUE(driver.RunUntil([&] { return ring.Play(u"\\My Documents\\tune.mid", 2); }, 30000));
  ASSERT_TRUE(driver.RunUntil([&] { return !ring.IsPlaying(); }, 60000));
  // The count must be ring's own two plays, with nothing added by the destroyed bell.
  EXPECT_EQ(ring.PlaysDone(), 2);
}

TEST_F(Bells, TheDialerRingsTheChosenFileOrTheDefaultBell) {
  bellfixtures::WriteDeviceFile(u"\\My Documents\\beep.wav", MakeWave(WaveSpec{}));
  bellfixtures::WriteDeviceFile(u"\\My Documents\\noise.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
  bellfixtures::WriteDeviceFile(u"\\My Documents\\noise.mid", {'M', 'T', 'h', 'x'});
  bellfixtures::WriteMidi(u"\\My Documents\\tune.mid", "T:d=1,o=5,b=25:c,d,e,f");
  // The two noise files exist but are broken: one ends inside its RIFF header, the other starts
  // with MThx instead of MThd. BEEP.WAV finds beep.wav despite its case, and RingingFile reports
  // the name as it was set.
  struct Case {
    const char16_t* setting;  // null: no value
    CDialerBell::Player player;
    const char16_t* rings;
  };
  const Case cases[] = {
      {nullptr, CDialerBell::Player::Wave, kDefaultBell},
      {u"\\My Documents\\gone.wav", CDialerBell::Player::Wave, kDefaultBell},
      {u"\\My Documents\\noise.wav", CDialerBell::Player::Wave, kDefaultBell},
      {u"\\My Documents\\noise.mid", CDialerBell::Player::Wave, kDefaultBell},
      {u"\\My Documents\\BEEP.WAV", CDialerBell::Player::Wave, u"\\My Documents\\BEEP.WAV"},
      {u"\\My Documents\\tune.mid", CDialerBell::Player::Melody, u"\\My Documents\\tune.mid"},
  };
  // One bell serves all the cases, so each Stop has to leave it ready for the next Start, also
  // when the player changes.
  CDialerBell bell;
  for (const Case& c : cases) {
    dRegKey::deleteKey(kBellKey);
    if (c.setting) SetBell(c.setting);
    ASSERT_TRUE(driver.RunUntil([&] {
      bell.Start();
      return bell.IsRinging();
    }, 30000)) << (c.setting ? platform::Utf16ToUtf8(c.setting) : "none");
    EXPECT_EQ(bell.Started(), c.player);
    EXPECT_EQ(bell.RingingFile(), c.rings);
    bell.Stop();
  }
  // The melody's file goes while it rings: Stop still stops the melody.
  SetBell(u"\\My Documents\\tune.mid");
  // Waits for the melody player by name; IsRinging would also be true for the default bell.
  ASSERT_TRUE(driver.RunUntil([&] {
    bell.Start();
    return bell.Started() == CDialerBell::Player::Melody;
  }, 30000));
  ASSERT_TRUE(platform::DeleteDeviceFile(u"\\My Documents\\tune.mid"));
  // The setting now names a wave while the melody rings. Stop has to go by the player that was
  // started, not by the setting or the file.
  SetBell(u"\\My Documents\\beep.wav");
  bell.Stop();
  ASSERT_TRUE(driver.RunUntil([&] { return !bell.m_midiBell.IsPlaying(); }, 30000));
  EXPECT_FALSE(bell.m_waveBell.IsPlaying());
}

}  // namespace
