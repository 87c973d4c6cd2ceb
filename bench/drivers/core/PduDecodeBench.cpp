// PDU decoding throughput on a mixed set (7-bit, UCS-2, 8-bit, concatenated,
// status reports, alphanumeric senders).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "drivers/core/HexText.h"
#include "drivers/core/SmsPdu.h"

int main() {
  const char* hex[] = {
      "0044039121430000123040506070000A050003010201C2E231",
      "00040C9194711032547600081230405060700006039400780AC2",
      "000403912143000412304050607000030102FF",
      "0006050C91947110325476123040506070001230405061700000060802C834",
      "0001000391214300000AE8329BFD4697D9EC37",
      "00000CD0CB30BBDE7E0300F512304050607000030102FF",
      "00040C91947110325476000012304050607000A054741914AFA7C76B9058FEBEBB41E6371EA4AEB7E173D0DB5E9683E8E832881DD6E741E4F7D905A2A2CBA0783D3D5E83C4F2F7DD0D32BFF12075BD0D9F83DEF6B21C44479741ECB03E0F22BFCF2E10155D06C5EBE9F11A2496BFEF6E90F98D07A9EB6DF81CF4B697E5203ABA0C6287F57910F97D7681A8E832285E4F8FD720B1FC7D7783CC6F3C485D6FC3E7",
  };
  // The hex is turned into bytes before the clock starts, so only DecodePdu is timed.
  std::vector<std::vector<uint8_t>> pdus;
  for (const char* h : hex) {
    std::string s(h);
    std::vector<uint8_t> b(s.size() / 2);
    // Cut to the count HexToBytes returns, so the vector holds no bytes beyond those converted.
    b.resize(HexToBytes(s.data(), s.size(), b.data(), b.size()));
    // The first byte gives the length of the part to drop, itself not counted. It is 0 in all of
    // these, so one byte goes; a 7 would remove eight.
    b.erase(b.begin(), b.begin() + 1 + b[0]);  // as listed: service-centre part first
    pdus.push_back(b);
  }
  // Over seven PDUs this makes 28,571 full cycles, and the first three are decoded once more.
  const int rounds = 200000;
  size_t ok = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    const auto& p = pdus[static_cast<size_t>(i) % pdus.size()];
    // Cleared for each message, so nothing from the previous decode carries over; the clearing is
    // part of the time.
    SmsRecord r{};
    ok += DecodePdu(p.data(), p.size(), r);
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("DecodePdu: %d messages (%zu decoded) in %.3f s: %.0f messages/s\n", rounds, ok, s, rounds / s);
  return 0;
}
