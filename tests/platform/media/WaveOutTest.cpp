/*
 * Drives the wave output device through its public calls, with an environment variable choosing
 * the backend: a null device, a WAV file or ALSA. The fixture speeds up the platform clock and
 * selects the null backend, and tests that need another one overwrite the variable before Open.
 * Sound goes from a Buffer through Prepare and Write to the device, and the device answers through
 * a callback that Notices records under a mutex. Notices can come from another thread, so most
 * tests wait for the Done entries before they look at order, flags or files.
 */
#include "platform/media/WaveOut.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/media/WavFileWaveSink.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::WaveHeader;
using platform::WaveMessage;
using platform::WaveOut;
using platform::WaveResult;

// The default format is 8-bit mono at 11025 Hz, as the golden WAV header below spells out. One
// byte is one sample, so 11025 bytes last one second.
platform::WaveFormat Mono8() { return platform::WaveFormat{}; }

// Records every notice of a device.
struct Notices {
  std::mutex m;
  std::vector<std::pair<WaveMessage, WaveHeader*>> seen;
  platform::WaveCallback Callback() {
    // The callback keeps a pointer to this object. Tests declare Notices ahead of the device, so
    // the device is destroyed first.
    return [this](WaveMessage msg, WaveHeader* h) {
      std::lock_guard<std::mutex> lock(m);
      seen.emplace_back(msg, h);
    };
  }
  // Copies the finished headers out under the lock, in order of arrival, so a test can poll this
  // while the device still reports.
  std::vector<WaveHeader*> Done() {
    std::lock_guard<std::mutex> lock(m);
    std::vector<WaveHeader*> out;
    for (auto& [msg, h] : seen)
      if (msg == WaveMessage::Done) out.push_back(h);
    return out;
  }
};

// The header points into this object's own bytes, and the device is handed the header's address,
// so a queued Buffer must stay where it is. The loop test holds its buffers by unique_ptr for that
// reason: a growing vector then moves only the pointers.
struct Buffer {
  std::vector<uint8_t> bytes;
  WaveHeader header;
  explicit Buffer(size_t n, uint8_t value = 127) : bytes(n, value) {
    header.data = bytes.data();
    header.length = static_cast<uint32_t>(n);
  }
};

class WaveOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scale is process-wide, which is why TearDown puts it back to 1.0. At 0.01, ten seconds
    // on this clock pass in a tenth of a second.
    platform::Clock::SetScale(0.01);
    setenv("KALUMO_AUDIO", "null", 1);
  }
  void TearDown() override { platform::Clock::SetScale(1.0); }
};

TEST_F(WaveOutTest, BackendIsChosenByEnvironment) {
  struct Case {
    const char* audio;
    WaveResult expected;
  } cases[] = {
      {"null", WaveResult::Ok},
      {"wav:", WaveResult::NoDevice},
      {"speakers", WaveResult::NoDevice},
      {"alsa:kalumo_no_such_device", WaveResult::NoDevice},
  };
  for (const auto& c : cases) {
    setenv("KALUMO_AUDIO", c.audio, 1);
    std::unique_ptr<WaveOut> device;
    EXPECT_EQ(WaveOut::Open(device, Mono8(), {}), c.expected) << c.audio;
    // A refused Open must leave the pointer null, so callers can test either the result or the
    // pointer.
    EXPECT_EQ(device != nullptr, c.expected == WaveResult::Ok) << c.audio;
  }
}

TEST_F(WaveOutTest, FormatsTheDeviceCannotPlayAreRefused) {
  platform::WaveFormat f = Mono8();
  f.blockAlign = 2;  // does not match one 8-bit channel
  std::unique_ptr<WaveOut> device;
  EXPECT_EQ(WaveOut::Open(device, f, {}), WaveResult::BadFormat);
  // Starts again from a good format, so that the tag alone can cause the second refusal.
  f = Mono8();
  f.formatTag = 2;
  EXPECT_EQ(WaveOut::Open(device, f, {}), WaveResult::BadFormat);
}

