#pragma once
// Wave output into a WAV file (tests, headless machines): the bytes played
// are kept and written as one canonical 44-byte-header WAV file when the
// device closes. One device per file: a second open of the same file in this
// process is refused as busy.
#include <array>
#include <string>
#include <vector>

#include "platform/media/WaveSink.h"

namespace platform {

class WavFileWaveSink : public WaveSink {
 public:
  // Claims hostPath; fails (Busy) when another open device writes it.
  static WaveResult Open(const std::string& hostPath, const WaveFormat& format, std::unique_ptr<WaveSink>& sink);
  ~WavFileWaveSink() override;

  int64_t Write(const uint8_t* data, size_t size, const std::atomic<bool>& cancel) override;
  bool Close(bool drain) override;

  // RIFF header of a PCM file: "RIFF", size, "WAVE", a 16-byte "fmt "
  // chunk, "data" and its length.
  static std::array<uint8_t, 44> BuildHeader(const WaveFormat& format, uint32_t dataLength);

  // Longest data kept; a longer output is cut and reported by Close.
  static constexpr size_t kMaxDataBytes = 256u << 20;

 private:
  WavFileWaveSink(const std::string& hostPath, const WaveFormat& format);
  void Release();

  std::string path_;
  WaveFormat format_;
  std::vector<uint8_t> data_;
  bool cut_ = false;
  bool claimed_ = true;
};

}  // namespace platform
