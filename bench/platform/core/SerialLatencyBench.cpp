// Latency from a byte written on the far side of a pseudo-terminal to the
// serial reader's callback, and the CPU the reader uses while the line is
// idle. Prints figures; asserts nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <pty.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/dSerial.h"
#include "platform/core/Text.h"

using Clock = std::chrono::steady_clock;

static double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main() {
  int master, slave;
  char name[128];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return 1;
  close(slave);
  PhoneProfile profile = DefaultPhoneProfile();
  profile.ConnectionType = CONNECTION_CABLE;
  profile.BaudIndex = 6;
  platform::CopyText(profile.PortName, 16, platform::Utf8ToUtf16(name));

  std::atomic<int64_t> receivedAt{0};
  std::atomic<int> received{0};
  dSerial serial(&profile);
  serial.setPortName(profile.PortName);
  serial.setByteCallback([&](uint8_t) {
    receivedAt.store(Clock::now().time_since_epoch().count());
    received.fetch_add(1);
  });
  if (!serial.openPort()) {
    std::fprintf(stderr, "cannot open %s\n", name);
    return 1;
  }

  const int n = 10000;
  std::vector<double> micros;
  micros.reserve(n);
  for (int i = 0; i < n; ++i) {
    int before = received.load();
    uint8_t b = static_cast<uint8_t>(i);
    auto t0 = Clock::now();
    if (write(master, &b, 1) != 1) return 1;
    while (received.load() == before) {
    }
    micros.push_back((receivedAt.load() - t0.time_since_epoch().count()) / 1000.0);
  }
  std::sort(micros.begin(), micros.end());

  double cpu0 = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  double idleCpu = CpuSeconds() - cpu0;

  std::printf("serial reader latency over %d bytes: median %.1f us, p99 %.1f us, max %.1f us\n", n, micros[n / 2],
              micros[n * 99 / 100], micros.back());
  std::printf("serial reader CPU while idle: %.3f ms over 2 s\n", idleCpu * 1000);
  serial.disconnect();
  close(master);
  return 0;
}
