// kalumo-phonesim [--state FILE] [--link PATH] [--baud N]: a simulated phone
// on a new pty. The first line of output is the slave's path; the phone
// serves until it is killed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "tools/phonesim/PhoneSim.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr, "usage: kalumo-phonesim [--state FILE] [--link PATH] [--baud N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string statePath;
  phonesim::PhoneSim::Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--state") {
      statePath = argv[++i];
    } else if (arg == "--link") {
      options.linkPath = argv[++i];
    } else if (arg == "--baud") {
      char* end = nullptr;
      long baud = std::strtol(argv[++i], &end, 10);
      if (!end || *end || baud < 0 || baud > 4000000) return Usage();
      options.baud = static_cast<int>(baud);
    } else {
      return Usage();
    }
  }

  std::string error;
  std::unique_ptr<phonesim::PhoneSim> phone;
  if (statePath.empty())
    phone = std::make_unique<phonesim::PhoneSim>(phonesim::PhoneState::Default(), options);
  else
    phone = phonesim::PhoneSim::FromFile(statePath, &error, options);
  if (!phone) {
    std::fprintf(stderr, "kalumo-phonesim: %s\n", error.c_str());
    return 1;
  }
  if (!phone->Start(&error)) {
    std::fprintf(stderr, "kalumo-phonesim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", phone->SlavePath().c_str());
  std::fflush(stdout);

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  while (!g_stop) pause();
  phone->Stop();
  if (!options.linkPath.empty()) unlink(options.linkPath.c_str());
  return 0;
}
