#pragma once
// A transport for engine tests: what the engine writes goes to a responder
// that plays the phone; its answers reach the engine on a reader thread of
// their own, byte by byte, as from a serial port.
#include <cctype>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drivers/core/dTransport.h"

class FakeTransport : public dTransport {
 public:
  // Returns the phone's answer to one write (nullopt: the default answer).
  using Responder = std::function<std::optional<std::string>(const std::string& written)>;

  ~FakeTransport() override { disconnect(); }

  bool beforeConnect() override { return true; }
  bool afterConnect() override { return true; }
  bool openPort() override {
    if (!openOk) return false;
    disconnect();
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
    open_ = true;
    ++opens;
    reader_ = std::thread([this] { Read(); });
    return true;
  }
  void stopThread() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (reader_.joinable()) reader_.join();
  }
  void disconnect() override {
    stopThread();
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    pending_.clear();
  }
  void afterDisconnect() override {}
  bool write(const uint8_t* bytes, size_t length) override {
    std::string chunk(reinterpret_cast<const char*>(bytes), length);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || failWrites) return false;
    written.push_back(chunk);
    const std::string answer = AnswerLine(chunk);
    pending_.insert(pending_.end(), answer.begin(), answer.end());
    cv_.notify_all();
    return true;
  }
  bool read(uint8_t*, size_t* length) override {
    *length = 0;
    return false;
  }
  bool waitForInput(int) override { return false; }
  void setByteCallback(dByteCallback callback) override { callback_ = std::move(callback); }
  void setLinkLostCallback(dLinkLostCallback callback) override { linkLost_ = std::move(callback); }

  // The phone goes away: writes fail from now on and the engine is told.
  void DropLink() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failWrites = true;
    }
    if (linkLost_) linkLost_();
  }

  // Bytes from the phone that no command asked for.
  void Inject(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    cv_.notify_all();
  }
  // Waits (real time) until everything queued has been delivered.
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(5), [&] { return pending_.empty() && !delivering_; });
  }
  std::vector<std::string> Written() {
    std::lock_guard<std::mutex> lock(mutex_);
    return written;
  }
  std::string AllWritten() {
    std::string all;
    for (const auto& w : Written()) all += w;
    return all;
  }
  void ClearWritten() {
    std::lock_guard<std::mutex> lock(mutex_);
    written.clear();
  }

  Responder responder;
  bool openOk = true;
  bool failWrites = false;
  int opens = 0;
  std::vector<std::string> written;

 private:
  std::string AnswerOf(const std::string& command) {
    std::optional<std::string> answer = responder ? responder(command) : std::nullopt;
    return answer ? *answer : DefaultAnswer(command);
  }
  // A line of several commands ("ATE0+CMEE=1;+CMGF=0", V.250) is answered
  // as a phone runs it: each command as if it came alone, the line ending
  // at the first whose answer is not OK, with that answer.
  std::string AnswerLine(const std::string& chunk) {
    const std::vector<std::string> commands = SplitCommandLine(chunk);
    if (commands.size() < 2) return AnswerOf(chunk);
    static const std::string kOk = "\r\nOK\r\n";
    std::string out;
    for (const std::string& command : commands) {
      const std::string answer = AnswerOf(command);
      if (answer.size() < kOk.size() || answer.compare(answer.size() - kOk.size(), kOk.size(), kOk) != 0)
        return out + answer;
      out += answer.substr(0, answer.size() - kOk.size());
    }
    return out + kOk;
  }
  // The commands of an "AT" line, each as "AT" + command + the line's end;
  // one (the line itself) unless it holds several.
  static std::vector<std::string> SplitCommandLine(const std::string& chunk) {
    if (chunk.size() < 3 || chunk.compare(0, 2, "AT") != 0 || chunk.find('\r') == std::string::npos) return {chunk};
    const size_t end = chunk.find('\r');
    const std::string body = chunk.substr(2, end - 2), tail = chunk.substr(end);
    std::vector<std::string> commands;
    size_t pos = 0;
    while (pos < body.size()) {
      const size_t start = pos;
      if (body[pos] == '+') {
        bool quoted = false;
        while (pos < body.size() && (quoted || body[pos] != ';')) quoted ^= body[pos++] == '"';
      } else if (body[pos] == 'D' || body[pos] == 'd') {
        pos = body.size();  // a dial string runs to the end
      } else {
        pos += body[pos] == '&' ? 2 : 1;
        while (pos < body.size() && (std::isdigit(static_cast<unsigned char>(body[pos])) || body[pos] == '=' || body[pos] == '?'))
          ++pos;
      }
      commands.push_back("AT" + body.substr(start, pos - start) + tail);
      if (pos < body.size() && body[pos] == ';') ++pos;
    }
    return commands.empty() ? std::vector<std::string>{chunk} : commands;
  }
  static std::string DefaultAnswer(const std::string& chunk) {
    // Single bytes of a split wake-up and PDU bodies without Ctrl-Z get none.
    if (chunk.size() >= 2 && chunk.compare(0, 2, "AT") == 0 && chunk.back() != '\x1A') return "\r\nOK\r\n";
    if (!chunk.empty() && chunk.back() == '\x1A') return "\r\n+CMGS: 1\r\n\r\nOK\r\n";
    return "";
  }

  void Read() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return stop_ || !pending_.empty(); });
      if (stop_) return;
      delivering_ = true;
      std::deque<char> bytes;
      bytes.swap(pending_);
      lock.unlock();
      for (char c : bytes)
        if (callback_) callback_(static_cast<uint8_t>(c));
      lock.lock();
      delivering_ = false;
      cv_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<char> pending_;
  bool stop_ = false;
  bool open_ = false;
  bool delivering_ = false;
  dByteCallback callback_;
  dLinkLostCallback linkLost_;
  std::thread reader_;
};
