#include "app/common/CMelodyPlayer.h"

#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Debug.h"
#include "platform/core/Thread.h"

using platform::WaveHeader;
using platform::WaveMessage;
using platform::WaveOut;
using platform::WaveResult;

namespace {

constexpr double kTurn = 6.28318;
constexpr double kQuarterTurn = 1.570795;
constexpr uint64_t kLockWaitMs = 5000;
constexpr uint64_t kPreviewWaitMs = 2000;
// The thread synthesises at most this far ahead of what the device has
// played, so that a long melody does not sit in memory whole.
constexpr uint64_t kAheadBytes = 10 * kMelodySampleRate;

struct QueuedBuffer {
  WaveHeader header;
  std::unique_ptr<uint8_t[]> data;
};

// State shared by every player of the process.
struct PlayerDevice {
  std::mutex mutex;
  std::condition_variable bufferDone;
  std::unique_ptr<WaveOut> device;
  const CMelodyPlayer* owner = nullptr;  // set while the device is open or opening
  MelodyNotify notify;
  std::deque<std::unique_ptr<QueuedBuffer>> queue;
  size_t played = 0;  // queue entries the device has finished (they finish in order)
  uint64_t queuedBytes = 0;
  uint64_t playedBytes = 0;
};

PlayerDevice& Shared() {
  static PlayerDevice d;
  return d;
}

std::atomic<bool> g_opened{false};
std::atomic<bool> g_closed{false};
std::atomic<bool> g_stop{false};
ToneState g_tone;

void Notify(const MelodyNotify& notify, WaveMessage message) {
  if (notify)
    notify(message);
  else
    WaveOutCallback(message);
}

// Device thread: a finished buffer's samples are released at once; its
// header stays queued until FreeBuffers.
void OnDeviceMessage(const MelodyNotify& notify, WaveMessage message, WaveHeader* header) {
  if (message != WaveMessage::Done) return;  // Open and Close are told by the player
  PlayerDevice& s = Shared();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.played < s.queue.size() && &s.queue[s.played]->header == header) {
      QueuedBuffer& b = *s.queue[s.played];
      s.playedBytes += b.header.length;
      b.data.reset();
      b.header.data = nullptr;
      ++s.played;
      s.bufferDone.notify_all();
    }
  }
  Notify(notify, message);
}

void WakePlayerThread() {
  PlayerDevice& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.bufferDone.notify_all();
}

// Frequencies of the table: 110 Hz x 2^(i/12), rounded, with two entries as
// the handheld had them.
const int* FrequencyTable() {
  static const auto table = [] {
    std::array<int, 85> t{};
    for (int i = 0; i < 85; ++i) t[i] = static_cast<int>(std::lround(110.0 * std::pow(2.0, i / 12.0)));
    t[3] = 130;
    t[26] = 493;
    return t;
  }();
  return table.data();
}

// Highest table entry the output carries (below half the sample rate).
constexpr int kHighestEntry = 67;

}  // namespace

platform::WaveFormat MelodyWaveFormat() {
  platform::WaveFormat f;
  f.formatTag = 1;
  f.channels = 1;
  f.samplesPerSec = kMelodySampleRate;
  f.avgBytesPerSec = kMelodySampleRate;
  f.blockAlign = 1;
  f.bitsPerSample = 8;
  return f;
}

int NoteFrequency(const MelodyNote& note) {
  if (!note.IsTone()) return 0;
  int index = note.octave * 12 + note.note - 22;
  // Above the output's reach a tone would alias to a wrong pitch; an octave
  // lower keeps the note.
  while (index > kHighestEntry) index -= 12;
  if (index >= 0) return FrequencyTable()[index];
  return static_cast<int>(std::lround(110.0 * std::pow(2.0, index / 12.0)));
}

size_t NoteSamples(const MelodyNote& note, uint32_t tempo) {
  uint64_t t = tempo == 0 ? kMelodyZeroTempo : tempo;
  return static_cast<size_t>(static_cast<uint64_t>(note.duration) * 661500u / (t * 16u));
}

void SynthesizeTone(uint8_t* buffer, size_t length, int frequency, ToneState& state) {
  if (frequency == 0) {
    std::memset(buffer, 127, length);
  } else {
    const double step = frequency * kTurn / kMelodySampleRate;
    double phase = state.phase;
    for (size_t i = 0; i < length; ++i) {
      buffer[i] = static_cast<uint8_t>(127 - static_cast<int>(std::sin(phase) * -73.0));
      phase += step;
      while (phase > kTurn) phase -= kTurn;
    }
    // Equal notes in a row would run into one tone; the jump marks the start
    // of the next one.
    if (frequency == state.previousFrequency) {
      phase += kQuarterTurn;
      if (phase > kTurn) phase -= kTurn;
    }
    state.phase = phase;
  }
  state.previousFrequency = frequency;
}

void SynthesizeTone(uint8_t* buffer, size_t length, int frequency) {
  SynthesizeTone(buffer, length, frequency, g_tone);
}

