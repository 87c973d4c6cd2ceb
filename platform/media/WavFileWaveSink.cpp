#include "platform/media/WavFileWaveSink.h"

#include <mutex>
#include <set>

#include "platform/core/ByteOrder.h"
#include "platform/core/Debug.h"
#include "platform/core/FileIO.h"

namespace platform {
namespace {

std::mutex g_claimsMutex;
std::set<std::string>& Claims() {
  static std::set<std::string> claims;
  return claims;
}

}  // namespace

WaveResult WavFileWaveSink::Open(const std::string& hostPath, const WaveFormat& format,
                                 std::unique_ptr<WaveSink>& sink) {
  if (hostPath.empty()) return WaveResult::NoDevice;
  {
    std::lock_guard<std::mutex> lock(g_claimsMutex);
    if (!Claims().insert(hostPath).second) return WaveResult::Busy;
  }
  sink.reset(new WavFileWaveSink(hostPath, format));
  return WaveResult::Ok;
}

WavFileWaveSink::WavFileWaveSink(const std::string& hostPath, const WaveFormat& format)
    : path_(hostPath), format_(format) {}

WavFileWaveSink::~WavFileWaveSink() { Release(); }

void WavFileWaveSink::Release() {
  if (!claimed_) return;
  std::lock_guard<std::mutex> lock(g_claimsMutex);
  Claims().erase(path_);
  claimed_ = false;
}

int64_t WavFileWaveSink::Write(const uint8_t* data, size_t size, const std::atomic<bool>&) {
  size_t room = kMaxDataBytes - data_.size();
  if (size > room) cut_ = true;
  size_t take = size < room ? size : room;
  data_.insert(data_.end(), data, data + take);
  return PlayingTime(format_, size);
}

bool WavFileWaveSink::Close(bool) {
  std::vector<uint8_t> file(44 + data_.size());
  auto header = BuildHeader(format_, static_cast<uint32_t>(data_.size()));
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(data_.begin(), data_.end(), file.begin() + 44);
  bool ok = WriteFileAtomically(path_, file.data(), file.size());
  if (!ok) DebugOutput("WaveOut: the WAV file could not be written\n");
  if (cut_) DebugOutput("WaveOut: the WAV output was cut at its size limit\n");
  Release();
  return ok && !cut_;
}

std::array<uint8_t, 44> WavFileWaveSink::BuildHeader(const WaveFormat& format, uint32_t dataLength) {
  std::array<uint8_t, 44> h{};
  auto tag = [&](size_t at, const char* four) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(four[i]);
  };
  tag(0, "RIFF");
  PutLE32(&h[4], 36 + dataLength);
  tag(8, "WAVE");
  tag(12, "fmt ");
  PutLE32(&h[16], 16);
  PutLE16(&h[20], format.formatTag);
  PutLE16(&h[22], format.channels);
  PutLE32(&h[24], format.samplesPerSec);
  PutLE32(&h[28], format.avgBytesPerSec);
  PutLE16(&h[32], format.blockAlign);
  PutLE16(&h[34], format.bitsPerSample);
  tag(36, "data");
  PutLE32(&h[40], dataLength);
  return h;
}

}  // namespace platform
