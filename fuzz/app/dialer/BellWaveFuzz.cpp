// The ring's wave reader on any bytes: a result never holds more samples
// than the file, and always whole blocks of a format the device plays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/dialer/BellWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto wave = ParseBellWave(std::span<const uint8_t>(data, size));
  if (!wave) return 0;
  const auto& f = wave->format;
  if (wave->samples.empty() || wave->samples.size() > size || f.formatTag != 1 || f.blockAlign == 0 ||
      wave->samples.size() % f.blockAlign != 0 || (f.bitsPerSample != 8 && f.bitsPerSample != 16))
    std::abort();
  return 0;
}