void WaveOutCallback(WaveMessage message) {
  if (message == WaveMessage::Open) g_opened = true;
  if (message == WaveMessage::Close) g_closed = true;
}

CMelodyPlayer::CMelodyPlayer() : tempo(120), notes(nullptr), notesToPlay(0), queued(0), finished(0) {}

CMelodyPlayer::~CMelodyPlayer() { Close(); }

bool CMelodyPlayer::OwnsDevice() const {
  PlayerDevice& s = Shared();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.owner == this && s.device;
}

int CMelodyPlayer::Open(MelodyNotify notify) {
  PlayerDevice& s = Shared();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.owner == this && s.device) return 1;
    if (s.owner) {
      lastOpen_ = WaveResult::Busy;
      platform::DebugOutput("MIDIPlayer: the wave device is busy\n");
      return 0;
    }
    s.owner = this;
  }
  g_opened = false;
  std::unique_ptr<WaveOut> device;
  WaveResult rc = WaveOut::Open(device, MelodyWaveFormat(), [notify](WaveMessage m, WaveHeader* h) {
    OnDeviceMessage(notify, m, h);
  });
  lastOpen_ = rc;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    if (rc != WaveResult::Ok) {
      s.owner = nullptr;
      platform::DebugOutput(std::string("MIDIPlayer: ") + platform::WaveResultText(rc) + "\n");
      return 0;
    }
    s.device = std::move(device);
    s.notify = notify;
  }
  // Told once the device is in place, so that the owner may start playing
  // from the notice itself.
  Notify(notify, WaveMessage::Open);
  return 1;
}

int CMelodyPlayer::Play(CNoteList* list) {
  PlayerDevice& s = Shared();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.owner && s.owner != this) {
      platform::DebugOutput("MIDIPlayer: the wave device is busy\n");
      return 0;
    }
  }
  EndThread();
  notes = list;
  tempo = list ? static_cast<int32_t>(list->tempo) : 120;
  g_closed = false;
  g_stop = false;
  notesToPlay = list ? list->Rewind() : 0;
  queued = 0;
  finished = 0;
  endReported_ = false;
  lock = std::make_unique<platform::TimedMutex>();
  threadRunning_ = true;
  thread_ = platform::StartThread("MIDIPlayThread", [this] {
    MIDIPlayThread(this);
    threadRunning_ = false;
  });
  return 1;
}

int MIDIPlayThread(CMelodyPlayer* player) {
  if (!player->notes) {
    player->FinishQueueing();
    return 1;
  }
  while (MelodyNote* note = player->notes->NextNote())
    if (!player->QueueNote(*note)) break;
  platform::DebugOutput("MIDIPlayThread ended normally.\n");
  player->FinishQueueing();
  return 0;
}

void CMelodyPlayer::FinishQueueing() {
  int32_t q = queued;
  if (q > 0 && q >= notesToPlay) return;  // the last buffer's notice ends it
  int32_t expected = notesToPlay;
  while (expected > q && !notesToPlay.compare_exchange_weak(expected, q)) {
  }
  if (g_stop) return;  // a stop ends playback with the device's own notices
  PlayerDevice& s = Shared();
  MelodyNotify notify;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.owner != this || !s.device) return;
    // Buffers still playing will tell the end themselves.
    if (s.played < s.queue.size()) return;
    notify = s.notify;
  }
  Notify(notify, WaveMessage::Done);
}

int CMelodyPlayer::QueueNote(const MelodyNote& note) {
  if (g_stop) {
    platform::DebugOutput("Bail out 1\n");
    return 0;
  }
  if (!lock) {
    platform::DebugOutput("Bail out 2\n");
    return 0;
  }
  PlayerDevice& s = Shared();
  {
    std::unique_lock<std::mutex> guard(s.mutex);
    auto roomAhead = [&] { return g_stop || !s.device || s.queuedBytes - s.playedBytes <= kAheadBytes; };
    while (!platform::Clock::WaitFor(guard, s.bufferDone, kLockWaitMs, roomAhead)) {
    }
  }
  if (g_stop) {
    platform::DebugOutput("Bail out 1\n");
    return 0;
  }
  if (!lock->TryLockFor(kLockWaitMs)) {
    platform::DebugOutput("Bail out 3\n");
    return 0;
  }
  std::unique_lock<platform::TimedMutex> held(*lock, std::adopt_lock);

  size_t samples = NoteSamples(note, static_cast<uint32_t>(tempo));
  std::unique_ptr<QueuedBuffer> buffer(new (std::nothrow) QueuedBuffer);
  if (!buffer) return 0;
  buffer->data.reset(new (std::nothrow) uint8_t[samples ? samples : 1]);
  if (!buffer->data) return 0;
  PrepareBuffer(&buffer->header, buffer->data.get(), static_cast<uint32_t>(samples));
  SynthesizeTone(buffer->data.get(), samples, NoteFrequency(note));
  WaveHeader* header = &buffer->header;
  WaveOut* device = nullptr;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    try {
      s.queue.push_back(std::move(buffer));
    } catch (const std::bad_alloc&) {
      return 0;
    }
    s.queuedBytes += samples;
    if (s.owner == this) device = s.device.get();
  }
  // The device stays open while this thread runs: Stop and Close join it
  // before they close.
  if (device && device->Write(header) != WaveResult::Ok) platform::DebugOutput("MIDIPlayer: a note was not queued\n");
  ++queued;
  return 1;
}

