// The play button: a melody from a file plays through the WAV backend (sox
// reads what came out), two quick taps stop, a tap while stopping or right
// after the device closed is not taken, a melody without notes leaves the
// button idle, and a button destroyed while playing frees the device and
// its page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/common/CMelody.h"
#include "app/media/CMelodyPlayButton.h"
#include "app/media/CRingtoneView.h"
#include "app/media/RingtoneStrings.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/melody/MelodyFiles.h"
#include "tests/platform/ui/UiTestUtil.h"

using platform::WString;

namespace {

class PlayButton : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    setenv("KALUMO_AUDIO", "null", 1);
    ASSERT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
    ASSERT_TRUE(host.Create(u"", ui::WS_VISIBLE, ui::Rect{0, 0, 200, 100}, nullptr, 0));
    ASSERT_TRUE(button.CreateButton({4, 4}, &host, 1009));
    button.m_onFinished = [this] { ++finished; };
    button.m_onClosed = [this] { ++closed; };
  }
  void TearDown() override {
    if (button.IsAlive()) button.DestroyWindow();
    host.DestroyWindow();
    uitest::UiTest::TearDown();
  }
  static WString Write(const char16_t* name, const std::string& text) {
    WString path = WString(u"\\My Documents\\") + name;
    EXPECT_TRUE(WriteMelodyText(path, text));
    return path;
  }
  void Tap() { driver.Tap(button, {5, 5}); }
  bool Idle() {
    driver.Pump();
    return button.IsIdle() && !button.IsStopping();
  }
  uitest::Probe host;
  CMelodyPlayButton button;
  int finished = 0, closed = 0;
};

TEST_F(PlayButton, PlaysTheWholeFileAndSoxHearsItsLength) {
  std::string wav = (testsupport::MakeTempDir("button") / "played.wav").string();
  setenv("KALUMO_AUDIO", ("wav:" + wav).c_str(), 1);
  button.SetFile(Write(u"tune.rt", "Tune:d=4,o=5,b=120:c,e,g,2c6"));
  Tap();
  EXPECT_FALSE(button.IsIdle());
  EXPECT_TRUE(driver.RunUntil([&] { return closed == 1; }, 60000));
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(button.IsIdle());
  EXPECT_TRUE(uitest::PictureOf(driver, host, "ringtone_play_button_idle").Width() > 0);
  // Three quarters and a half at 120: two and a half seconds.
  auto bytes = testsupport::ReadFileBytes(wav);
  ASSERT_EQ(bytes.size(), 44u + 3 * 5512 + 11025);
  if (!testsupport::HaveProgram("sox")) return;
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("sox --i -D '" + wav + "' 2>&1", &out), 0) << out;
  EXPECT_NEAR(std::stod(out), 2.5, 0.01);
  ASSERT_EQ(testsupport::RunCommand("sox '" + wav + "' -n stat 2>&1", &out), 0) << out;
  auto at = out.find("RMS     amplitude:");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_GT(std::stod(out.substr(at + 18)), 0.2) << out;  // not silence
}

// Play with no sound device says so; the dialer's bell, which plays its
// own bell then, is not interrupted by a box.
TEST_F(PlayButton, PlayWithNoSoundDeviceSaysSo) {
  setenv("KALUMO_AUDIO", "alsa:kalumo_no_such_device", 1);
  CMelodyPlayButton page;  // as the ring-tone page holds it
  ASSERT_TRUE(page.CreateButton({60, 4}, &host, 1010));
  const WString tune = Write(u"tune.rt", "Tune:d=4,o=5,b=120:c,e,g,2c6");
  page.SetFile(tune);
  driver.Expect(ui::Step::ForMessage(kTextNoSoundDevice).Snapshot("ringtone_play_no_sound_device").Answer(ui::IDOK));
  driver.Tap(page, {5, 5});
  driver.Pump();
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_TRUE(page.IsIdle());
  button.SetFile(tune);
  Tap();
  driver.Pump();
  EXPECT_TRUE(button.IsIdle());
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  page.DestroyWindow();
}

TEST_F(PlayButton, TwoTapsStopAThirdWhileStoppingAndOneRightAfterAreIgnored) {
  button.SetFile(Write(u"long.rt", "Long:d=1,o=5,b=25:c,d,e,f,g,a,b,c6"));
  platform::Clock::SetScale(0.1);  // a second a note
  Tap();
  ASSERT_TRUE(driver.RunUntil([&] {
    driver.Pump();
    return !button.IsOpening();
  }));
  // The clock runs slow now: the pause after the close cannot pass unseen.
  platform::Clock::SetScale(100);
  Tap();
  EXPECT_TRUE(button.IsStopping());
  Tap();
  EXPECT_TRUE(button.IsStopping());
  ASSERT_TRUE(driver.RunUntil([&] { return Idle(); }));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(finished, 0);  // stopped, not played to the end
  Tap();
  EXPECT_TRUE(button.IsIdle());
  EXPECT_FALSE(button.IsOpening());
  platform::Clock::SetScale(0.01);
  // Once the pause is over a tap starts again.
  EXPECT_TRUE(driver.RunUntil([&] {
    if (button.IsIdle()) Tap();
    return !button.IsIdle();
  }));
  Tap();
  ASSERT_TRUE(driver.RunUntil([&] { return Idle() && closed == 2; }));
}

TEST_F(PlayButton, AMelodyWithoutNotesLeavesItIdleAndReady) {
  WString empty = Write(u"empty.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nMELODY:\r\nEND:IMELODY\r\n");
  CMelody check;
  ASSERT_TRUE(check.LoadFile(empty));
  EXPECT_EQ(check.GetNoteCount(), 0);
  button.SetFile(empty);
  Tap();
  EXPECT_TRUE(button.IsIdle());
  EXPECT_FALSE(button.IsOpening());
  button.SetFile(Write(u"one.rt", "One:d=16,o=5,b=200:c"));
  Tap();
  EXPECT_FALSE(button.IsIdle());
  EXPECT_TRUE(driver.RunUntil([&] { return closed == 1 && Idle(); }));
  EXPECT_EQ(finished, 1);
}

TEST_F(PlayButton, DestroyedWhilePlayingStopsAndClearsThePagesFlag) {
  CRingtoneView page;
  button.m_pPage = &page;
  button.SetFile(Write(u"long.rt", "Long:d=1,o=5,b=25:c,d,e,f"));
  Tap();
  EXPECT_EQ(page.m_bPlaying, 1);
  EXPECT_TRUE(page.IsBusy());
  button.DestroyWindow();
  EXPECT_EQ(page.m_bPlaying, 0);
  // The device is free for the next player.
  CMelodyPlayer other;
  EXPECT_EQ(other.Open(), 1);
  other.Close();
}

}  // namespace