TEST_F(WaveOutTest, BuffersPlayInOrderWithOpenDoneAndCloseNotices) {
  Notices notices;
  std::unique_ptr<WaveOut> device;
  ASSERT_EQ(WaveOut::Open(device, Mono8(), notices.Callback()), WaveResult::Ok);
  // The empty buffer in the middle must still take its turn in the queue and get its own Done.
  Buffer a(1100), b(0), c(2205);
  for (Buffer* x : {&a, &b, &c}) {
    ASSERT_EQ(device->Prepare(&x->header), WaveResult::Ok);
    ASSERT_EQ(device->Write(&x->header), WaveResult::Ok);
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return notices.Done().size() == 3; }));
  EXPECT_EQ(notices.Done(), (std::vector<WaveHeader*>{&a.header, &b.header, &c.header}));
  EXPECT_TRUE(c.header.flags & platform::kWaveHeaderDone);
  EXPECT_FALSE(c.header.flags & platform::kWaveHeaderInQueue);
  EXPECT_EQ(device->Close(), WaveResult::Ok);
  EXPECT_EQ(device->Close(), WaveResult::NotOpen);
  // One Open, three Done and one Close make five. The second Close returned NotOpen and must not
  // have sent another notice.
  ASSERT_EQ(notices.seen.size(), 5u);
  EXPECT_EQ(notices.seen.front().first, WaveMessage::Open);
  EXPECT_EQ(notices.seen.back().first, WaveMessage::Close);
}

TEST_F(WaveOutTest, MisusedBuffersAreRefused) {
  std::unique_ptr<WaveOut> device;
  ASSERT_EQ(WaveOut::Open(device, Mono8(), {}), WaveResult::Ok);
  Buffer plain(100), queued(110250);  // ten seconds
  EXPECT_EQ(device->Write(&plain.header), WaveResult::NotPrepared);
  device->Prepare(&queued.header);
  ASSERT_EQ(device->Write(&queued.header), WaveResult::Ok);
  EXPECT_EQ(device->Write(&queued.header), WaveResult::StillPlaying);
  EXPECT_EQ(device->Unprepare(&queued.header), WaveResult::StillPlaying);
  EXPECT_EQ(device->Close(), WaveResult::StillPlaying);
  // Reset takes the buffer off the queue, and only that lets the Unprepare and Close below succeed
  // after both were refused above.
  EXPECT_EQ(device->Reset(), WaveResult::Ok);
  EXPECT_EQ(device->Unprepare(&queued.header), WaveResult::Ok);
  EXPECT_EQ(device->Close(), WaveResult::Ok);
  // The header is unprepared by now as well, so this also shows that a closed device is reported
  // ahead of NotPrepared.
  EXPECT_EQ(device->Write(&queued.header), WaveResult::NotOpen);
}

TEST_F(WaveOutTest, ResetReturnsEveryQueuedBufferAtOnce) {
  Notices notices;
  std::unique_ptr<WaveOut> device;
  ASSERT_EQ(WaveOut::Open(device, Mono8(), notices.Callback()), WaveResult::Ok);
  std::vector<std::unique_ptr<Buffer>> buffers;
  for (int i = 0; i < 4; ++i) {
    // Days of sound each: a reset that waited for them would never return.
    buffers.push_back(std::make_unique<Buffer>(110250));
    // With both flags on one header, the loop begins and ends in the same buffer, which then
    // repeats by itself.
    buffers.back()->header.flags = platform::kWaveHeaderBeginLoop | platform::kWaveHeaderEndLoop;
    // 110250 bytes are ten seconds, so 100000 passes make 1000000 seconds, about eleven and a half
    // days.
    buffers.back()->header.loops = 100000;
    device->Prepare(&buffers.back()->header);
    device->Write(&buffers.back()->header);
  }
  ASSERT_EQ(device->Reset(), WaveResult::Ok);
  // There is no wait here: Reset must have delivered all four Done notices before it returned.
  ASSERT_EQ(notices.Done().size(), 4u);
  for (auto& b : buffers) EXPECT_FALSE(b->header.flags & platform::kWaveHeaderInQueue);
  EXPECT_EQ(device->Close(), WaveResult::Ok);
}

TEST_F(WaveOutTest, CallbacksMayNotResetOrClose) {
  std::unique_ptr<WaveOut> device;
  std::atomic<WaveResult> reset{WaveResult::Ok}, close{WaveResult::Ok};
  std::atomic<bool> done{false};
  std::atomic<WaveOut*> raw{nullptr};
  ASSERT_EQ(WaveOut::Open(device, Mono8(),
                          [&](WaveMessage msg, WaveHeader*) {
                            // Other notices may arrive before raw is set, the Open notice above
                            // all, so they must not touch the pointer.
                            if (msg != WaveMessage::Done) return;
                            reset = raw.load()->Reset();
                            close = raw.load()->Close();
                            // Set last, so that both results are in place once the waiting test
                            // sees it.
                            done = true;
                          }),
            WaveResult::Ok);
  raw = device.get();
  Buffer b(10);
  device->Prepare(&b.header);
  device->Write(&b.header);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return done.load(); }));
  EXPECT_EQ(reset, WaveResult::WrongThread);
  EXPECT_EQ(close, WaveResult::WrongThread);
  EXPECT_EQ(device->Close(), WaveResult::Ok);
}

