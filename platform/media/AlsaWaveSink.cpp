#include "platform/media/AlsaWaveSink.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/core/Debug.h"

namespace platform {
namespace {

// ALSA prints its complaints to stderr by default; they belong in the debug
// output, where every other device failure goes.
void AlsaErrorToDebug(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  (void)file;
  (void)line;
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  char full[700];
  std::snprintf(full, sizeof full, "ALSA %s: %s%s%s\n", function ? function : "", text, err ? ": " : "",
                err ? snd_strerror(err) : "");
  DebugOutput(std::string_view(full));
}

void QuietAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(AlsaErrorToDebug); });
}

// Output is written in slices of about 20 ms, so that a reset takes effect
// within one slice.
constexpr unsigned kSlicesPerSecond = 50;
constexpr unsigned kLatencyUs = 100000;

}  // namespace

WaveResult AlsaWaveSink::Open(const std::string& name, const WaveFormat& format, std::unique_ptr<WaveSink>& sink) {
  QuietAlsa();
  snd_pcm_format_t sampleFormat = format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  snd_pcm_t* pcm = nullptr;
  // Opened without blocking, so that a device in use answers at once instead
  // of waiting for its holder.
  int rc = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (rc < 0) {
    DebugOutput("WaveOut: ALSA device \"" + name + "\": " + snd_strerror(rc) + "\n");
    return rc == -EBUSY ? WaveResult::Busy : WaveResult::NoDevice;
  }
  rc = snd_pcm_nonblock(pcm, 0);
  if (rc >= 0)
    rc = snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.samplesPerSec,
                            1, kLatencyUs);
  if (rc < 0) {
    DebugOutput("WaveOut: ALSA device \"" + name + "\" refuses the format: " + snd_strerror(rc) + "\n");
    snd_pcm_close(pcm);
    return WaveResult::BadFormat;
  }
  sink.reset(new AlsaWaveSink(pcm, format));
  return WaveResult::Ok;
}

AlsaWaveSink::~AlsaWaveSink() {
  if (pcm_) snd_pcm_close(pcm_);
}

int64_t AlsaWaveSink::Write(const uint8_t* data, size_t size, const std::atomic<bool>& cancel) {
  if (!pcm_) return -1;
  const size_t frameBytes = format_.blockAlign ? format_.blockAlign : 1;
  snd_pcm_uframes_t left = size / frameBytes;
  snd_pcm_uframes_t slice = format_.samplesPerSec / kSlicesPerSecond;
  if (slice == 0) slice = 1;
  while (left > 0 && !cancel.load()) {
    snd_pcm_uframes_t n = left < slice ? left : slice;
    snd_pcm_sframes_t done = snd_pcm_writei(pcm_, data, n);
    if (done == -EAGAIN) continue;
    if (done < 0) {
      // An underrun (the device ran dry between buffers) is recovered;
      // anything else ends the output.
      if (snd_pcm_recover(pcm_, static_cast<int>(done), 1) < 0) return -1;
      continue;
    }
    data += static_cast<size_t>(done) * frameBytes;
    left -= static_cast<snd_pcm_uframes_t>(done);
  }
  return 0;
}

void AlsaWaveSink::Drop() {
  if (!pcm_) return;
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

bool AlsaWaveSink::Close(bool drain) {
  if (!pcm_) return true;
  int rc = drain ? snd_pcm_drain(pcm_) : snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
  return rc >= 0 || rc == -EBADFD;
}

}  // namespace platform
