#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace testsupport {

fs::path Home() {
  const char* h = std::getenv("KALUMO_HOME");
  return h ? fs::path(h) : fs::temp_directory_path();
}

fs::path MakeTempDir(const std::string& stem) {
  static int counter = 0;
  for (;;) {
    fs::path p = Home() / (stem + "-" + std::to_string(++counter));
    if (fs::create_directories(p)) return p;
  }
}

bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds bound) {
  auto giveUp = std::chrono::steady_clock::now() + bound;
  // Quick at first, then at most every 10 ms: a condition that reads a
  // child's output polled every millisecond takes a core from the very
  // process it waits for on a busy machine.
  auto pause = std::chrono::milliseconds(1);
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= giveUp) return cond();
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
  return true;
}

fs::path SourceDir() { return KALUMO_TEST_SOURCE_DIR; }
fs::path BinaryDir() { return KALUMO_TEST_BINARY_DIR; }

std::vector<uint8_t> ReadFileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string HexDump(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) s += (i % 16) ? ' ' : '\n';
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

int RunCommand(const std::string& cmd, std::string* out) {
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  int status = pclose(f);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name) {
  return RunCommand("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

}  // namespace testsupport