int CMelodyPlayer::PrepareBuffer(WaveHeader* header, uint8_t* data, uint32_t length) {
  WaveOut* device = nullptr;
  {
    PlayerDevice& s = Shared();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.owner == this) device = s.device.get();
  }
  if (!device || !header) return 0;
  *header = WaveHeader{};
  header->data = data;
  header->length = length;
  header->loops = 1;
  device->Prepare(header);
  return 1;
}

int CMelodyPlayer::OnBufferDone() {
  int32_t done = ++finished;
  if (done >= notesToPlay) return endReported_.exchange(true) ? 0 : 1;
  if (done < queued && g_stop) notesToPlay = queued.load();
  return 0;
}

int CMelodyPlayer::OnOpen() {
  g_opened = true;
  return 1;
}

int CMelodyPlayer::OnClose() {
  g_closed = true;
  return 0;
}

void CMelodyPlayer::EndThread() {
  if (!thread_.joinable()) return;
  if (threadRunning_) {
    g_stop = true;
    WakePlayerThread();
  }
  thread_.join();
}

void CMelodyPlayer::Stop() {
  if (!thread_.joinable() && !OwnsDevice()) return;
  g_stop = true;
  WakePlayerThread();
  // The note in hand is finished first; the thread then ends at the next.
  if (lock && lock->TryLockFor(kLockWaitMs)) lock->unlock();
  EndThread();
  lock.reset();
  if (OwnsDevice()) Shared().device->Reset();
  Close();
}

void CMelodyPlayer::FreeBuffers() {
  PlayerDevice& s = Shared();
  WaveOut* device = nullptr;
  bool playing = false;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.owner && s.owner != this) return;  // the queue is the holder's
    device = s.device.get();
    playing = s.played < s.queue.size();
  }
  // Buffers the device still holds come back first; freeing them in place
  // would pull memory from under the device.
  if (device && playing) device->Reset();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    for (auto& b : s.queue)
      if (device) device->Unprepare(&b->header);
    s.queue.clear();
    s.played = 0;
    s.queuedBytes = 0;
    s.playedBytes = 0;
  }
  notesToPlay = 0;
}

void CMelodyPlayer::Close() {
  EndThread();
  PlayerDevice& s = Shared();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.owner && s.owner != this) return;
  }
  FreeBuffers();
  std::unique_ptr<WaveOut> device;
  MelodyNotify notify;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.owner != this || !s.device) return;
    device = std::move(s.device);
    notify = std::move(s.notify);
  }
  WaveResult rc = device->Close();
  if (rc != WaveResult::Ok) platform::DebugOutput(std::string("MIDIPlayer: ") + platform::WaveResultText(rc) + "\n");
  device.reset();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.owner = nullptr;
  }
  Notify(notify, WaveMessage::Close);
}

int CMelodyPlayer::PlayPreview(const MelodyNote& note) {
  PlayerDevice& s = Shared();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.owner) return 0;
    s.owner = this;
  }
  g_opened = false;
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool sampleDone = false;
  std::unique_ptr<WaveOut> device;
  WaveResult rc = WaveOut::Open(device, MelodyWaveFormat(), [&](WaveMessage m, WaveHeader*) {
    if (m != WaveMessage::Done) return;
    std::lock_guard<std::mutex> lock(doneMutex);
    sampleDone = true;
    doneSignal.notify_all();
  });
  lastOpen_ = rc;
  if (rc != WaveResult::Ok) {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.owner = nullptr;
    return 0;
  }
  WaveOutCallback(WaveMessage::Open);
  for (int i = 0; i < 250 && !g_opened; ++i) platform::Clock::Sleep(20);

  constexpr size_t kPreviewSamples = 5512;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[kPreviewSamples]);
  if (data) {
    WaveHeader header;
    header.data = data.get();
    header.length = kPreviewSamples;
    header.loops = 1;
    device->Prepare(&header);
    SynthesizeTone(data.get(), kPreviewSamples, NoteFrequency(note));
    device->Write(&header);
    {
      // The sample is half a second long; it ends at its done notice, and a
      // device that stalls is cut off after four times that.
      std::unique_lock<std::mutex> lock(doneMutex);
      platform::Clock::WaitFor(lock, doneSignal, kPreviewWaitMs, [&] { return sampleDone; });
    }
    device->Reset();
    device->Unprepare(&header);
  }
  g_closed = false;
  device->Close();
  device.reset();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.owner = nullptr;
  }
  WaveOutCallback(WaveMessage::Close);
  for (int i = 0; i < 250 && !g_closed; ++i) platform::Clock::Sleep(20);
  return data ? 1 : 0;
}
