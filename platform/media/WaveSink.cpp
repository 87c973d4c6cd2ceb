/*
 * Picks the audio backend from the KALUMO_AUDIO environment variable, unset or empty meaning
 * ALSA's "default" device, and converts byte counts to playing time.
 */
#include "platform/media/WaveSink.h"

#include <cstdlib>

#include "platform/core/Debug.h"
#include "platform/media/AlsaWaveSink.h"
#include "platform/media/WavFileWaveSink.h"

namespace platform {

int64_t PlayingTime(const WaveFormat& format, size_t size) {
  if (format.avgBytesPerSec == 0) return 0;
  // Widened to 64 bits before the multiplication, which could overflow a 32-bit size_t. 4410 bytes
  // at 44100 bytes per second give 100.
  return static_cast<int64_t>(static_cast<uint64_t>(size) * 1000 / format.avgBytesPerSec);
}

WaveResult OpenWaveSink(const WaveFormat& format, std::unique_ptr<WaveSink>& sink) {
  const char* env = std::getenv("KALUMO_AUDIO");
  std::string choice = env ? env : "";
  if (choice.empty() || choice == "alsa") return AlsaWaveSink::Open("default", format, sink);
  // Drops the five characters of the prefix: "alsa:hw:0" opens "hw:0".
  if (choice.rfind("alsa:", 0) == 0) return AlsaWaveSink::Open(choice.substr(5), format, sink);
  if (choice == "null") {
    sink.reset(new NullWaveSink(format));
    return WaveResult::Ok;
  }
  if (choice.rfind("wav:", 0) == 0) return WavFileWaveSink::Open(choice.substr(4), format, sink);
  DebugOutput("WaveOut: KALUMO_AUDIO=\"" + choice + "\" names no audio backend\n");
  return WaveResult::NoDevice;
}

}  // namespace platform
