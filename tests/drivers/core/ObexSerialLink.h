#pragma once
// Stands in for the OBEX driver's engine around a dObex: a serial port to
// the phone, a reader thread that routes bytes to AT text or, once the
// phone answered "CONNECT", to the client's byte input, and the client's
// four functions (switch with "AT*EOBEX" or "AT+CPROT=0", leave, send a
// packet and wait for the response packet, collect the cards).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/core/dObex.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialPort.h"

class ObexSerialLink {
 public:
  // Clock ms a packet's answer may take (Part of the engine's wait).
  static constexpr uint64_t kPacketWaitMs = 20000;

  explicit ObexSerialLink(dObex& client, std::string switchCommand = "AT*EOBEX\r")
      : client_(client), switchCommand_(std::move(switchCommand)) {
    Current() = this;
    client.setSendFunction(&Send);
    client.setEnterFunction(&Enter);
    client.setLeaveFunction(&Leave);
    client.setVCardCallback(&Card);
    client.resetSession();
  }
  ~ObexSerialLink() {
    Close();
    Current() = nullptr;
  }

  bool Open(const std::string& device) {
    if (!port_.Open(device)) return false;
    platform::LineSettings settings;
    if (!port_.Apply(settings)) return false;
    stop_ = false;
    reader_ = std::thread([this] { Read(); });
    return true;
  }
  void Close() {
    stop_ = true;
    port_.Stop();
    if (reader_.joinable()) reader_.join();
    port_.Close();
  }

  // Sends an AT command line in command mode and waits for its final result.
  std::string Command(const std::string& line, uint64_t waitMs = 20000) {
    std::unique_lock<std::mutex> lock(mutex_);
    text_.clear();
    lock.unlock();
    (void)port_.Write(line.data(), line.size());  // one that fails shows as a missing answer
    lock.lock();
    platform::Clock::WaitFor(lock, changed_, waitMs, [&] {
      return text_.find("\r\nOK\r\n") != std::string::npos || text_.find("ERROR") != std::string::npos;
    });
    return text_;
  }

  std::vector<std::string> cards;
  std::atomic<uint64_t> bytesToPhone{0};
  std::atomic<uint64_t> bytesFromPhone{0};

 private:
  static ObexSerialLink*& Current() {
    static ObexSerialLink* link = nullptr;
    return link;
  }

  void Read() {
    uint8_t buf[4096];
    while (!stop_) {
      if (port_.WaitForInput(-1) != platform::WaitResult::Input) {
        if (stop_) return;
        continue;
      }
      long n = port_.Read(buf, sizeof buf);
      if (n <= 0) {
        if (stop_) return;
        continue;  // a dropped pty: the waiting request times out
      }
      bytesFromPhone += static_cast<uint64_t>(n);
      std::lock_guard<std::mutex> lock(mutex_);
      for (long i = 0; i < n; ++i) {
        if (obexMode_) {
          if (client_.putByte(buf[i])) packetDone_ = true;
        } else {
          text_ += static_cast<char>(buf[i]);
          if (switching_ && text_.find("CONNECT") != std::string::npos) {
            obexMode_ = true;
            switching_ = false;
          }
        }
      }
      changed_.notify_all();
    }
  }

  static bool Enter() {
    ObexSerialLink* self = Current();
    std::unique_lock<std::mutex> lock(self->mutex_);
    self->text_.clear();
    self->switching_ = true;
    lock.unlock();
    (void)self->port_.Write(self->switchCommand_.data(), self->switchCommand_.size());  // as above
    lock.lock();
    bool ok = platform::Clock::WaitFor(lock, self->changed_, 20000, [&] { return self->obexMode_; });
    self->switching_ = false;
    return ok;
  }
  static void Leave() {
    std::lock_guard<std::mutex> lock(Current()->mutex_);
    Current()->obexMode_ = false;
  }
  static bool Send(const uint8_t* bytes, int32_t length) {
    ObexSerialLink* self = Current();
    std::unique_lock<std::mutex> lock(self->mutex_);
    self->packetDone_ = false;
    lock.unlock();
    self->bytesToPhone += static_cast<uint64_t>(length);
    if (!self->port_.Write(bytes, static_cast<size_t>(length))) return false;
    lock.lock();
    return platform::Clock::WaitFor(lock, self->changed_, kPacketWaitMs, [&] { return self->packetDone_; });
  }
  static int Card(const char* card) {
    Current()->cards.emplace_back(card);
    return 1;
  }

  [[maybe_unused]] dObex& client_;
  std::string switchCommand_;
  platform::SerialPort port_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  bool obexMode_ = false;
  bool switching_ = false;
  bool packetDone_ = false;
};