TEST_F(WaveOutTest, WavHeaderHasTheCanonicalLayout) {
  // Sizes are little-endian: 5512 data bytes are 0x1588, stored as 88 15, and the RIFF size is 36
  // more, 5548 or 0x15AC, stored as AC 15.
  auto h = platform::WavFileWaveSink::BuildHeader(Mono8(), 5512);
  const std::vector<uint8_t> golden = {
      'R', 'I', 'F', 'F', 0xAC, 0x15, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
      0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 0x88, 0x15, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.end()), golden);
}

TEST_F(WaveOutTest, WavBackendKeepsWhatWasPlayedAndSoxReadsIt) {
  auto path = testsupport::MakeTempDir("wav") / "out.wav";
  setenv("KALUMO_AUDIO", ("wav:" + path.string()).c_str(), 1);
  Notices notices;
  std::unique_ptr<WaveOut> device, second;
  ASSERT_EQ(WaveOut::Open(device, Mono8(), notices.Callback()), WaveResult::Ok);
  EXPECT_EQ(WaveOut::Open(second, Mono8(), {}), WaveResult::Busy) << "two devices would write one file";
  Buffer a(300, 10), looped(200, 20);
  looped.header.flags = platform::kWaveHeaderBeginLoop | platform::kWaveHeaderEndLoop;
  // The count is the total number of passes, not extra ones: 200 bytes come out as 600.
  looped.header.loops = 3;
  for (Buffer* x : {&a, &looped}) {
    device->Prepare(&x->header);
    device->Write(&x->header);
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return notices.Done().size() == 2; }));
  ASSERT_EQ(device->Close(), WaveResult::Ok);

  auto bytes = testsupport::ReadFileBytes(path);
  // The 44-byte header is followed by 300 bytes of value 10 and 600 of value 20, so the looped
  // part starts at offset 344.
  ASSERT_EQ(bytes.size(), 44u + 300 + 3 * 200);
  EXPECT_EQ(bytes[44], 10);
  EXPECT_EQ(bytes[44 + 300], 20);
  EXPECT_EQ(bytes.back(), 20);
  if (testsupport::HaveProgram("soxi")) {
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("soxi -s '" + path.string() + "'", &out), 0);
    EXPECT_EQ(std::stoi(out), 900);
    ASSERT_EQ(testsupport::RunCommand("soxi -r '" + path.string() + "'", &out), 0);
    EXPECT_EQ(std::stoi(out), 11025);
  }
  // The file is free again once closed.
  ASSERT_EQ(WaveOut::Open(second, Mono8(), {}), WaveResult::Ok);
}

// ALSA's file device writes what the real backend hands to ALSA, without a
// sound card.
TEST_F(WaveOutTest, AlsaBackendHandsEveryBufferToAlsa) {
  auto path = testsupport::MakeTempDir("alsa") / "alsa.wav";
  setenv("KALUMO_AUDIO", ("alsa:file:FILE=" + path.string() + ",FORMAT=wav").c_str(), 1);
  Notices notices;
  std::unique_ptr<WaveOut> device;
  WaveResult rc = WaveOut::Open(device, Mono8(), notices.Callback());
  if (rc == WaveResult::NoDevice) GTEST_SKIP() << "ALSA has no file device here";
  ASSERT_EQ(rc, WaveResult::Ok);
  Buffer a(1102, 60), b(3000, 190);
  for (Buffer* x : {&a, &b}) {
    device->Prepare(&x->header);
    device->Write(&x->header);
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return notices.Done().size() == 2; }));
  ASSERT_EQ(device->Close(), WaveResult::Ok);
  auto bytes = testsupport::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 4102u);
  // Only the last 4102 bytes, 1102 plus 3000, are examined, so the length of the header ALSA
  // writes does not matter. Offsets 1101 and 1102 straddle the join and show that nothing was put
  // between the buffers.
  std::vector<uint8_t> data(bytes.end() - 4102, bytes.end());
  EXPECT_EQ(data.front(), 60);
  EXPECT_EQ(data[1101], 60);
  EXPECT_EQ(data[1102], 190);
  EXPECT_EQ(data.back(), 190);
}

}  // namespace
