#pragma once
// Sound resources: WAVE files embedded in the program by id, played in the
// background (the call returns at once; a new sound stops the one
// playing).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/media/WaveOut.h"

namespace ui {

struct WaveData {
  platform::WaveFormat format;
  std::vector<uint8_t> samples;
};

// A RIFF WAVE file's PCM format and samples (explicit little-endian
// reading); nullopt for anything else or a cut file.
std::optional<WaveData> ParseWave(std::span<const uint8_t> file);

void AddWaveResource(uint32_t id, std::span<const uint8_t> file);
// Starts the sound; false when there is no such resource, it is no PCM
// WAVE or the device cannot be opened.
bool PlayWaveResource(uint32_t id);
// Stops the sound playing (waits for the device to let go).
void StopWaveResource();
// Whether a sound is playing.
bool IsWaveResourcePlaying();

}  // namespace ui
