#pragma once
// Small ring-tone files for the bell tests: waves built byte by byte and
// melodies saved as MIDI.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/common/CMelody.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "tests/support/TestSupport.h"

namespace bellfixtures {

inline void Tag(std::vector<uint8_t>& b, const char* four) { b.insert(b.end(), four, four + 4); }
inline void Le16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Le32(std::vector<uint8_t>& b, uint32_t v) {
  Le16(b, static_cast<uint16_t>(v));
  Le16(b, static_cast<uint16_t>(v >> 16));
}

struct WaveSpec {
  uint16_t formatTag = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 8;
  uint32_t samples = 800;          // sample bytes written
  int64_t declared = -1;           // data length written (-1: samples)
  bool listChunkFirst = false;     // a "LIST" chunk before "fmt "
};

// A RIFF WAVE file; samples are a square wave so sox hears sound.
inline std::vector<uint8_t> MakeWave(const WaveSpec& s) {
  std::vector<uint8_t> b;
  Tag(b, "RIFF");
  Le32(b, 0);
  Tag(b, "WAVE");
  if (s.listChunkFirst) {
    Tag(b, "LIST");
    Le32(b, 5);
    Tag(b, "INFO");
    b.push_back('x');
    b.push_back(0);  // pad byte of the odd chunk
  }
  uint16_t align = static_cast<uint16_t>(s.channels * s.bits / 8);
  Tag(b, "fmt ");
  Le32(b, 16);
  Le16(b, s.formatTag);
  Le16(b, s.channels);
  Le32(b, s.rate);
  Le32(b, s.rate * align);
  Le16(b, align);
  Le16(b, s.bits);
  Tag(b, "data");
  Le32(b, s.declared < 0 ? s.samples : static_cast<uint32_t>(s.declared));
  for (uint32_t i = 0; i < s.samples; ++i) b.push_back((i / 10) % 2 ? 200 : 56);
  platform::PutLE32(&b[4], static_cast<uint32_t>(b.size() - 8));
  return b;
}

inline void WriteDeviceFile(const platform::WString& devicePath, const std::vector<uint8_t>& bytes) {
  size_t slash = devicePath.rfind(u'\\');
  ASSERT_TRUE(platform::CreateDeviceFolders(devicePath.substr(0, slash)));
  auto host = platform::ResolveDevicePath(devicePath);
  ASSERT_TRUE(host);
  testsupport::WriteFileBytes(*host, bytes);
}

inline void WriteMidi(const platform::WString& devicePath, const char* rtttl) {
  size_t slash = devicePath.rfind(u'\\');
  ASSERT_TRUE(platform::CreateDeviceFolders(devicePath.substr(0, slash)));
  CMelody melody;
  ASSERT_TRUE(melody.ParseRtttl(rtttl));
  ASSERT_TRUE(melody.SaveFile(devicePath));
}

}  // namespace bellfixtures
