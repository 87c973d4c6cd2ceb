#pragma once
// The backends behind WaveOut. A sink receives the bytes of each buffer in
// playing order on the device thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/WaveOut.h"

namespace platform {

class WaveSink {
 public:
  virtual ~WaveSink() = default;
  // Hands bytes to the device, returning early once cancel is set. Answers
  // the clock milliseconds the caller waits before the bytes count as played
  // (0 when the call itself kept time), or -1 when the device failed.
  virtual int64_t Write(const uint8_t* data, size_t size, const std::atomic<bool>& cancel) = 0;
  // Discards output the device still holds (a reset).
  virtual void Drop() {}
  // Plays out what is held (drain) or not, and releases the device. False
  // when the output could not be completed.
  virtual bool Close(bool drain) = 0;
};

// Clock milliseconds that size bytes of format take to play.
int64_t PlayingTime(const WaveFormat& format, size_t size);

// The backend $KALUMO_AUDIO names, opened for format.
WaveResult OpenWaveSink(const WaveFormat& format, std::unique_ptr<WaveSink>& sink);

// Keeps time and plays nothing.
class NullWaveSink : public WaveSink {
 public:
  explicit NullWaveSink(const WaveFormat& format) : format_(format) {}
  int64_t Write(const uint8_t*, size_t size, const std::atomic<bool>&) override { return PlayingTime(format_, size); }
  bool Close(bool) override { return true; }

 private:
  WaveFormat format_;
};

}  // namespace platform
