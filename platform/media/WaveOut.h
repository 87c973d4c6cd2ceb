#pragma once
// Wave output: one opened output device that plays queued PCM buffers in
// order and reports each finished buffer. The backend is chosen by
// $KALUMO_AUDIO:
//   unset, "" or "alsa"   ALSA's default device
//   "alsa:NAME"           the ALSA device NAME
//   "null"                plays nothing, keeps time
//   "wav:/host/path.wav"  writes what was played to a WAV file when closed
// Any other value opens no device. There is no silent fallback: a device
// that cannot be opened is reported as such.
//
// Callbacks run on the device's own thread (Open and Close notices on the
// thread that opens or closes). A callback must only record or post what it
// was told; Reset and Close called from a callback are refused.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class WaveSink;

struct WaveFormat {
  uint16_t formatTag = 1;  // PCM, the only format played
  uint16_t channels = 1;
  uint32_t samplesPerSec = 11025;
  uint32_t avgBytesPerSec = 11025;
  uint16_t blockAlign = 1;
  uint16_t bitsPerSample = 8;
};

// WaveHeader::flags
enum : uint32_t {
  kWaveHeaderDone = 0x01,
  kWaveHeaderPrepared = 0x02,
  kWaveHeaderBeginLoop = 0x04,
  kWaveHeaderEndLoop = 0x08,
  kWaveHeaderInQueue = 0x10,
};

// One buffer handed to the device. The caller owns header and data and keeps
// both alive until the buffer is done (or the device is reset).
struct WaveHeader {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t bytesRecorded = 0;
  uintptr_t user = 0;
  uint32_t flags = 0;
  uint32_t loops = 0;  // plays of a buffer flagged begin-loop and end-loop
  WaveHeader* next = nullptr;
  uintptr_t reserved = 0;
};

enum class WaveMessage { Open, Done, Close };

enum class WaveResult {
  Ok,
  NoDevice,      // no such device, or the backend could not be started
  Busy,          // the device is held by another user
  BadFormat,     // the device does not take this format
  NotOpen,
  NotPrepared,   // Write of a header that was not prepared
  StillPlaying,  // the header or the device still has queued buffers
  WrongThread,   // Reset or Close from a device callback
  Failed,        // the backend failed (a write error, the WAV file not written)
};

const char* WaveResultText(WaveResult result);

using WaveCallback = std::function<void(WaveMessage message, WaveHeader* header)>;

class WaveOut {
 public:
  // Opens the device $KALUMO_AUDIO names. On success the callback has
  // already received the Open notice when this returns.
  static WaveResult Open(std::unique_ptr<WaveOut>& device, const WaveFormat& format, WaveCallback callback);

  // Resets and closes a device still open.
  ~WaveOut();
  WaveOut(const WaveOut&) = delete;
  WaveOut& operator=(const WaveOut&) = delete;

  WaveResult Prepare(WaveHeader* header);
  WaveResult Unprepare(WaveHeader* header);
  // Queues a prepared buffer; it plays after those queued before it.
  WaveResult Write(WaveHeader* header);
  // Stops playing at once and returns every queued buffer as done; when this
  // returns, no queued buffer is left.
  WaveResult Reset();
  // Plays out what the backend still holds (unless the device was reset),
  // closes the backend and sends the Close notice. Refused while buffers are
  // queued. A second Close answers NotOpen.
  WaveResult Close();

  const WaveFormat& Format() const { return format_; }

 private:
  WaveOut(const WaveFormat& format, std::unique_ptr<WaveSink> sink, WaveCallback callback);
  void Run();
  void PlayBuffer(std::unique_lock<std::mutex>& lock, WaveHeader* header);
  bool OnDeviceThread() const { return std::this_thread::get_id() == workerId_; }

  WaveFormat format_;
  std::unique_ptr<WaveSink> sink_;
  WaveCallback callback_;

  std::mutex mutex_;
  std::condition_variable wake_;  // worker: a buffer, a reset or the close
  std::condition_variable idle_;  // Reset: the worker returned the queue
  std::deque<WaveHeader*> queue_;
  bool resetting_ = false;
  bool closing_ = false;
  bool closed_ = false;
  bool discarded_ = false;        // the last reset dropped pending output
  std::atomic<bool> cancel_{false};
  std::thread worker_;
  std::thread::id workerId_;
};

}  // namespace platform
