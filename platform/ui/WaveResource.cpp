#include "platform/ui/WaveResource.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace ui {

namespace {

uint16_t Le16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
bool Tag(std::span<const uint8_t> b, size_t at, const char* tag) {
  return b[at] == tag[0] && b[at + 1] == tag[1] && b[at + 2] == tag[2] && b[at + 3] == tag[3];
}

struct Player {
  std::mutex mutex;
  std::map<uint32_t, std::vector<uint8_t>> resources;
  std::unique_ptr<platform::WaveOut> device;
  std::unique_ptr<WaveData> playing;
  platform::WaveHeader header;
  std::atomic<bool> busy{false};
};

Player& ThePlayer() {
  static Player* p = new Player;
  return *p;
}

void StopLocked(Player& p) {
  if (!p.device) return;
  p.device->Reset();
  p.device->Unprepare(&p.header);
  p.device->Close();
  p.device.reset();
  p.playing.reset();
  p.busy = false;
}

}  // namespace

std::optional<WaveData> ParseWave(std::span<const uint8_t> file) {
  if (file.size() < 12 || !Tag(file, 0, "RIFF") || !Tag(file, 8, "WAVE")) return std::nullopt;
  std::optional<platform::WaveFormat> format;
  size_t at = 12;
  while (at + 8 <= file.size()) {
    uint32_t size = Le32(file, at + 4);
    size_t body = at + 8;
    if (size > file.size() - body) return std::nullopt;
    if (Tag(file, at, "fmt ")) {
      if (size < 16) return std::nullopt;
      platform::WaveFormat f;
      f.formatTag = Le16(file, body);
      f.channels = Le16(file, body + 2);
      f.samplesPerSec = Le32(file, body + 4);
      f.avgBytesPerSec = Le32(file, body + 8);
      f.blockAlign = Le16(file, body + 12);
      f.bitsPerSample = Le16(file, body + 14);
      if (f.formatTag != 1 || f.channels == 0 || f.blockAlign == 0) return std::nullopt;
      format = f;
    } else if (Tag(file, at, "data")) {
      if (!format) return std::nullopt;
      WaveData out;
      out.format = *format;
      out.samples.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                         file.begin() + static_cast<std::ptrdiff_t>(body + size));
      return out;
    }
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return std::nullopt;
}

void AddWaveResource(uint32_t id, std::span<const uint8_t> file) {
  Player& p = ThePlayer();
  std::lock_guard lock(p.mutex);
  p.resources[id].assign(file.begin(), file.end());
}

bool PlayWaveResource(uint32_t id) {
  Player& p = ThePlayer();
  std::lock_guard lock(p.mutex);
  StopLocked(p);
  auto it = p.resources.find(id);
  if (it == p.resources.end()) return false;
  auto wave = ParseWave(it->second);
  if (!wave || wave->samples.empty()) return false;
  p.playing = std::make_unique<WaveData>(std::move(*wave));
  Player* self = &p;
  auto result = platform::WaveOut::Open(p.device, p.playing->format,
                                        [self](platform::WaveMessage message, platform::WaveHeader*) {
                                          if (message == platform::WaveMessage::Done) self->busy = false;
                                        });
  if (result != platform::WaveResult::Ok) {
    p.device.reset();
    p.playing.reset();
    return false;
  }
  p.header = {};
  p.header.data = p.playing->samples.data();
  p.header.length = static_cast<uint32_t>(p.playing->samples.size());
  p.busy = true;
  if (p.device->Prepare(&p.header) != platform::WaveResult::Ok || p.device->Write(&p.header) != platform::WaveResult::Ok) {
    StopLocked(p);
    return false;
  }
  return true;
}

void StopWaveResource() {
  Player& p = ThePlayer();
  std::lock_guard lock(p.mutex);
  StopLocked(p);
}

bool IsWaveResourcePlaying() { return ThePlayer().busy; }

}  // namespace ui
