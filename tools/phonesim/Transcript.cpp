#include "tools/phonesim/Transcript.h"

#include "platform/core/Clock.h"

namespace phonesim {

void Transcript::Append(Direction direction, std::string_view bytes) {
  if (bytes.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back({direction, std::string(bytes), platform::Clock::TickCount64(), std::chrono::steady_clock::now()});
  }
  changed_.notify_all();
}

void Transcript::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

std::vector<TranscriptRecord> Transcript::Records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::string Transcript::Bytes(Direction direction) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string all;
  for (const auto& r : records_)
    if (r.direction == direction) all += r.bytes;
  return all;
}

std::string Transcript::Escape(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Transcript::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  for (size_t i = 0; i < records_.size(); ++i) {
    bool startsRun = i == 0 || records_[i - 1].direction != records_[i].direction;
    if (startsRun) {
      if (i) text += '\n';
      text += records_[i].direction == Direction::ToPhone ? "-> " : "<- ";
    }
    text += Escape(records_[i].bytes);
  }
  if (!records_.empty()) text += '\n';
  return text;
}

bool Transcript::WaitFor(Direction direction, std::string_view needle, uint64_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Searches only what arrived since the last look, keeping an overlap for
  // a needle split across records.
  std::string seen;
  size_t next = 0;
  auto found = [&] {
    for (; next < records_.size(); ++next)
      if (records_[next].direction == direction) seen += records_[next].bytes;
    return seen.find(needle) != std::string::npos;
  };
  return platform::Clock::WaitFor(lock, changed_, timeoutMs, found);
}

}  // namespace phonesim
