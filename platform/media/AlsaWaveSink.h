#pragma once
// Wave output through ALSA.
#include <string>

#include "platform/media/WaveSink.h"

typedef struct _snd_pcm snd_pcm_t;

namespace platform {

class AlsaWaveSink : public WaveSink {
 public:
  // Opens the ALSA device name for playback in format. A device held by
  // another program answers Busy, a missing one NoDevice.
  static WaveResult Open(const std::string& name, const WaveFormat& format, std::unique_ptr<WaveSink>& sink);
  ~AlsaWaveSink() override;

  int64_t Write(const uint8_t* data, size_t size, const std::atomic<bool>& cancel) override;
  void Drop() override;
  bool Close(bool drain) override;

 private:
  AlsaWaveSink(snd_pcm_t* pcm, const WaveFormat& format) : pcm_(pcm), format_(format) {}

  snd_pcm_t* pcm_;
  WaveFormat format_;
};

}  // namespace platform
