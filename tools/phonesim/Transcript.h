#pragma once
// Every byte that crossed the line, in order, with its direction. Thread-safe.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace phonesim {

enum class Direction { ToPhone, FromPhone };

struct TranscriptRecord {
  Direction direction;
  std::string bytes;
  uint64_t tickMs;  // platform::Clock time when the bytes crossed
  std::chrono::steady_clock::time_point at;  // the same in real time, finer (benches)
};

class Transcript {
 public:
  void Append(Direction direction, std::string_view bytes);
  void Clear();

  std::vector<TranscriptRecord> Records() const;
  // All bytes of one direction, concatenated.
  std::string Bytes(Direction direction) const;
  // Readable form: one line per run of bytes in one direction, "-> " for
  // bytes to the phone and "<- " for bytes from it; CR, LF, backslash and
  // other control or non-ASCII bytes are escaped (\r \n \\ \xNN).
  std::string Text() const;
  static std::string Escape(std::string_view bytes);

  // Waits (clock time) until the bytes of a direction contain needle.
  bool WaitFor(Direction direction, std::string_view needle, uint64_t timeoutMs) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<TranscriptRecord> records_;
};

}  // namespace phonesim
