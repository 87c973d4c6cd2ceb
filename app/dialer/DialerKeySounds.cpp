#include "app/dialer/DialerKeySounds.h"

#include <cmath>
#include <mutex>
#include <numbers>

#include "platform/media/WavFileWaveSink.h"
#include "platform/ui/WaveResource.h"

namespace {

constexpr uint32_t kRate = 8000;
constexpr uint32_t kSamples = kRate * 120 / 1000;

// The row and column frequencies of a key.
bool KeyFrequencies(char key, int& low, int& high) {
  static const char kPad[4][4] = {{'1', '2', '3', 'A'}, {'4', '5', '6', 'B'}, {'7', '8', '9', 'C'}, {'*', '0', '#', 'D'}};
  static const int kLow[4] = {697, 770, 852, 941}, kHigh[4] = {1209, 1336, 1477, 1633};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (kPad[r][c] == key) {
        low = kLow[r];
        high = kHigh[c];
        return true;
      }
  return false;
}

}  // namespace

std::vector<uint8_t> MakeKeySound(char key) {
  int low = 0, high = 0;
  if (!KeyFrequencies(key, low, high)) return {};
  platform::WaveFormat format;
  format.channels = 1;
  format.samplesPerSec = kRate;
  format.avgBytesPerSec = kRate;
  format.blockAlign = 1;
  format.bitsPerSample = 8;
  auto header = platform::WavFileWaveSink::BuildHeader(format, kSamples);
  std::vector<uint8_t> file(header.begin(), header.end());
  for (uint32_t i = 0; i < kSamples; ++i) {
    double t = static_cast<double>(i) / kRate;
    // A short fade at both ends keeps the tone from clicking.
    double edge = std::min(1.0, std::min(i, kSamples - 1 - i) / 40.0);
    double v = 0.5 * (std::sin(2 * std::numbers::pi * low * t) + std::sin(2 * std::numbers::pi * high * t));
    file.push_back(static_cast<uint8_t>(std::lround(128 + 100 * edge * v)));
  }
  return file;
}

void RegisterDialerKeySounds() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int d = 0; d <= 9; ++d) ui::AddWaveResource(400 + d, MakeKeySound(static_cast<char>('0' + d)));
    ui::AddWaveResource(410, MakeKeySound('#'));
    ui::AddWaveResource(411, MakeKeySound('*'));
  });
}
