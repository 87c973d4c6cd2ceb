#pragma once
// Tone-synthesis player: every note of a melody becomes one buffer of a sine
// tone, queued on the wave output by the thread "MIDIPlayThread". One melody
// plays at a time in a process: the wave device, its queue and the
// synthesiser's phase are shared by every player, and the device belongs to
// the player that opened it until that player closes it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/TimedMutex.h"
#include "platform/media/WaveOut.h"
#include "platform/melody/CNoteList.h"

// Notices of the wave device to a player's owner (a window posts them to
// itself as MM_WOM_OPEN, MM_WOM_DONE and MM_WOM_CLOSE). Done notices come from
// the device's thread, Open and Close from the thread that opens or closes.
using MelodyNotify = std::function<void(platform::WaveMessage message)>;

// The synthesiser's running state: phase in radians (of a turn of 6.28318)
// and the frequency of the previous note.
struct ToneState {
  double phase = 0;
  int previousFrequency = 0;
};

// PCM, mono, 11025 samples per second, 8 bits unsigned centred at 127.
constexpr uint32_t kMelodySampleRate = 11025;
platform::WaveFormat MelodyWaveFormat();

// Hz of a note, 0 for a rest: A of octave 1 is 110 Hz, A of octave 4 880 Hz.
// A note higher than the output can carry sounds an octave (or more) lower.
int NoteFrequency(const MelodyNote& note);
// Samples of a note at a tempo (0 counts as 160 beats per minute).
size_t NoteSamples(const MelodyNote& note, uint32_t tempo);
// One note's samples; the phase runs on from the previous call.
void SynthesizeTone(uint8_t* buffer, size_t length, int frequency, ToneState& state);
// The same with the process's own synthesiser state.
void SynthesizeTone(uint8_t* buffer, size_t length, int frequency);
// Notices of a device opened without a notify function.
void WaveOutCallback(platform::WaveMessage message);

class CMelodyPlayer;
// The player thread's work: queues every note of the melody. 1 when there
// was no melody, else 0.
int MIDIPlayThread(CMelodyPlayer* player);

class CMelodyPlayer {
 public:
  CMelodyPlayer();
  // 1 when the last buffer of the melody has been reported (once per Play).
  virtual int OnBufferDone();
  virtual int OnOpen();
  virtual int OnClose();
  // Stops this player's thread and closes the device when it holds it.
  virtual ~CMelodyPlayer();
  CMelodyPlayer(const CMelodyPlayer&) = delete;
  CMelodyPlayer& operator=(const CMelodyPlayer&) = delete;

  // Opens the wave device for this player; notices go to notify (none: to
  // WaveOutCallback). 1 when open (also when this player has it open
  // already); 0 when it cannot be opened or another player holds it, see
  // LastOpenResult.
  int Open(MelodyNotify notify = {});
  platform::WaveResult LastOpenResult() const { return lastOpen_; }
  // Starts the thread that queues notes. The list is not owned and must stay
  // unchanged until playback ends. 0 when another player holds the device.
  int Play(CNoteList* list);
  int QueueNote(const MelodyNote& note);
  int PrepareBuffer(platform::WaveHeader* header, uint8_t* data, uint32_t length);
  void Stop();
  void Close();
  // Returns every queued buffer from the device and frees it.
  void FreeBuffers();
  // Half a second of one note on a device of its own; 0 while the device is
  // open.
  int PlayPreview(const MelodyNote& note);

  int32_t tempo;
  CNoteList* notes;
  std::atomic<int32_t> notesToPlay;
  std::atomic<int32_t> queued;
  std::atomic<int32_t> finished;
  std::unique_ptr<platform::TimedMutex> lock;

 private:
  friend int MIDIPlayThread(CMelodyPlayer* player);
  bool OwnsDevice() const;
  void EndThread();
  // After the thread ended: a melody that queued fewer notes than it has
  // (none at all, or a failure) is over once what was queued has played.
  void FinishQueueing();

  std::thread thread_;
  std::atomic<bool> threadRunning_{false};
  std::atomic<bool> endReported_{false};
  platform::WaveResult lastOpen_ = platform::WaveResult::Ok;
};
