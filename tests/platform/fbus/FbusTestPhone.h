#pragma once
// Test helpers of the FBUS path: a gammu dummy phone in a fresh folder
// published as a serial port, and texts in the records' big-endian form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/SerialPort.h"
#include "platform/core/Text.h"
#include "platform/fbus/dGoranPhone.h"
#include "tests/support/TestSupport.h"

namespace fbustest {

// A dummy phone folder published as the port "COMn:" (the returned name).
struct DummyPhone {
  std::filesystem::path folder = testsupport::MakeTempDir("dummyphone");
  std::u16string port;

  DummyPhone() {
    setenv(kGoranPhoneEnv, "dummy", 1);
    auto ports = platform::PublishSerialPorts({folder.string()}, testsupport::MakeTempDir("nodev").string());
    EXPECT_FALSE(ports.empty());
    if (!ports.empty()) port = ports.front().name;
  }

  // gammu's own reading of one memory ("ME" or "SM"), as its text output.
  std::string GammuReads(const char* memory) const {
    std::filesystem::path rc = testsupport::MakeTempDir("gammurc") / "gammurc";
    testsupport::WriteFileBytes(rc, Bytes("[gammu]\ndevice = " + folder.string() + "\nconnection = none\nmodel = dummy\n"));
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("gammu -c '" + rc.string() + "' getallmemory " + memory + " 2>&1", &out), 0)
        << out;
    return out;
  }

  static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
};

inline void SetText(FbusSubEntry& sub, const std::u16string& text) {
  for (size_t i = 0; i < text.size() && i + 1 < kFbusTextUnits; ++i) {
    sub.text[2 * i] = uint8_t(text[i] >> 8);
    sub.text[2 * i + 1] = uint8_t(text[i]);
  }
}

inline std::u16string GetText(const FbusSubEntry& sub) {
  std::u16string out;
  for (size_t i = 0; i < kFbusTextUnits; ++i) {
    char16_t c = char16_t(sub.text[2 * i] << 8 | sub.text[2 * i + 1]);
    if (!c) break;
    out += c;
  }
  return out;
}

}  // namespace fbustest
