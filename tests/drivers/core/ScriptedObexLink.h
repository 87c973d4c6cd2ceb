#pragma once
// Plays the phone for a dObex without a line: every packet the client sends
// is kept, and the next scripted answer goes through the client's byte
// input as a reader thread would hand it over. An answer that completes no
// packet makes the send fail, as the engine's wait would.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "drivers/core/dObex.h"

struct ScriptedObexLink {
  std::vector<std::vector<uint8_t>> sent;
  std::deque<std::vector<uint8_t>> answers;
  bool enterOk = true;
  int enters = 0;
  int leaves = 0;
  std::atomic<int> sends{0};  // packets sent, for a test on another thread
  std::vector<std::string> cards;
  // Once the script is done, every request gets this (a phone that sends
  // its object again and again), and an abort its success.
  std::vector<uint8_t> forever;

  static ScriptedObexLink*& Current() {
    static ScriptedObexLink* link = nullptr;
    return link;
  }

  explicit ScriptedObexLink(dObex& client) : client_(&client) {
    Current() = this;
    client.setSendFunction(&Send);
    client.setEnterFunction(&Enter);
    client.setLeaveFunction(&Leave);
    client.setVCardCallback(&Card);
    client.resetSession();
  }
  ~ScriptedObexLink() { Current() = nullptr; }

  void Answer(std::vector<uint8_t> bytes) { answers.push_back(std::move(bytes)); }

  static bool Send(const uint8_t* bytes, int32_t length) {
    ScriptedObexLink* self = Current();
    self->sent.emplace_back(bytes, bytes + length);
    ++self->sends;
    std::vector<uint8_t> answer;
    if (!self->answers.empty()) {
      answer = std::move(self->answers.front());
      self->answers.pop_front();
    } else if (!self->forever.empty()) {
      answer = length > 0 && bytes[0] == 0xFF ? std::vector<uint8_t>{0xA0, 0x00, 0x03} : self->forever;
    } else {
      return false;  // silence
    }
    bool complete = false;
    for (uint8_t b : answer)
      if (self->client_->putByte(b)) complete = true;
    return complete;
  }
  static bool Enter() {
    ++Current()->enters;
    return Current()->enterOk;
  }
  static void Leave() { ++Current()->leaves; }
  static int Card(const char* card) {
    Current()->cards.emplace_back(card);
    return 1;
  }

 private:
  dObex* client_;
};

// Bytes of a text, for building packets in tables.
inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

inline void AppendText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// A response packet: code, then headers as given.
inline std::vector<uint8_t> Response(uint8_t code, const std::vector<uint8_t>& headers = {}) {
  std::vector<uint8_t> out = {code, 0, 0};
  out.insert(out.end(), headers.begin(), headers.end());
  out[1] = static_cast<uint8_t>(out.size() >> 8);
  out[2] = static_cast<uint8_t>(out.size());
  return out;
}

// A Body (0x48) or End-of-Body (0x49) header with the text.
inline std::vector<uint8_t> BodyHeader(uint8_t id, const std::string& text) {
  std::vector<uint8_t> out = {id, static_cast<uint8_t>((text.size() + 3) >> 8), static_cast<uint8_t>(text.size() + 3)};
  AppendText(out, text);
  return out;
}

// The name as a Name header: big-endian UTF-16 and two zero bytes.
inline std::vector<uint8_t> NameHeader(const std::string& name) {
  std::vector<uint8_t> out = {0x01, 0, 0};
  for (char c : name) {
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(c));
  }
  out.push_back(0);
  out.push_back(0);
  out[1] = static_cast<uint8_t>(out.size() >> 8);
  out[2] = static_cast<uint8_t>(out.size());
  return out;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
