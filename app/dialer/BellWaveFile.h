#pragma once
// The ring tones' wave files: a RIFF WAVE read by its "fmt " and "data"
// chunks, PCM only, the samples bounded by the file, and only what the
// wave device plays (8 or 16 bits, a block of whole samples).
#include <cstdint>
#include <optional>
#include <span>

#include "platform/core/Text.h"
#include "platform/ui/WaveResource.h"

// Ring-tone files larger than this are not read (a minute of CD sound).
constexpr size_t kMaxBellFileBytes = 16u << 20;

std::optional<ui::WaveData> ParseBellWave(std::span<const uint8_t> file);
// Reads and parses a device file; nullopt when it is missing, too large or
// not a playable wave.
std::optional<ui::WaveData> LoadBellWave(platform::WStringView devicePath);
