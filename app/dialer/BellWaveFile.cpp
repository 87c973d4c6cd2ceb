#include "app/dialer/BellWaveFile.h"

#include <vector>

#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

std::optional<ui::WaveData> ParseBellWave(std::span<const uint8_t> file) {
  auto wave = ui::ParseWave(file);
  if (!wave) return std::nullopt;
  const platform::WaveFormat& f = wave->format;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return std::nullopt;
  if (f.channels > 2 || f.samplesPerSec < 1000 || f.samplesPerSec > 96000) return std::nullopt;
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return std::nullopt;
  // Whole blocks only; a file without a single block plays nothing.
  wave->samples.resize(wave->samples.size() - wave->samples.size() % f.blockAlign);
  if (wave->samples.empty()) return std::nullopt;
  wave->format.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
  return wave;
}

std::optional<ui::WaveData> LoadBellWave(platform::WStringView devicePath) {
  auto host = platform::ResolveDevicePath(devicePath);
  std::vector<uint8_t> bytes;
  if (!host || !platform::ReadWholeFile(*host, bytes, kMaxBellFileBytes + 1) || bytes.size() > kMaxBellFileBytes)
    return std::nullopt;
  return ParseBellWave(bytes);
}
