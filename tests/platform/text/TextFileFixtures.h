#pragma once
// Byte fixtures for the text-file tests: UTF-16 little-endian files written
// straight into the device root.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Text.h"
#include "tests/support/TestSupport.h"

namespace textfixtures {

inline std::vector<uint8_t> Utf16Bytes(std::u16string_view text, bool bom = true) {
  std::vector<uint8_t> bytes;
  if (bom) bytes = {0xFF, 0xFE};
  for (char16_t u : text) {
    uint8_t b[2];
    platform::PutLE16(b, u);
    bytes.insert(bytes.end(), b, b + 2);
  }
  return bytes;
}

inline std::filesystem::path HostPath(platform::WStringView devicePath) {
  auto p = platform::ResolveDevicePath(devicePath);
  return p ? std::filesystem::path(*p) : std::filesystem::path();
}

// Writes bytes to "\Temp\<name>" and returns that device path.
inline platform::WString WriteDeviceFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Temp"));
  platform::WString path = u"\\Temp\\" + platform::Utf8ToUtf16(name);
  testsupport::WriteFileBytes(HostPath(path), bytes);
  return path;
}

}  // namespace textfixtures
