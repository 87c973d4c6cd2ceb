#include <atomic>

#include "platform/core/Clock.h"
#include "platform/ui/FocusHolder.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaveMessages.h"
#include "platform/ui/WaveResource.h"
#include "tests/platform/ui/UiTestUtil.h"

using namespace ui;

namespace {

// A RIFF WAVE of 8-bit mono PCM at 8000 Hz with the given samples.
std::vector<uint8_t> Wave(uint16_t formatTag, size_t samples, bool extraChunk = false) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  if (extraChunk) b.insert(b.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
  b.insert(b.end(), {'f', 'm', 't', ' ', 16, 0, 0, 0, static_cast<uint8_t>(formatTag), 0, 1, 0, 0x40, 0x1F, 0, 0,
                     0x40, 0x1F, 0, 0, 1, 0, 8, 0});
  b.insert(b.end(), {'d', 'a', 't', 'a', static_cast<uint8_t>(samples), static_cast<uint8_t>(samples >> 8), 0, 0});
  for (size_t i = 0; i < samples; ++i) b.push_back(static_cast<uint8_t>(128 + (i % 2 ? 40 : -40)));
  uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

class MetricsAndSound : public uitest::UiTest {};

}  // namespace

TEST_F(MetricsAndSound, SystemMetrics) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 26);
  int scroll = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_GT(scroll, 4);
  EXPECT_LT(scroll, 40);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), scroll);
  EXPECT_EQ(GetSystemMetrics(999), 0);
}

TEST_F(MetricsAndSound, ParseWave) {
  auto plain = ParseWave(Wave(1, 100));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->format.samplesPerSec, 8000u);
  EXPECT_EQ(plain->format.bitsPerSample, 8);
  EXPECT_EQ(plain->format.channels, 1);
  EXPECT_EQ(plain->samples.size(), 100u);
  // An odd-sized chunk before the format is skipped with its pad byte.
  auto padded = ParseWave(Wave(1, 10, true));
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->samples.size(), 10u);
  std::vector<uint8_t> cut = Wave(1, 100);
  cut.resize(cut.size() - 1);
  std::vector<uint8_t> notRiff = Wave(1, 4);
  notRiff[0] = 'X';
  for (const auto& bad : {Wave(2, 10), cut, notRiff, std::vector<uint8_t>{'R', 'I', 'F', 'F'}})
    EXPECT_FALSE(ParseWave(bad));
}

TEST_F(MetricsAndSound, WaveResourcePlaysInTheBackground) {
  std::vector<uint8_t> file = Wave(1, 4000);
  AddWaveResource(501, file);
  ASSERT_TRUE(PlayWaveResource(501));
  // The call returned while the half second plays.
  EXPECT_TRUE(driver.RunUntil([] { return !IsWaveResourcePlaying(); }, 20000));
  StopWaveResource();
  EXPECT_FALSE(PlayWaveResource(502));
  AddWaveResource(503, Wave(2, 10));
  EXPECT_FALSE(PlayWaveResource(503));
}

TEST_F(MetricsAndSound, WaveNoticesArriveAsMessages) {
  uitest::Probe probe;
  ASSERT_TRUE(probe.Create(u"", 0, Rect{}, nullptr, 0));
  std::vector<uint32_t> seen;
  for (uint32_t m : {MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_CLOSE})
    probe.MapMessage(m, [&seen, m](WPARAM, LPARAM) -> LRESULT {
      seen.push_back(m);
      return 0;
    });
  EXPECT_EQ(MM_WOM_OPEN, 0x3BBu);
  EXPECT_EQ(MM_WOM_CLOSE, 0x3BCu);
  EXPECT_EQ(MM_WOM_DONE, 0x3BDu);
  std::unique_ptr<platform::WaveOut> device;
  ASSERT_EQ(platform::WaveOut::Open(device, platform::WaveFormat{}, PostWaveNoticesTo(probe.GetSafeHwnd())),
            platform::WaveResult::Ok);
  std::vector<uint8_t> samples(200, 128);
  platform::WaveHeader header;
  header.data = samples.data();
  header.length = static_cast<uint32_t>(samples.size());
  ASSERT_EQ(device->Prepare(&header), platform::WaveResult::Ok);
  ASSERT_EQ(device->Write(&header), platform::WaveResult::Ok);
  EXPECT_TRUE(driver.RunUntil([&] { return seen.size() >= 2; }, 20000));
  device->Unprepare(&header);
  device->Close();
  EXPECT_TRUE(driver.RunUntil([&] { return seen.size() >= 3; }, 20000));
  EXPECT_EQ(seen, (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_CLOSE}));
}

TEST_F(MetricsAndSound, CommandBarKeepsWithinTheScreen) {
  FrameWindow frame;
  ASSERT_TRUE(frame.Create(u"Kalumo", 0, Rect{}, nullptr, 0));
  frame.ShowWindow(SW_SHOW);
  ToolBar bar;
  ASSERT_TRUE(bar.CreateMenuBar(&frame, WS_CHILD | WS_VISIBLE, 0xE800));
  struct Case {
    std::vector<const char16_t*> texts;
    bool fitsUntouched;
  } cases[] = {
      {{u"File", u"Tools", u"Help"}, true},
      {{u"Phonebook", u"Messages", u"Synchronise", u"Preferences", u"Help and support"}, false},
  };
  for (const Case& c : cases) {
    while (bar.GetButtonCount() > 0) bar.DeleteButton(0);
    std::vector<TBBUTTON> buttons;
    uint32_t id = 100;
    for (const char16_t* t : c.texts) {
      TBBUTTON b;
      b.idCommand = id++;
      b.text = t;
      buttons.push_back(b);
    }
    bar.AddButtons(buttons);
    Rect last = bar.GetItemRect(bar.GetButtonCount() - 1);
    EXPECT_LE(last.right, 240);
    for (int i = 0; i < bar.GetButtonCount(); ++i) EXPECT_GT(bar.GetItemRect(i).Width(), 8);
    if (c.fitsUntouched) {
      EXPECT_LT(last.right, 200);  // a short bar keeps its padding
    }
  }
  driver.SavePng(frame, TestDriver::ArtifactPath("command_bar_narrow"));
}

TEST_F(MetricsAndSound, AFocusHolderTakesFocusAndKeysUnseen) {
  uitest::Probe parent;
  ASSERT_TRUE(parent.Create(u"", 0, Rect{}, nullptr, 0));
  parent.ShowWindow(SW_SHOW);
  int changes = 0;
  parent.MapControl(EN_CHANGE, 77, [&] { ++changes; });
  Edit holder;
  ASSERT_TRUE(CreateFocusHolder(holder, &parent, 77));
  Rect shown = parent.ScreenToClient(holder.GetWindowRect());
  Rect client = parent.GetClientRect();
  EXPECT_TRUE(shown.right <= client.left || shown.bottom <= client.top);  // out of view
  holder.SetFocus();
  driver.Pump();
  EXPECT_EQ(Window::GetFocus(), &holder);
  driver.TypeToFocus(u"Hi");
  driver.Pump();
  EXPECT_EQ(holder.GetWindowText(), u"Hi");
  EXPECT_GE(changes, 1);
}
