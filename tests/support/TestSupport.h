#pragma once
// Helpers shared by every test program.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The private KALUMO_HOME of this test process (created by the test main and
// removed at exit).
std::filesystem::path Home();

// A fresh empty folder below Home().
std::filesystem::path MakeTempDir(const std::string& stem = "tmp");

// The source tree and build tree, for fixtures and built helpers.
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
std::string HexDump(const std::vector<uint8_t>& bytes);

// Runs a command line through /bin/sh, returns its exit status and collects
// standard output (tests only: peers such as gammu and python3).
int RunCommand(const std::string& cmd, std::string* out = nullptr);

// Polls cond() until it holds or a generous real-time bound has passed (a
// slow or loaded machine must not fail a test); true when it held.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds bound = std::chrono::seconds(30));

// True when an executable of that name is on PATH.
bool HaveProgram(const std::string& name);

}  // namespace testsupport
